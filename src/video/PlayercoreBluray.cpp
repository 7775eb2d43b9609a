/*
 * Serves a Blu-ray title's MPEG-TS bytes to playbin through an appsrc. open builds the disc reader
 * from the index path. setUp configures the appsrc for random access and installs the callbacks.
 * feed answers each need-data request by reading from m_offset, which the seek-data callback
 * moves. Both callbacks use that offset and setUp resets it, so setUp must run before any data is
 * asked for.
 */
#include "PlayercoreBluray.h"

#include <gst/app/gstappsrc.h>

#include <algorithm>

namespace tavlo::playercore {

namespace {

// What a pushing reader gets at a time, when it does not say.
constexpr guint kChunk = 64 * 1024;

} // namespace

std::unique_ptr<BluraySource> BluraySource::open(const QString &indexPath, QString &problem)
{
    std::unique_ptr<bluray::Disc> disc = bluray::Disc::open(bluray::discFolder(indexPath), problem);
    if (!disc)
        return {};
    // The constructor is private, so std::make_unique cannot reach it and the object is built with
    // new here.
    return std::unique_ptr<BluraySource>(new BluraySource(std::move(disc)));
}

void BluraySource::setUp(GstElement *source)
{
    if (!GST_IS_APP_SRC(source))
        return;
    GstAppSrc *app = GST_APP_SRC(source);
    const bluray::Title &t = title();
    m_offset = 0;
    // Random access lets the demuxer read where it needs to (the stream's end
    // for its length, any point for a seek), as it would from a file.
    gst_app_src_set_stream_type(app, GST_APP_STREAM_TYPE_RANDOM_ACCESS);
    g_object_set(source, "format", GST_FORMAT_BYTES, nullptr);
    gst_app_src_set_size(app, gint64(t.bytes));
    gst_app_src_set_duration(app, GstClockTime(t.durationMs) * GST_MSECOND);
    GstCaps *caps = gst_caps_new_simple("video/mpegts", "systemstream", G_TYPE_BOOLEAN, TRUE, "packetsize",
                                        G_TYPE_INT, 192, nullptr);
    gst_app_src_set_caps(app, caps);
    gst_caps_unref(caps);

    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = [](GstAppSrc *src, guint length, gpointer self) {
        static_cast<BluraySource *>(self)->feed(GST_ELEMENT(src), length);
    };
    callbacks.seek_data = [](GstAppSrc *, guint64 offset, gpointer self) -> gboolean {
        static_cast<BluraySource *>(self)->m_offset = offset;
        return TRUE;
    };
    gst_app_src_set_callbacks(app, &callbacks, this, nullptr);
}

void BluraySource::feed(GstElement *source, guint length)
{
    GstAppSrc *app = GST_APP_SRC(source);
    const quint64 offset = m_offset;
    // A length of 0 or guint(-1) means the reader named no size, and then 64 KiB is read; a length
    // of 4096 reads 4096 bytes.
    const guint want = length > 0 && length != guint(-1) ? length : kChunk;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, want, nullptr);
    GstMapInfo map;
    int got = -1;
    if (gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        // The size is capped at G_MAXINT because the disc reader takes an int.
        got = m_disc->read(offset, map.data, int(std::min<guint>(want, G_MAXINT)));
        gst_buffer_unmap(buffer, &map);
    }
    // Zero bytes is the title's end and ends the stream quietly; a negative result also raises an
    // element error first.
    if (got <= 0) {
        gst_buffer_unref(buffer);
        if (got < 0)
            GST_ELEMENT_ERROR(source, RESOURCE, READ, ("The Blu-ray title could not be read."), (nullptr));
        gst_app_src_end_of_stream(app);
        return;
    }
    gst_buffer_set_size(buffer, got);
    // Reading 65536 bytes at offset 131072 marks the buffer 131072..196608 and moves m_offset to
    // 196608.
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + quint64(got);
    m_offset = offset + quint64(got);
    gst_app_src_push_buffer(app, buffer); // takes the buffer
}

} // namespace tavlo::playercore
