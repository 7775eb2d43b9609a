#pragma once

#include <gst/gst.h>

#include <memory>

// Owning handles for GStreamer and GLib objects: every reference the player
// holds is released by one of these.
namespace tavlo::gsthandle {

struct UnrefObject {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, UnrefObject>;

// A pipeline is stopped before its last reference goes.
struct StopAndUnref {
    void operator()(GstElement *element) const
    {
        gst_element_set_state(element, GST_STATE_NULL);
        gst_object_unref(element);
    }
};
using PipelinePtr = std::unique_ptr<GstElement, StopAndUnref>;

struct UnrefCaps {
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};
using CapsPtr = std::unique_ptr<GstCaps, UnrefCaps>;

struct UnrefSample {
    void operator()(GstSample *sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, UnrefSample>;

struct UnrefTags {
    void operator()(GstTagList *tags) const { gst_tag_list_unref(tags); }
};
using TagsPtr = std::unique_ptr<GstTagList, UnrefTags>;

struct UnrefMessage {
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
using MessagePtr = std::unique_ptr<GstMessage, UnrefMessage>;

struct FreeError {
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, FreeError>;

struct FreeMemory {
    void operator()(gpointer p) const { g_free(p); }
};
using CString = std::unique_ptr<gchar, FreeMemory>;

struct FreeIterator {
    void operator()(GstIterator *it) const { gst_iterator_free(it); }
};
using IteratorPtr = std::unique_ptr<GstIterator, FreeIterator>;

struct FreeObjectList {
    void operator()(GList *list) const { g_list_free_full(list, gst_object_unref); }
};
using ObjectListPtr = std::unique_ptr<GList, FreeObjectList>;

// GStreamer starts once, on first use, whichever part of the player uses it first.
inline bool ensureGstreamer()
{
    if (gst_is_initialized())
        return true;
    GError *raw = nullptr;
    const bool ok = gst_init_check(nullptr, nullptr, &raw);
    ErrorPtr error(raw);
    if (!ok)
        g_warning("GStreamer: %s", error ? error->message : "initialisation failed");
    return ok;
}

} // namespace tavlo::gsthandle
