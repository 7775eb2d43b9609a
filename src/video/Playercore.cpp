#include "Playercore.h"

#include "GstHandles.h"

#include "GstEqualizer.h"
#include "VideoGeometry.h"
#include "metadata/MediaKinds.h"
#include "playlists/PlaylistEntry.h"

#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <QElapsedTimer>
#include <QHash>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tavlo {

namespace {

using namespace gsthandle;
using DeviceListPtr = ObjectListPtr;

// Takes a newly made element, floating or not, into our hands.
Owned<GstElement> adoptFloating(GstElement *element)
{
    if (element)
        gst_object_ref_sink(element);
    return Owned<GstElement>(element);
}

Owned<GstElement> makeElement(const char *factory, const char *name = nullptr)
{
    return adoptFloating(gst_element_factory_make(factory, name));
}

Owned<GstElement> share(GstElement *element)
{
    return Owned<GstElement>(element ? GST_ELEMENT(gst_object_ref(element)) : nullptr);
}


Owned<GstElement> parseBin(const QString &description, QString *problem)
{
    GError *raw = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &raw);
    ErrorPtr error(raw);
    auto owned = adoptFloating(bin);
    if (error && problem)
        *problem = QString::fromUtf8(error->message);
    return error ? Owned<GstElement>() : std::move(owned);
}

// A sink that cannot open its output fails going to READY; finding that out
// here lets us fall back before the pipeline is built around it.
Owned<GstElement> workingSink(const char *factory)
{
    auto sink = makeElement(factory);
    if (!sink)
        return {};
    const bool works = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return works ? std::move(sink) : Owned<GstElement>();
}

Owned<GstElement> audioDeviceSink(const QString &displayName)
{
    Owned<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Audio/Sink", nullptr);
    DeviceListPtr devices(gst_device_monitor_get_devices(monitor.get()));
    for (GList *l = devices.get(); l; l = l->next) {
        GstDevice *device = GST_DEVICE(l->data);
        CString name(gst_device_get_display_name(device));
        if (name && QString::fromUtf8(name.get()) == displayName)
            return adoptFloating(gst_device_create_element(device, nullptr));
    }
    return {};
}

bool isOurEqualizer(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    return factory && qstrcmp(GST_OBJECT_NAME(factory), gst::kEqualizerFactory) == 0;
}

bool isInside(GstObject *object, GstElement *element)
{
    return element && object
        && (object == GST_OBJECT(element) || gst_object_has_as_ancestor(object, GST_OBJECT(element)));
}

QString uriFor(const QString &path, bool dvd)
{
    if (dvd) {
        if (path.startsWith(QLatin1String("dvd://")))
            return path;
        return QStringLiteral("dvd://") + QFileInfo(path).absoluteFilePath();
    }
    if (gst_uri_is_valid(path.toUtf8().constData()))
        return path;
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    return QString::fromUtf8(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded());
}

// The reverb sliders in freeverb's terms. freeverb has no input gain, decay
// time or high-frequency ratio of its own, so each is turned into the control
// that does that job:
//  - gain (-96..0 dB) scales the wet share: level = 0.5 x 10^(dB/20), so 0 dB is
//    freeverb's even mix and -96 dB is dry;
//  - time (ms): the comb feedback g that lets freeverb's combs (31.25 ms long on
//    average) fall by 60 dB in that time, g = 10^(-3 x 31.25 / T); freeverb's
//    feedback is 0.7 + 0.28 x room-size, so room-size = (g - 0.7) / 0.28 within
//    0..1 (about 0.6 s is the smallest room, 10 s the largest);
//  - high-frequency ratio (0.001..0.999): how long highs ring against the
//    mids, so damping = 1 - ratio;
//  - width stays at full stereo.
struct ReverbValues {
    double roomSize, damping, width, level;
};

ReverbValues reverbValues(const PlayercoreSettings &s)
{
    const double gainDb = std::clamp(s.reverbGain, -96000, 0) * 0.001;
    const double ratio = std::clamp(s.reverbFrequency, 1, 999000) * 0.001;
    const double timeMs = std::clamp(s.reverbTime, 1, 3000000) * 0.001;
    constexpr double kCombMs = 31.25;
    const double feedback = std::pow(10.0, -3 * kCombMs / timeMs);
    ReverbValues v{};
    v.roomSize = std::clamp((feedback - 0.7) / 0.28, 0.0, 1.0);
    v.damping = std::clamp(1 - ratio, 0.0, 1.0);
    v.width = 1;
    v.level = std::clamp(0.5 * std::pow(10.0, gainDb / 20), 0.0, 1.0);
    return v;
}

void setReverbProperties(GstElement *reverb, const PlayercoreSettings &s)
{
    const ReverbValues v = reverbValues(s);
    g_object_set(reverb, "room-size", gfloat(v.roomSize), "damping", gfloat(v.damping), "width", gfloat(v.width),
                 "level", gfloat(v.level), nullptr);
}

void setEqualizerProperties(GstElement *equalizer, const std::array<int, 18> &gains, bool on)
{
    for (int b = 0; b < int(gains.size()); ++b) {
        const QByteArray name = "band" + QByteArray::number(b);
        g_object_set(equalizer, name.constData(), double(gains[size_t(b)]), nullptr);
    }
    g_object_set(equalizer, "enabled", gboolean(on), nullptr);
}

// Puts the reverb into the audio filter or takes it out, on the streaming
// thread at a moment when no buffer is between `before` and `after`.
struct ReverbSplice {
    Owned<GstElement> bin, before, reverb, after;
    bool insert = false;
};

