/*
 * Maps percent values onto videobalance ranges and reads back the frame the video sink currently
 * shows. grabShownFrame takes playbin's last sample and converts it to RGBx at the shown size.
 * When that size differs from the native one, it cuts the centred picture out of any borders and
 * converts the cut again to native size. The balance helpers set or read all four videobalance
 * properties in one call.
 */
#include "PlayercorePicture.h"

#include "GstHandles.h"

#include <gst/video/video.h>

#include <QPoint>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tavlo {

VideoBalance balanceFor(int brightness, int contrast, int hue, int saturation)
{
    // Clamps to 0..100 and maps linearly: contrast 50 gives 1.0 and 150 clamps to 2.0; brightness
    // and hue span -1..1, so 50 gives 0.
    auto onto = [](int percent, double low, double high) {
        return low + (high - low) * std::clamp(percent, 0, 100) / 100.0;
    };
    return {onto(brightness, -1, 1), onto(contrast, 0, 2), onto(hue, -1, 1), onto(saturation, 0, 2)};
}

namespace playercore {

using namespace gsthandle;

namespace {

struct UnrefBuffer {
    void operator()(GstBuffer *buffer) const { gst_buffer_unref(buffer); }
};
using BufferPtr = std::unique_ptr<GstBuffer, UnrefBuffer>;

// The sample's picture as RGBX at `size`.
VideoFrame rgbxFrame(GstSample *sample, QSize size)
{
    CapsPtr to(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width", G_TYPE_INT, size.width(),
                                   "height", G_TYPE_INT, size.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
                                   nullptr));
    GError *rawError = nullptr;
    // Waits at most two seconds; a null result gives a null frame, with an empty message when no
    // error came back.
    SamplePtr converted(gst_video_convert_sample(sample, to.get(), 2 * GST_SECOND, &rawError));
    ErrorPtr error(rawError);
    if (!converted) {
        qWarning("Playercore: the frame could not be converted: %s", error ? error->message : "");
        return {};
    }
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(converted.get());
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(converted.get())))
        return {};
    GstVideoFrame mapped;
    if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ))
        return {};
    VideoFrame frame;
    frame.size = QSize(GST_VIDEO_FRAME_WIDTH(&mapped), GST_VIDEO_FRAME_HEIGHT(&mapped));
    frame.bytesPerLine = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
    // Only plane 0 is copied, stride included, so bytesPerLine may exceed width times four; the
    // copy is made before unmapping.
    frame.pixels = QByteArray(static_cast<const char *>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)),
                              qsizetype(frame.bytesPerLine) * frame.size.height());
    gst_video_frame_unmap(&mapped);
    return frame;
}

} // namespace

VideoFrame grabShownFrame(GstElement *playbin, QSize native)
{
    GstSample *rawSample = nullptr;
    g_object_get(playbin, "sample", &rawSample, nullptr);
    SamplePtr sample(rawSample);
    GstVideoInfo shown;
    GstCaps *shownCaps = sample ? gst_sample_get_caps(sample.get()) : nullptr;
    if (!shownCaps || !gst_video_info_from_caps(&shown, shownCaps))
        return {};
    const QSize shownSize(GST_VIDEO_INFO_WIDTH(&shown), GST_VIDEO_INFO_HEIGHT(&shown));
    // An empty native size means the shown size, so nothing is cut.
    if (native.isEmpty())
        native = shownSize;
    VideoFrame frame = rgbxFrame(sample.get(), shownSize);
    if (frame.isNull() || shownSize == native)
        return frame;

    // A sink that cannot scale (ximagesink) gets the picture scaled to its
    // window, with borders where the shapes differ: cut the picture out and
    // bring it back to its own size.
    QSize inner = native.scaled(shownSize, Qt::KeepAspectRatio);
    // A one-pixel rounding difference counts as no border, so none of the picture itself is cut
    // away.
    if (std::abs(inner.width() - shownSize.width()) <= 1 && std::abs(inner.height() - shownSize.height()) <= 1)
        inner = shownSize;
    const QPoint corner((shownSize.width() - inner.width()) / 2, (shownSize.height() - inner.height()) / 2);
    // Destination rows are packed at four bytes per pixel, while source rows step by the converted
    // stride.
    const int rowBytes = inner.width() * 4;
    BufferPtr buffer(gst_buffer_new_allocate(nullptr, gsize(rowBytes) * gsize(inner.height()), nullptr));
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE))
        return {};
    for (int y = 0; y < inner.height(); ++y)
        std::memcpy(map.data + qsizetype(y) * rowBytes,
                    frame.pixels.constData() + qsizetype(corner.y() + y) * frame.bytesPerLine + corner.x() * 4,
                    size_t(rowBytes));
    gst_buffer_unmap(buffer.get(), &map);
    // A frame rate of 0/1 marks a single still image.
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width", G_TYPE_INT,
                                     inner.width(), "height", G_TYPE_INT, inner.height(), "framerate",
                                     GST_TYPE_FRACTION, 0, 1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
    // The sample takes a reference of its own.
    SamplePtr cut(gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
    // The second conversion scales the cut to the native size with square pixels.
    return rgbxFrame(cut.get(), native);
}

void applyImageBalance(GstElement *videobalance, const VideoBalance &b)
{
    g_object_set(videobalance, "brightness", b.brightness, "contrast", b.contrast, "hue", b.hue, "saturation",
                 b.saturation, nullptr);
}

VideoBalance currentImageBalance(GstElement *videobalance)
{
    VideoBalance b;
    g_object_get(videobalance, "brightness", &b.brightness, "contrast", &b.contrast, "hue", &b.hue, "saturation",
                 &b.saturation, nullptr);
    return b;
}

} // namespace playercore
} // namespace tavlo
