#include "PlayercoreDeinterlace.h"

#include "GstElements.h"

namespace tavlo::playercore {

std::optional<DeinterlaceSetup> deinterlaceSetup(int choice)
{
    // Bob: every field doubled line by line into a frame of its own
    // ("scalerbob"), so the frame rate doubles. Half Interlace: one field of
    // each frame, the other dropped, its lines filled in between ("linear").
    constexpr DeinterlaceSetup bob{"auto", "scalerbob", "all"};
    constexpr DeinterlaceSetup half{"auto", "linear", "top"};
    switch (choice) {
    case 0:
        return bob;
    case 1:
        return DeinterlaceSetup{"interlaced", bob.method, bob.fields};
    case 3:
        return half;
    case 4:
        return DeinterlaceSetup{"interlaced", half.method, half.fields};
    default:
        return std::nullopt;
    }
}

gsthandle::Owned<GstElement> makeDeinterlacer(int choice)
{
    const std::optional<DeinterlaceSetup> setup = deinterlaceSetup(choice);
    if (!setup)
        return {};
    auto element = gst::makeElement("deinterlace", kDeinterlacerName);
    if (!element)
        return {};
    GObject *object = G_OBJECT(element.get());
    gst_util_set_object_arg(object, "mode", setup->mode);
    gst_util_set_object_arg(object, "method", setup->method);
    gst_util_set_object_arg(object, "fields", setup->fields);
    return element;
}

} // namespace tavlo::playercore
