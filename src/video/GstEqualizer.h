#pragma once

// The audio engine's 18-band equalizer as a GStreamer element, so that a
// slider sounds the same whichever engine plays the file.
//
// Element "tavloequalizer": in place on interleaved F32 audio of any channel
// count and rate. Properties: "band0".."band17" (gain in dB, -15..+15, the
// slider value as it is: positive boosts) and "enabled" (off fades to the
// untouched signal). Bands above 0.45 x the sample rate sit out.

namespace tavlo::gst {

inline constexpr const char *kEqualizerFactory = "tavloequalizer";

// Makes the element known to GStreamer, once. False when GStreamer is not
// initialised yet or the registration failed.
bool registerEqualizerElement();

} // namespace tavlo::gst