GstPadProbeReturn runReverbSplice(GstPad *, GstPadProbeInfo *, gpointer data)
{
    const ReverbSplice &s = *static_cast<ReverbSplice *>(data);
    GstElement *reverb = s.reverb.get();
    Owned<GstObject> parent(gst_object_get_parent(GST_OBJECT(reverb)));
    if (s.insert && !parent) {
        gst_element_unlink(s.before.get(), s.after.get());
        gst_bin_add(GST_BIN(s.bin.get()), reverb);
        if (!gst_element_link_many(s.before.get(), reverb, s.after.get(), nullptr)) {
            qWarning("Playercore: the reverb could not be linked in");
            gst_element_unlink_many(s.before.get(), reverb, s.after.get(), nullptr);
            gst_bin_remove(GST_BIN(s.bin.get()), reverb);
            gst_element_link(s.before.get(), s.after.get());
        } else {
            gst_element_sync_state_with_parent(reverb);
        }
    } else if (!s.insert && parent) {
        gst_element_unlink_many(s.before.get(), reverb, s.after.get(), nullptr);
        gst_bin_remove(GST_BIN(s.bin.get()), reverb);
        gst_element_set_state(reverb, GST_STATE_NULL);
        gst_element_link(s.before.get(), s.after.get());
    }
    return GST_PAD_PROBE_REMOVE;
}

// playsink queues a second of sound after the audio filter; every effect
// change would take that long to be heard.
constexpr guint64 kAudioQueueNs = 150 * GST_MSECOND;

void onElementSetup(GstElement *, GstElement *element, gpointer)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (factory && qstrcmp(GST_OBJECT_NAME(factory), "queue") == 0 && qstrcmp(GST_OBJECT_NAME(element), "aqueue") == 0)
        g_object_set(element, "max-size-time", kAudioQueueNs, nullptr);
}

