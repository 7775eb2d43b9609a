#include "PlayercorePipeline.h"

#include "GstElements.h"
#include "Playercore.h"
#include "PlayercoreBluray.h"
#include "PlayercoreCd.h"
#include "PlayercoreDeinterlace.h"
#include "PlayercoreOutputs.h"

#include <gst/video/videooverlay.h>

#include <QFile>
#include <QObject>

namespace tavlo::playercore {

using gsthandle::Owned;

namespace {

// playsink queues a second of sound after the audio filter; every effect
// change would take that long to be heard.
constexpr guint64 kAudioQueueNs = 150 * GST_MSECOND;

// GST_PLAY_FLAG_DEINTERLACE, which no public header declares.
constexpr guint kPlayFlagDeinterlace = 1u << 9;

void onElementSetup(GstElement *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && qstrcmp(GST_OBJECT_NAME(factory), "queue") == 0 && qstrcmp(GST_OBJECT_NAME(element), "aqueue") == 0)
        g_object_set(element, "max-size-time", kAudioQueueNs, nullptr);
}

void onCdSourceSetup(GstElement *, GstElement *source, gpointer cd)
{
    setUpCdSource(source, *static_cast<const CdSource *>(cd));
}

void onDvdSourceSetup(GstElement *, GstElement *source, gpointer device)
{
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "device"))
        g_object_set(source, "device", static_cast<const QByteArray *>(device)->constData(), nullptr);
}

void onBluraySourceSetup(GstElement *, GstElement *source, gpointer disc)
{
    static_cast<BluraySource *>(disc)->setUp(source);
}

// The filters in a row, in a bin of their own when there are two; null when
// there is none.
Owned<GstElement> videoFilter(GstElement *first, GstElement *second)
{
    if (!first || !second)
        return gst::share(first ? first : second);
    Owned<GstElement> bin = gst::adoptFloating(gst_bin_new("videofilters"));
    // The bin takes references of its own.
    gst_bin_add_many(GST_BIN(bin.get()), first, second, nullptr);
    if (!gst_element_link(first, second)) {
        gst_bin_remove_many(GST_BIN(bin.get()), first, second, nullptr);
        return gst::share(second);
    }
    Owned<GstPad> sink(gst_element_get_static_pad(first, "sink"));
    Owned<GstPad> src(gst_element_get_static_pad(second, "src"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", sink.get()));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", src.get()));
    return bin;
}

} // namespace

