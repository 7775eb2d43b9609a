#pragma once

#include "GstHandles.h"

#include <optional>

namespace tavlo::playercore {

// What the "Deinterlacing" choice asks of GStreamer's deinterlace element, by
// its property nicks.
struct DeinterlaceSetup {
    const char *mode;   // "auto": only interlaced content; "interlaced": always
    const char *method;
    const char *fields; // "all": a frame from every field; "top": one field a frame
};

// The choices as the settings number them: 0 "Allow drop to Bob", 1 "Force
// ... Bob", 2 "Disabled", 3 "Allow drop to Half Interlace", 4 "Force ... Half
// Interlace". Nothing for "Disabled" and for numbers outside them.
std::optional<DeinterlaceSetup> deinterlaceSetup(int choice);

// Ours, apart from the one playbin puts in with its own deinterlacing.
inline constexpr const char *kDeinterlacerName = "deinterlacing";

// The element set up for `choice`; null for "Disabled", or when the element
// is not installed.
gsthandle::Owned<GstElement> makeDeinterlacer(int choice);

} // namespace tavlo::playercore