// A direct child of `bin` by name; gst_bin_get_by_name would search the whole tree.
Owned<GstElement> childByName(GstBin *bin, const QByteArray &name)
{
    IteratorPtr it(gst_bin_iterate_elements(bin));
    GValue item = G_VALUE_INIT;
    Owned<GstElement> found;
    for (bool done = false; !done && !found;) {
        switch (gst_iterator_next(it.get(), &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            if (name == GST_OBJECT_NAME(element))
                found = share(element);
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it.get());
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    return found;
}

constexpr int kPrerollTimeoutMs = 60000;
constexpr qint64 kSeekPatienceMs = 2000;

} // namespace

// ---------------------------------------------------------------------------

struct Playercore::Private {
    enum class Failure { None, Media, Output, AudioOutput, Gone };
    struct Outcome {
        Failure failure = Failure::None;
        QString text;
        explicit operator bool() const { return failure != Failure::None; }
    };

    explicit Private(Playercore *owner) : q(owner)
    {
        exposeTimer.setSingleShot(true);
        QObject::connect(&exposeTimer, &QTimer::timeout, owner, [this] {
            if (pipeline && hasVideo)
                gst_video_overlay_expose(GST_VIDEO_OVERLAY(pipeline.get()));
            if (--exposesLeft > 0)
                exposeTimer.start();
        });
    }

    Playercore *q;
    Owned<GstElement> pipeline;
    Owned<GstElement> videoSink, audioSink;
    // The audio filter bin and the parts we talk to.
    Owned<GstElement> audioFilter, equalizer, balance, beforeReverb, reverb, afterReverb;
    bool reverbWanted = false;
    Owned<GstElement> imageBalance;
    guint busWatch = 0;

    QString path;
    bool dvd = false;
    PlayercoreSettings settings;
    quintptr window = 0;
    QSize windowSize;
    bool opening = false;
    bool video = false;
    bool hasVideo = false;
    QSize videoSize;
    bool endOfMedia = false;
    bool failedWhilePlaying = false;
    qint64 pendingSeek = -1; // ms
    double rate = 1.0;
    QElapsedTimer seekClock;
    mutable qint64 lastPosition = 0; // ms
    QTimer exposeTimer;
    int exposesLeft = 0;

    // While prerolling.
    QEventLoop *prerollLoop = nullptr;
    bool prerolled = false;
    Outcome prerollFailure;
    QString missingPlugin;

    bool busy() const { return opening || !pipeline; }

    PlaybackEngine::State pipelineState() const
    {
        using State = PlaybackEngine::State;
        if (!pipeline)
            return State::Stopped;
        GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
        const GstStateChangeReturn r = gst_element_get_state(pipeline.get(), &current, &pending, 10 * GST_MSECOND);
        // While changing, the state being reached is what counts.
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

    void teardown()
    {
        exposeTimer.stop();
        if (busWatch) {
            g_source_remove(busWatch);
            busWatch = 0;
        }
        if (pipeline)
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        audioFilter.reset();
        equalizer.reset();
        balance.reset();
        beforeReverb.reset();
        reverb.reset();
        afterReverb.reset();
        reverbWanted = false;
        imageBalance.reset();
        videoSink.reset();
        audioSink.reset();
        pipeline.reset();
        hasVideo = false;
        videoSize = {};
        endOfMedia = false;
        failedWhilePlaying = false;
        pendingSeek = -1;
        lastPosition = 0;
        rate = 1.0;
        missingPlugin.clear();
    }

    static gboolean onBus(GstBus *, GstMessage *message, gpointer data)
    {
        static_cast<Private *>(data)->handle(message);
        return G_SOURCE_CONTINUE;
    }

    Outcome classify(GstMessage *message, const QString &text) const
    {
        GstObject *source = GST_MESSAGE_SRC(message);
        if (isInside(source, videoSink.get()))
            return {Failure::Output, text};
        if (isInside(source, audioSink.get()))
            return {Failure::AudioOutput, text};
        return {Failure::Media, missingPlugin.isEmpty() ? text : missingPlugin};
    }

    void handle(GstMessage *message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError *rawError = nullptr;
            gchar *rawDebug = nullptr;
            gst_message_parse_error(message, &rawError, &rawDebug);
            ErrorPtr error(rawError);
            CString debug(rawDebug);
            const QString text = QString::fromUtf8(error ? error->message : "unknown error");
            qWarning("Playercore: %s (%s)", qUtf8Printable(text), debug ? debug.get() : "");
            if (opening) {
                if (!prerollFailure)
                    prerollFailure = classify(message, text);
                if (prerollLoop)
                    prerollLoop->quit();
            } else if (!failedWhilePlaying) {
                failedWhilePlaying = true;
                emit q->failed(text); // the receiver may destroy us
            }
            break;
        }
        case GST_MESSAGE_EOS:
            if (!opening) {
                endOfMedia = true;
                emit q->ended(); // the receiver may destroy us
            }
            break;
        case GST_MESSAGE_ASYNC_DONE:
            if (pipeline && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline.get())) {
                prerolled = true;
                pendingSeek = -1;
                if (prerollLoop)
                    prerollLoop->quit();
            }
            break;
        case GST_MESSAGE_ELEMENT:
            if (gst_is_missing_plugin_message(message)) {
                CString description(gst_missing_plugin_message_get_description(message));
                if (description)
                    missingPlugin = QObject::tr("Missing plug-in: %1").arg(QString::fromUtf8(description.get()));
            }
            break;
        default:
            break;
        }
    }

    Owned<GstElement> makeVideoSink(QString *problem)
    {
        if (!settings.videoSinkOverride.isEmpty()) {
            auto sink = parseBin(settings.videoSinkOverride, problem);
            if (!sink)
                *problem = QObject::tr("The video output \"%1\" could not be created: %2")
                               .arg(settings.videoSinkOverride, *problem);
            return sink;
        }
        switch (settings.videoRenderer) {
        case 1:
            if (auto sink = workingSink("xvimagesink"))
                return sink;
            if (auto sink = workingSink("ximagesink"))
                return sink;
            *problem = QObject::tr("The X11 video output could not be created. Make sure a display is available.");
            break;
        case 2:
            if (auto sink = workingSink("glimagesink"))
                return sink;
            *problem = QObject::tr("The OpenGL video output could not be created. Check the graphics driver and "
                                   "that a display is available.");
            break;
        default:
            if (auto sink = workingSink("glimagesink"))
                return sink;
            if (auto sink = workingSink("ximagesink"))
                return sink;
            *problem = QObject::tr("No video output could be created. Make sure a display is available.");
            break;
        }
        return {};
    }

    Owned<GstElement> makeAudioSink(bool useDevice, QStringList &notes, QString *problem)
    {
        if (!settings.audioSinkOverride.isEmpty()) {
            auto sink = parseBin(settings.audioSinkOverride, problem);
            if (!sink)
                *problem = QObject::tr("The audio output \"%1\" could not be created: %2")
                               .arg(settings.audioSinkOverride, *problem);
            return sink;
        }
        if (useDevice && chosenDevice()) {
            if (auto sink = audioDeviceSink(settings.audioDevice))
                return sink;
            notes << QObject::tr("The audio device \"%1\" is not available; the default output is used.")
                         .arg(settings.audioDevice);
        }
        if (auto sink = makeElement("autoaudiosink"))
            return sink;
        *problem = QObject::tr("No audio output could be created.");
        return {};
    }

    bool chosenDevice() const
    {
        return settings.audioSinkOverride.isEmpty() && !settings.audioDevice.isEmpty()
            && settings.audioDevice != QLatin1String("Default");
    }

    // audioconvert ! tavloequalizer ! audiopanorama ! [freeverb] ! audioconvert.
    // Everything but the converters is optional.
    void buildAudioFilter(QStringList &notes)
    {
        auto bin = adoptFloating(gst_bin_new("audiofilter"));
        auto in = makeElement("audioconvert", "audioconvert-in");
        auto out = makeElement("audioconvert", "audioconvert-out");
        if (!in || !out) {
            notes << QObject::tr("The audio effects could not be set up (audioconvert is missing).");
            return;
        }
        if (settings.equalizer) {
            if (gst::registerEqualizerElement())
                equalizer = makeElement(gst::kEqualizerFactory, "equalizer");
            if (equalizer)
                setEqualizerProperties(equalizer.get(), settings.gains, settings.equalizerOn);
            else
                notes << QObject::tr("The equalizer could not be added.");
        }
        balance = makeElement("audiopanorama", "balance");
        if (balance)
            gst_util_set_object_arg(G_OBJECT(balance.get()), "method", "simple");
        if (settings.reverb) {
            reverb = makeElement("freeverb", "reverb");
            if (reverb)
                setReverbProperties(reverb.get(), settings);
            else
                notes << QObject::tr("The reverb could not be added.");
        }

        std::vector<GstElement *> chain{in.get()};
        for (GstElement *e : {equalizer.get(), balance.get()})
            if (e)
                chain.push_back(e);
        beforeReverb = share(chain.back());
        if (reverb)
            chain.push_back(reverb.get());
        chain.push_back(out.get());

        for (GstElement *e : chain)
            gst_bin_add(GST_BIN(bin.get()), e);
        bool linked = true;
        for (size_t i = 1; i < chain.size(); ++i)
            linked = linked && gst_element_link(chain[i - 1], chain[i]);
        Owned<GstPad> sinkPad(gst_element_get_static_pad(in.get(), "sink"));
        Owned<GstPad> srcPad(gst_element_get_static_pad(out.get(), "src"));
        linked = linked && gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", sinkPad.get()))
            && gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", srcPad.get()));
        if (!linked) {
            notes << QObject::tr("The audio effects could not be linked.");
            equalizer.reset();
            balance.reset();
            beforeReverb.reset();
            reverb.reset();
            return;
        }
        reverbWanted = bool(reverb);
        afterReverb = std::move(out);
        audioFilter = std::move(bin);
        g_object_set(pipeline.get(), "audio-filter", audioFilter.get(), nullptr);
    }

    void spliceReverb(bool insert)
    {
        if (!audioFilter || !reverb || !beforeReverb || !afterReverb || reverbWanted == insert)
            return;
        reverbWanted = insert;
        Owned<GstPad> pad(gst_element_get_static_pad(beforeReverb.get(), "src"));
        auto job = std::make_unique<ReverbSplice>();
        job->bin = share(audioFilter.get());
        job->before = share(beforeReverb.get());
        job->reverb = share(reverb.get());
        job->after = share(afterReverb.get());
        job->insert = insert;
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_IDLE, runReverbSplice, job.release(),
                          [](gpointer data) { delete static_cast<ReverbSplice *>(data); });
    }

    void applyVolume()
    {
        g_object_set(pipeline.get(), "volume", Playercore::amplitudeFor(settings.volume), nullptr);
    }

    Outcome build(const QString &uri, bool useDevice, QStringList &notes)
    {
        pipeline = makeElement("playbin", "player");
        if (!pipeline)
            return {Failure::Output, QObject::tr("GStreamer's playbin is not available.")};
        QString problem;
        videoSink = makeVideoSink(&problem);
        if (!videoSink) {
            if (video)
                return {Failure::Output, problem};
            // Not a video by the list: its sound still plays.
            videoSink = makeElement("fakesink");
        }
        audioSink = makeAudioSink(useDevice, notes, &problem);
        if (!audioSink)
            return {Failure::Output, problem};
        g_signal_connect(pipeline.get(), "element-setup", G_CALLBACK(onElementSetup), nullptr);
        g_object_set(pipeline.get(), "video-sink", videoSink.get(), "audio-sink", audioSink.get(), "uri",
                     uri.toUtf8().constData(), nullptr);
        buildAudioFilter(notes);
        // Image adjustment comes with the X11 renderer, as its caption says; it
        // costs a conversion of every frame the other renderers skip.
        // Whether the media has a picture is known only after preroll;
        // playbin leaves the filter out when it has none.
        if (settings.videoRenderer == 1) {
            imageBalance = makeElement("videobalance", "imageadjustment");
            if (imageBalance)
                g_object_set(pipeline.get(), "video-filter", imageBalance.get(), nullptr);
            else
                notes << QObject::tr("Image adjustment is not available (videobalance is missing).");
        }

        Owned<GstBus> bus(gst_element_get_bus(pipeline.get()));
        busWatch = gst_bus_add_watch(bus.get(), &Private::onBus, this);
        // Given before the sink starts, so it never opens a window of its own.
        if (window) {
            gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(pipeline.get()), guintptr(window));
            // The player's own window takes the clicks: an X window gives
            // button events to one client only.
            gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(pipeline.get()), FALSE);
        }
        applyVolume();
        return {};
    }

    Outcome preroll(const QPointer<Playercore> &alive)
    {
        prerolled = false;
        prerollFailure = {};
        const GstStateChangeReturn result = gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
        if (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL)
            return {};
        if (result == GST_STATE_CHANGE_FAILURE) {
            // The error is on the bus already; read it now rather than wait for the watch.
            Owned<GstBus> bus(gst_element_get_bus(pipeline.get()));
            while (GstMessage *raw = gst_bus_pop_filtered(
                       bus.get(), GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT))) {
                MessagePtr message(raw);
                handle(message.get());
            }
            if (!prerollFailure)
                prerollFailure = {Failure::Media, QObject::tr("The file could not be opened.")};
            return prerollFailure;
        }

        QEventLoop loop;
        bool timedOut = false;
        QTimer::singleShot(kPrerollTimeoutMs, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        while (!prerolled && !prerollFailure && !timedOut) {
            prerollLoop = &loop;
            loop.exec();
            if (!alive)
                return {Failure::Gone, {}};
            prerollLoop = nullptr;
        }
        if (prerollFailure)
            return prerollFailure;
        if (timedOut)
            return {Failure::Media, QObject::tr("Opening took too long.")};
        return {};
    }

    QSize readVideoSize() const
    {
        GstPad *rawPad = nullptr;
        g_signal_emit_by_name(pipeline.get(), "get-video-pad", 0, &rawPad);
        Owned<GstPad> pad(rawPad);
        if (!pad)
            return {};
        CapsPtr caps(gst_pad_get_current_caps(pad.get()));
        GstVideoInfo info;
        if (!caps || !gst_video_info_from_caps(&info, caps.get()))
            return {};
        int width = GST_VIDEO_INFO_WIDTH(&info);
        const int parN = GST_VIDEO_INFO_PAR_N(&info), parD = GST_VIDEO_INFO_PAR_D(&info);
        if (parN > 0 && parD > 0 && parN != parD)
            width = int(gst_util_uint64_scale_int(guint64(width), parN, parD));
        return QSize(width, GST_VIDEO_INFO_HEIGHT(&info));
    }

    void attach(quintptr handle, int width, int height)
    {
        if (!pipeline || !hasVideo)
            return;
        window = handle;
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(pipeline.get()), guintptr(handle));
        gst_video_overlay_handle_events(GST_VIDEO_OVERLAY(pipeline.get()), FALSE);
        fit(width, height, 0, 0, 0);
    }

    void fit(int width, int height, int margin, int dx, int dy)
    {
        if (!pipeline || !hasVideo || !window)
            return;
        windowSize = QSize(width, height);
        place(fitVideoRect(videoSize, width, height, margin, dx, dy));
    }

    void place(const QRect &r)
    {
        if (!pipeline || !hasVideo || !window || r.width() <= 0 || r.height() <= 0)
            return;
        GstVideoOverlay *overlay = GST_VIDEO_OVERLAY(pipeline.get());
        gst_video_overlay_set_render_rectangle(overlay, r.x(), r.y(), r.width(), r.height());
        gst_video_overlay_expose(overlay);
        // glimagesink resizes its own window, and a redraw that comes before it
        // has seen the new size paints at the old one; while paused nothing
        // would paint again. Redraw for a while as the resize settles (on a
        // busy machine that can take a second or two).
        exposesLeft = 30;
        exposeTimer.start(100);
    }

    Outcome start(int width, int height)
    {
        gint videoStreams = 0;
        g_object_get(pipeline.get(), "n-video", &videoStreams, nullptr);
        hasVideo = videoStreams > 0;
        videoSize = hasVideo ? readVideoSize() : QSize();
        if (window)
            attach(window, width, height);
        applyVolume();
        if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return {Failure::Output, QObject::tr("Playback could not be started.")};
        return {};
    }

    Owned<GstElement> findElement(const QString &name) const
    {
        if (!pipeline || name.isEmpty())
            return {};
        if (name == QString::fromUtf8(GST_OBJECT_NAME(pipeline.get())))
            return share(pipeline.get());
        if (!name.contains(u'/'))
            return Owned<GstElement>(gst_bin_get_by_name(GST_BIN(pipeline.get()), name.toUtf8().constData()));
        Owned<GstElement> element = share(pipeline.get());
        for (const QString &part : name.split(u'/')) {
            if (!GST_IS_BIN(element.get()))
                return {};
            element = childByName(GST_BIN(element.get()), part.toUtf8());
            if (!element)
                return {};
        }
        return element;
    }
};