std::unique_ptr<Pipeline> Pipeline::build(const QString &uri, const PlayercoreSettings &settings, bool video,
                                          bool useDevice, quintptr window, BusListener &listener,
                                          QStringList &notes, Outcome &failure)
{
    std::unique_ptr<Pipeline> p(new Pipeline);
    // A disc folder that cannot be played needs no outputs to say so.
    if (bluray::isIndexFile(uri)) {
        QString problem;
        p->m_bluray = BluraySource::open(uri, problem);
        if (!p->m_bluray) {
            failure = {Failure::Disc, problem};
            return {};
        }
    }
    p->m_playbin = gst::makeElement("playbin", "player");
    if (!p->m_playbin) {
        failure = {Failure::Output, QObject::tr("GStreamer's playbin is not available.")};
        return {};
    }
    GstElement *playbin = p->m_playbin.get();
    QString problem;
    p->m_videoSink = makeVideoSink(settings, &problem);
    if (!p->m_videoSink) {
        if (video) {
            failure = {Failure::Output, problem};
            return {};
        }
        p->m_videoSink = gst::makeElement("fakesink");
    }
    // GStreamer 1.22's playsink never frees the volume element it puts in
    // front of a sink without a volume of its own (ALSA, fake sinks), and
    // with the OpenGL video sink each one keeps a display connection open.
    // What autoaudiosink plays into is known only once it runs, so every
    // sink gets our volume; volume and mute move it, not a PulseAudio
    // stream's.
    p->m_audioSink = behindOwnVolume(makeAudioSink(settings, useDevice, notes, &problem));
    if (!p->m_audioSink) {
        failure = {Failure::Output, problem};
        return {};
    }
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
    QByteArray playbinUri = uri.toUtf8();
    if (std::optional<CdSource> cd = cdSourceFor(uri)) {
        preferImageReadingCdSource();
        playbinUri = cd->uri;
        p->m_cd = std::make_unique<CdSource>(std::move(*cd));
        g_signal_connect(playbin, "source-setup", G_CALLBACK(onCdSourceSetup), p->m_cd.get());
    } else if (p->m_bluray) {
        playbinUri = BluraySource::kUri;
        g_signal_connect(playbin, "source-setup", G_CALLBACK(onBluraySourceSetup), p->m_bluray.get());
    }
    if (uri.startsWith(QLatin1String("dvd://")) && uri.size() > 6) {
        // The drive or folder goes as it is: the DVD source reads no escapes
        // in its address.
        p->m_dvdDevice = std::make_unique<QByteArray>(QFile::encodeName(uri.mid(6)));
        playbinUri = "dvd://";
        g_signal_connect(playbin, "source-setup", G_CALLBACK(onDvdSourceSetup), p->m_dvdDevice.get());
    }
    g_object_set(playbin, "video-sink", p->m_videoSink.get(), "audio-sink", p->m_audioSink.get(), "uri",
                 playbinUri.constData(), nullptr);
    p->m_audioFilter = AudioFilter::make(settings, notes);
    if (p->m_audioFilter)
        g_object_set(playbin, "audio-filter", p->m_audioFilter->bin(), nullptr);
    // Image adjustment comes with the X11 and OpenGL renderers; "Auto Detect"
    // goes without, as its caption says, and skips the conversion of every
    // frame it costs.
    // Whether the media has a picture is known only after preroll;
    // playbin leaves the filter out when it has none.
    if (settings.videoRenderer == 1 || settings.videoRenderer == 2) {
        p->m_imageBalance = gst::makeElement("videobalance", "imageadjustment");
        if (!p->m_imageBalance)
            notes << QObject::tr("Image adjustment is not available (videobalance is missing).");
    }
    // The third renderer deinterlaces as the settings choose, in place of
    // playbin's own deinterlacing of whatever says it is interlaced.
    Owned<GstElement> deinterlacer;
    if (settings.videoRenderer == 2) {
        guint flags = 0;
        g_object_get(playbin, "flags", &flags, nullptr);
        g_object_set(playbin, "flags", flags & ~kPlayFlagDeinterlace, nullptr);
        if (deinterlaceSetup(settings.deinterlacing)) {
            deinterlacer = makeDeinterlacer(settings.deinterlacing);
            if (!deinterlacer)
                notes << QObject::tr("Deinterlacing is not available (deinterlace is missing).");
        }
    }
    if (Owned<GstElement> filter = videoFilter(deinterlacer.get(), p->m_imageBalance.get()))
        g_object_set(playbin, "video-filter", filter.get(), nullptr);

    p->m_bus = std::make_unique<BusWatch>(playbin, listener);
    // Given before the sink starts, so it never opens a window of its own.
    if (window)
        p->showIn(window);
    return p;
}

Pipeline::~Pipeline()
{
    m_bus.reset();
    if (m_playbin)
        gst_element_set_state(m_playbin.get(), GST_STATE_NULL);
}

Failure Pipeline::failureFrom(GstObject *source) const
{
    if (gst::isInside(source, m_videoSink.get()))
        return Failure::Output;
    if (gst::isInside(source, m_audioSink.get()))
        return Failure::AudioOutput;
    return Failure::Media;
}

PlaybackEngine::State Pipeline::state() const
{
    using State = PlaybackEngine::State;
    GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn r = gst_element_get_state(m_playbin.get(), &current, &pending, 10 * GST_MSECOND);
    const GstState state = (r == GST_STATE_CHANGE_ASYNC && pending != GST_STATE_VOID_PENDING) ? pending : current;
    switch (state) {
    case GST_STATE_PLAYING:
        return State::Playing;
    case GST_STATE_PAUSED:
        return State::Paused;
    default:
        return State::Stopped;
    }
}

void Pipeline::showIn(quintptr window)
{
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(m_playbin.get()), guintptr(window));
    // An X window gives button events to one client only: the player's own.
    gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(m_playbin.get()), FALSE);
}

void Pipeline::placePicture(const QRect &area)
{
    GstVideoOverlay *overlay = GST_VIDEO_OVERLAY(m_playbin.get());
    gst_video_overlay_set_render_rectangle(overlay, area.x(), area.y(), area.width(), area.height());
    gst_video_overlay_expose(overlay);
}

void Pipeline::redraw()
{
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(m_playbin.get()));
}

void Pipeline::setVolume(double amplitude)
{
    g_object_set(m_playbin.get(), "volume", amplitude, nullptr);
}

} // namespace tavlo::playercore