// ---------------------------------------------------------------------------

namespace {

QVariant toVariant(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    if (type == G_TYPE_STRV) {
        QStringList list;
        for (auto s = static_cast<gchar **>(g_value_get_boxed(value)); s && *s; ++s)
            list << QString::fromUtf8(*s);
        return list;
    }
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(value));
    case G_TYPE_CHAR:
        return int(g_value_get_schar(value));
    case G_TYPE_UCHAR:
        return uint(g_value_get_uchar(value));
    case G_TYPE_INT:
        return g_value_get_int(value);
    case G_TYPE_UINT:
        return g_value_get_uint(value);
    case G_TYPE_LONG:
        return qlonglong(g_value_get_long(value));
    case G_TYPE_ULONG:
        return qulonglong(g_value_get_ulong(value));
    case G_TYPE_INT64:
        return qlonglong(g_value_get_int64(value));
    case G_TYPE_UINT64:
        return qulonglong(g_value_get_uint64(value));
    case G_TYPE_FLOAT:
        return double(g_value_get_float(value));
    case G_TYPE_DOUBLE:
        return g_value_get_double(value);
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(value));
    case G_TYPE_ENUM: {
        auto *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
        const GEnumValue *e = g_enum_get_value(klass, g_value_get_enum(value));
        const QVariant result = e ? QVariant(QString::fromUtf8(e->value_nick)) : QVariant(g_value_get_enum(value));
        g_type_class_unref(klass);
        return result;
    }
    case G_TYPE_OBJECT:
    case G_TYPE_POINTER:
    case G_TYPE_PARAM:
        return {};
    case G_TYPE_BOXED:
        // Samples and buffers would serialise their whole payload.
        if (type != GST_TYPE_CAPS && type != GST_TYPE_STRUCTURE)
            return {};
        break;
    default:
        break;
    }
    CString text(gst_value_serialize(value));
    return text ? QVariant(QString::fromUtf8(text.get())) : QVariant();
}

// The sample's picture as RGBX at `size`.
VideoFrame rgbxFrame(GstSample *sample, QSize size)
{
    CapsPtr to(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width", G_TYPE_INT, size.width(),
                                   "height", G_TYPE_INT, size.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
                                   nullptr));
    GError *rawError = nullptr;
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
    frame.pixels = QByteArray(static_cast<const char *>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0)),
                              qsizetype(frame.bytesPerLine) * frame.size.height());
    gst_video_frame_unmap(&mapped);
    return frame;
}

} // namespace

// ---------------------------------------------------------------------------

Playercore::Playercore(QObject *parent) : PlaybackEngine(parent), d(std::make_unique<Private>(this))
{
    ensureGstreamer();
}

Playercore::Playercore(const PlayercoreSettings &settings, quintptr window, int width, int height, QObject *parent)
    : PlaybackEngine(parent), d(std::make_unique<Private>(this))
{
    d->settings = settings;
    d->window = window;
    d->windowSize = QSize(width, height);
    ensureGstreamer();
}

Playercore::~Playercore()
{
    if (d->prerollLoop)
        d->prerollLoop->quit();
    d->teardown();
}

bool Playercore::open(const QString &path, bool dvd, const PlayercoreSettings &settings, quintptr window,
                      int width, int height)
{
    if (d->opening)
        return false;
    d->teardown();
    d->path = path;
    d->dvd = dvd;
    d->settings = settings;
    d->window = window;
    d->windowSize = QSize(width, height);
    const QString ext = extensionText(path);
    d->video = dvd || (!ext.isEmpty() && extensionListContains(settings.videoExtensions, ext));

    if (!ensureGstreamer()) {
        emit warning(tr("GStreamer could not be initialised."));
        return false;
    }
    const QString uri = uriFor(path, dvd);
    if (uri.isEmpty()) {
        emit renderFailed(path);
        return false;
    }

    using Failure = Private::Failure;
    const QPointer<Playercore> alive(this);
    QStringList notes;
    d->opening = true;
    Private::Outcome outcome = d->build(uri, true, notes);
    if (!outcome)
        outcome = d->preroll(alive);
    if (outcome.failure == Failure::Gone)
        return false;
    if (outcome.failure == Failure::AudioOutput && d->chosenDevice()) {
        // The chosen device is an extra: fall back to the default output.
        notes << tr("The audio device \"%1\" could not be used (%2); the default output is used.")
                     .arg(d->settings.audioDevice, outcome.text);
        d->teardown();
        outcome = d->build(uri, false, notes);
        if (!outcome)
            outcome = d->preroll(alive);
        if (outcome.failure == Failure::Gone)
            return false;
    }
    if (!outcome)
        outcome = d->start(width, height);
    d->opening = false;

    if (outcome) {
        d->teardown();
        qWarning("Playercore: %s cannot be played: %s", qUtf8Printable(path), qUtf8Printable(outcome.text));
        // Nothing of ours is touched after the signal: its receiver may destroy us.
        if (outcome.failure == Failure::Media)
            emit renderFailed(path);
        else
            emit warning(outcome.text);
        return false;
    }
    for (const QString &note : std::as_const(notes)) {
        emit warning(note);
        if (!alive)
            return false;
    }
    return true;
}

bool Playercore::open(const OpenRequest &request)
{
    PlayercoreSettings settings = d->settings;
    settings.volume = attenuationFor(request.volume);
    if (!open(request.path, false, settings, d->window, d->windowSize.width(), d->windowSize.height()))
        return false;
    setBalance(request.balance);
    if (request.startMs > 0)
        seek(request.startMs);
    return true;
}

bool Playercore::isOpening() const
{
    return d->opening;
}

bool Playercore::isVideo() const
{
    return d->video;
}

bool Playercore::hasVideo() const
{
    return d->hasVideo;
}

QSize Playercore::videoSize() const
{
    return d->videoSize;
}

void Playercore::playOrResume()
{
    if (d->opening)
        return;
    switch (d->pipelineState()) {
    case State::Paused:
        gst_element_set_state(d->pipeline.get(), GST_STATE_PLAYING);
        break;
    case State::Playing:
    case State::Opening:
        break;
    case State::Stopped:
        if (!d->path.isEmpty()) {
            const QString path = d->path;
            const PlayercoreSettings settings = d->settings;
            open(path, d->dvd, settings, d->window, d->windowSize.width(), d->windowSize.height());
        }
        break;
    }
}

bool Playercore::play()
{
    playOrResume();
    return !d->busy();
}

void Playercore::togglePause()
{
    if (d->busy())
        return;
    const bool paused = d->pipelineState() == State::Paused;
    gst_element_set_state(d->pipeline.get(), paused ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

void Playercore::pause()
{
    if (d->busy())
        return;
    gst_element_set_state(d->pipeline.get(), GST_STATE_PAUSED);
}

void Playercore::stop()
{
    if (!d->opening)
        d->teardown();
}

PlaybackEngine::State Playercore::state() const
{
    return d->opening ? State::Opening : d->pipelineState();
}

qint64 Playercore::position() const
{
    if (!d->pipeline)
        return 0;
    if (d->pendingSeek >= 0 && d->seekClock.elapsed() < kSeekPatienceMs)
        return d->pendingSeek;
    gint64 ns = 0;
    if (gst_element_query_position(d->pipeline.get(), GST_FORMAT_TIME, &ns) && ns >= 0)
        d->lastPosition = ns / GST_MSECOND;
    return d->lastPosition;
}

bool Playercore::setRate(double rate)
{
    if (d->busy() || rate <= 0)
        return false;
    // From where a seek on its way will land, else from where it plays.
    const gint64 ns = position() * GST_MSECOND;
    if (!gst_element_seek(d->pipeline.get(), rate, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET, ns,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    d->rate = rate;
    return true;
}

double Playercore::rate() const
{
    return d->rate;
}

qint64 Playercore::length() const
{
    gint64 ns = 0;
    if (!d->pipeline || !gst_element_query_duration(d->pipeline.get(), GST_FORMAT_TIME, &ns) || ns < 0)
        return 0;
    return ns / GST_MSECOND;
}

bool Playercore::seek(qint64 ms)
{
    if (d->busy())
        return false;
    const qint64 target = std::max<qint64>(0, ms);
    // A plain seek would drop the speed back to normal.
    if (!gst_element_seek(d->pipeline.get(), d->rate, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                          target * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    d->pendingSeek = target;
    d->seekClock.start();
    d->endOfMedia = false;
    return true;
}

void Playercore::setAttenuation(int hundredthsDb)
{
    if (d->busy())
        return;
    d->settings.volume = hundredthsDb;
    d->applyVolume();
}

int Playercore::attenuationFor(double amplitude)
{
    if (!(amplitude > 0))
        return -10000;
    return int(std::clamp<long>(std::lround(2000.0 * std::log10(amplitude)), -10000, 0));
}

double Playercore::amplitudeFor(int hundredthsDb)
{
    const int v = std::min(hundredthsDb, 0);
    return v <= -10000 ? 0.0 : std::pow(10.0, v / 2000.0);
}

void Playercore::setVolume(double amplitude)
{
    setAttenuation(attenuationFor(amplitude));
}

double Playercore::volume() const
{
    return amplitudeFor(d->settings.volume);
}

void Playercore::setBalance(int balance)
{
    if (d->busy() || !d->balance)
        return;
    const int b = std::clamp(balance, -10000, 10000);
    g_object_set(d->balance.get(), "panorama", gfloat(b / 10000.0), nullptr);
}

void Playercore::applyEqualizer(const std::array<int, 18> &gains, bool on)
{
    if (d->busy())
        return;
    d->settings.gains = gains;
    d->settings.equalizerOn = on;
    if (d->equalizer)
        setEqualizerProperties(d->equalizer.get(), gains, on);
}

void Playercore::applyReverb(const PlayercoreSettings &settings)
{
    if (d->busy())
        return;
    d->settings.reverb = settings.reverb;
    d->settings.reverbGain = settings.reverbGain;
    d->settings.reverbFrequency = settings.reverbFrequency;
    d->settings.reverbTime = settings.reverbTime;
    if (!d->audioFilter)
        return;
    if (settings.reverb) {
        if (!d->reverb) {
            d->reverb = makeElement("freeverb", "reverb");
            if (!d->reverb) {
                emit warning(tr("The reverb could not be added."));
                return;
            }
        }
        setReverbProperties(d->reverb.get(), d->settings);
    }
    d->spliceReverb(settings.reverb);
}

void Playercore::attachWindowed(quintptr window, int width, int height)
{
    if (d->busy())
        return;
    d->attach(window, width, height);
}

void Playercore::fillWindow(int width, int height)
{
    if (!d->busy())
        d->place(QRect(0, 0, width, height));
}

void Playercore::fitVideo(int width, int height, int zoomMargin, int offsetX, int offsetY)
{
    if (d->busy())
        return;
    d->fit(width, height, zoomMargin, offsetX, offsetY);
}

void Playercore::setImageAdjustment(int brightness, int contrast, int hue, int saturation)
{
    if (d->busy() || !d->hasVideo || !d->imageBalance)
        return;
    const VideoBalance b = balanceFor(brightness, contrast, hue, saturation);
    g_object_set(d->imageBalance.get(), "brightness", b.brightness, "contrast", b.contrast, "hue", b.hue,
                 "saturation", b.saturation, nullptr);
}

void Playercore::resetImageAdjustment()
{
    setImageAdjustment(50, 50, 50, 50);
}

VideoBalance Playercore::imageAdjustment() const
{
    VideoBalance b;
    if (d->busy() || !d->hasVideo || !d->imageBalance)
        return b;
    g_object_get(d->imageBalance.get(), "brightness", &b.brightness, "contrast", &b.contrast, "hue", &b.hue,
                 "saturation", &b.saturation, nullptr);
    return b;
}

VideoFrame Playercore::grabCurrentImage() const
{
    if (!d->pipeline || !d->hasVideo)
        return {};
    GstSample *rawSample = nullptr;
    g_object_get(d->pipeline.get(), "sample", &rawSample, nullptr);
    SamplePtr sample(rawSample);
    GstVideoInfo shown;
    GstCaps *shownCaps = sample ? gst_sample_get_caps(sample.get()) : nullptr;
    if (!shownCaps || !gst_video_info_from_caps(&shown, shownCaps))
        return {};
    const QSize shownSize(GST_VIDEO_INFO_WIDTH(&shown), GST_VIDEO_INFO_HEIGHT(&shown));
    const QSize native = d->videoSize.isEmpty() ? shownSize : d->videoSize;
    VideoFrame frame = rgbxFrame(sample.get(), shownSize);
    if (frame.isNull() || shownSize == native)
        return frame;

    // A sink that cannot scale (ximagesink) gets the picture scaled to its
    // window, with borders where the shapes differ: cut the picture out and
    // bring it back to its own size.
    QSize inner = native.scaled(shownSize, Qt::KeepAspectRatio);
    if (std::abs(inner.width() - shownSize.width()) <= 1 && std::abs(inner.height() - shownSize.height()) <= 1)
        inner = shownSize;
    const QPoint corner((shownSize.width() - inner.width()) / 2, (shownSize.height() - inner.height()) / 2);
    const int rowBytes = inner.width() * 4;
    GstBuffer *rawBuffer = gst_buffer_new_allocate(nullptr, gsize(rowBytes) * gsize(inner.height()), nullptr);
    GstMapInfo map;
    if (!rawBuffer || !gst_buffer_map(rawBuffer, &map, GST_MAP_WRITE)) {
        if (rawBuffer)
            gst_buffer_unref(rawBuffer);
        return {};
    }
    for (int y = 0; y < inner.height(); ++y)
        std::memcpy(map.data + qsizetype(y) * rowBytes,
                    frame.pixels.constData() + qsizetype(corner.y() + y) * frame.bytesPerLine + corner.x() * 4,
                    size_t(rowBytes));
    gst_buffer_unmap(rawBuffer, &map);
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width", G_TYPE_INT,
                                     inner.width(), "height", G_TYPE_INT, inner.height(), "framerate",
                                     GST_TYPE_FRACTION, 0, 1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
    SamplePtr cut(gst_sample_new(rawBuffer, caps.get(), nullptr, nullptr));
    gst_buffer_unref(rawBuffer); // the sample holds its own reference
    return rgbxFrame(cut.get(), native);
}

QStringList Playercore::filterNames() const
{
    if (!d->pipeline)
        return {};
    // Each element by its name; where two share one, by its path below the
    // pipeline, so that every entry leads back to one element.
    struct Entry {
        QString name, path;
    };
    QList<Entry> entries;
    QHash<QString, int> uses;
    IteratorPtr it(gst_bin_iterate_recurse(GST_BIN(d->pipeline.get())));
    GValue item = G_VALUE_INIT;
    for (bool done = false; !done;) {
        switch (gst_iterator_next(it.get(), &item)) {
        case GST_ITERATOR_OK: {
            auto *element = GST_ELEMENT(g_value_get_object(&item));
            if (!isOurEqualizer(element)) {
                QStringList path;
                const auto *top = GST_OBJECT(d->pipeline.get());
                for (Owned<GstObject> o(GST_OBJECT(gst_object_ref(element))); o && o.get() != top;
                     o.reset(gst_object_get_parent(o.get())))
                    path.prepend(QString::fromUtf8(GST_OBJECT_NAME(o.get())));
                entries.append({path.last(), path.join(u'/')});
                ++uses[path.last()];
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            entries.clear();
            uses.clear();
            gst_iterator_resync(it.get());
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    QStringList names;
    for (const Entry &e : std::as_const(entries))
        names << (uses.value(e.name) > 1 ? e.path : e.name);
    return names;
}

QList<QPair<QString, QVariant>> Playercore::elementProperties(const QString &name) const
{
    QList<QPair<QString, QVariant>> result;
    const auto element = d->findElement(name);
    if (!element)
        return result;
    guint count = 0;
    std::unique_ptr<GParamSpec *, FreeMemory> params(
        g_object_class_list_properties(G_OBJECT_GET_CLASS(element.get()), &count));
    for (guint i = 0; i < count; ++i) {
        GParamSpec *param = params.get()[i];
        if (!(param->flags & G_PARAM_READABLE))
            continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        g_object_get_property(G_OBJECT(element.get()), param->name, &value);
        const QVariant v = toVariant(&value);
        g_value_unset(&value);
        if (v.isValid())
            result.append({QString::fromUtf8(param->name), v});
    }
    return result;
}

bool Playercore::setElementProperty(const QString &name, const QString &property, const QVariant &value)
{
    if (d->opening)
        return false;
    const auto element = d->findElement(name);
    if (!element)
        return false;
    GParamSpec *param =
        g_object_class_find_property(G_OBJECT_GET_CLASS(element.get()), property.toUtf8().constData());
    if (!param || !(param->flags & G_PARAM_WRITABLE) || (param->flags & G_PARAM_CONSTRUCT_ONLY))
        return false;
    GValue v = G_VALUE_INIT;
    g_value_init(&v, param->value_type);
    const QByteArray text = value.toString().toUtf8();
    bool ok;
    if (G_TYPE_FUNDAMENTAL(param->value_type) == G_TYPE_STRING) {
        g_value_set_string(&v, text.constData());
        ok = true;
    } else {
        ok = value.isValid() && gst_value_deserialize(&v, text.constData());
    }
    // A value the property would have to bend into its range is refused.
    ok = ok && !g_param_value_validate(param, &v);
    if (ok)
        g_object_set_property(G_OBJECT(element.get()), param->name, &v);
    g_value_unset(&v);
    return ok;
}

QList<Playercore::AudioTrack> Playercore::audioTracks() const
{
    QList<AudioTrack> tracks;
    if (!d->pipeline)
        return tracks;
    gint count = 0, current = -1;
    g_object_get(d->pipeline.get(), "n-audio", &count, "current-audio", &current, nullptr);
    for (int i = 0; i < count; ++i) {
        GstTagList *rawTags = nullptr;
        g_signal_emit_by_name(d->pipeline.get(), "get-audio-tags", i, &rawTags);
        TagsPtr tags(rawTags);
        QString title, language;
        if (tags) {
            gchar *raw = nullptr;
            if (gst_tag_list_get_string(tags.get(), GST_TAG_TITLE, &raw))
                title = QString::fromUtf8(CString(raw).get());
            raw = nullptr;
            if (gst_tag_list_get_string(tags.get(), GST_TAG_LANGUAGE_CODE, &raw)) {
                const QString code = QString::fromUtf8(CString(raw).get());
                const QLocale::Language l = QLocale::codeToLanguage(code, QLocale::AnyLanguageCode);
                language = (l == QLocale::AnyLanguage || l == QLocale::C) ? code : QLocale::languageToString(l);
            }
        }
        QString name;
        if (!title.isEmpty() && !language.isEmpty())
            name = QStringLiteral("%1 (%2)").arg(title, language);
        else if (!title.isEmpty() || !language.isEmpty())
            name = title + language;
        else
            name = tr("Audio %1").arg(i + 1);
        tracks.append({i, name, i == current});
    }
    return tracks;
}

void Playercore::selectAudioTrack(int index)
{
    if (d->busy())
        return;
    gint count = 0;
    g_object_get(d->pipeline.get(), "n-audio", &count, nullptr);
    if (index >= 0 && index < count)
        g_object_set(d->pipeline.get(), "current-audio", gint(index), nullptr);
}

bool Playercore::pollEndOfMedia()
{
    if (!d->endOfMedia)
        return false;
    d->endOfMedia = false;
    return true;
}

QStringList Playercore::audioDevices()
{
    QStringList names{QStringLiteral("Default")};
    if (!ensureGstreamer())
        return names;
    Owned<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Audio/Sink", nullptr);
    DeviceListPtr devices(gst_device_monitor_get_devices(monitor.get()));
    for (GList *l = devices.get(); l; l = l->next) {
        CString name(gst_device_get_display_name(GST_DEVICE(l->data)));
        const QString text = name ? QString::fromUtf8(name.get()) : QString();
        if (!text.isEmpty() && !names.contains(text))
            names << text;
    }
    return names;
}

GstElement *Playercore::pipeline() const
{
    return d->pipeline.get();
}

VideoBalance balanceFor(int brightness, int contrast, int hue, int saturation)
{
    auto onto = [](int percent, double low, double high) {
        return low + (high - low) * std::clamp(percent, 0, 100) / 100.0;
    };
    return {onto(brightness, -1, 1), onto(contrast, 0, 2), onto(hue, -1, 1), onto(saturation, 0, 2)};
}

} // namespace tavlo
