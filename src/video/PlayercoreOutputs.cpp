/*
 * Builds the audio and video sinks a pipeline plays into. Each video candidate is tested by taking
 * it to READY and back, and the renderer setting fixes the order of fallbacks. An override
 * description in the settings replaces every choice and every fallback. Audio uses the named
 * device found through a device monitor, else autoaudiosink, and behindOwnVolume can wrap the
 * result in a bin behind a volume element. Failures are written to the caller's problem text, but
 * a missing device only adds a note.
 */
#include "PlayercoreOutputs.h"

#include "GstElements.h"
#include "Playercore.h"

#include <QObject>

namespace tavlo::playercore {

namespace {

using gsthandle::Owned;

// A sink that cannot open its output fails going to READY; finding that out
// here lets us fall back before the pipeline is built around it.
Owned<GstElement> workingSink(const char *factory)
{
    auto sink = gst::makeElement(factory);
    if (!sink)
        return {};
    // READY opens the output without needing caps or data, and the sink goes back to NULL so the
    // caller gets it unstarted.
    const bool works = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return works ? std::move(sink) : Owned<GstElement>();
}

gsthandle::ObjectListPtr audioDevices(GstDeviceMonitor *monitor)
{
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    // The filter must be added before the list is read; null caps accept any device of that class.
    return gsthandle::ObjectListPtr(gst_device_monitor_get_devices(monitor));
}

Owned<GstElement> audioDeviceSink(const QString &displayName)
{
    Owned<GstDeviceMonitor> monitor(gst_device_monitor_new());
    const auto devices = audioDevices(monitor.get());
    for (GList *l = devices.get(); l; l = l->next) {
        GstDevice *device = GST_DEVICE(l->data);
        gsthandle::CString name(gst_device_get_display_name(device));
        // The first exact match of display name wins, so later devices with the same name are
        // never reached.
        if (name && QString::fromUtf8(name.get()) == displayName)
            return gst::adoptFloating(gst_device_create_element(device, nullptr));
    }
    return {};
}

} // namespace

Owned<GstElement> makeVideoSink(const PlayercoreSettings &settings, QString *problem)
{
    // parseBin writes its own error into problem, which is then wrapped in the message; problem
    // must not be null here or below.
    if (!settings.videoSinkOverride.isEmpty()) {
        auto sink = gst::parseBin(settings.videoSinkOverride, problem);
        if (!sink)
            *problem = QObject::tr("The video output \"%1\" could not be created: %2")
                           .arg(settings.videoSinkOverride, *problem);
        return sink;
    }
    switch (settings.videoRenderer) {
    // Renderer 1 tries the video-extension X11 sink first, then the plain X11 one.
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
    // Any renderer value other than 1 or 2 tries the OpenGL sink first and then the plain X11 one.
    default:
        if (auto sink = workingSink("glimagesink"))
            return sink;
        if (auto sink = workingSink("ximagesink"))
            return sink;
        *problem = QObject::tr("No video output could be created. Make sure a display is available.");
        break;
    }
    // Reached only after the chosen case has written problem.
    return {};
}

Owned<GstElement> makeAudioSink(const PlayercoreSettings &settings, bool useDevice, QStringList &notes,
                                QString *problem)
{
    if (!settings.audioSinkOverride.isEmpty()) {
        auto sink = gst::parseBin(settings.audioSinkOverride, problem);
        if (!sink)
            *problem = QObject::tr("The audio output \"%1\" could not be created: %2")
                           .arg(settings.audioSinkOverride, *problem);
        return sink;
    }
    // A device name that matches nothing is not an error: a note is added and the default output
    // follows.
    if (useDevice && usesChosenDevice(settings)) {
        if (auto sink = audioDeviceSink(settings.audioDevice))
            return sink;
        notes << QObject::tr("The audio device \"%1\" is not available; the default output is used.")
                     .arg(settings.audioDevice);
    }
    // Unlike the video sinks, this one is not tested by taking it to READY.
    if (auto sink = gst::makeElement("autoaudiosink"))
        return sink;
    *problem = QObject::tr("No audio output could be created.");
    return {};
}

Owned<GstElement> behindOwnVolume(Owned<GstElement> sink)
{
    auto volume = gst::makeElement("volume", "volume");
    auto bin = gst::adoptFloating(gst_bin_new("audiooutput"));
    // A null sink comes back null, and without a volume element the sink comes back as it is.
    if (!volume || !sink)
        return sink;
    // playsink moves the first element with a stream volume it finds, and a
    // bin lists its newest child first: ours comes before one the sink has
    // itself (PulseAudio's).
    gst_bin_add_many(GST_BIN(bin.get()), sink.get(), volume.get(), nullptr);
    Owned<GstPad> pad(gst_element_get_static_pad(volume.get(), "sink"));
    if (!gst_element_link(volume.get(), sink.get())
        || !gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", pad.get()))) {
        // The bin lets go of the sink, so the sink can be returned on its own, without the volume.
        gst_bin_remove(GST_BIN(bin.get()), sink.get());
        return sink;
    }
    return bin;
}

bool usesChosenDevice(const PlayercoreSettings &settings)
{
    // Example: an empty name, "Default" or any override gives false; "Speakers" with no override
    // gives true.
    return settings.audioSinkOverride.isEmpty() && !settings.audioDevice.isEmpty()
        && settings.audioDevice != QLatin1String("Default");
}

QStringList audioDeviceNames()
{
    QStringList names{QStringLiteral("Default")};
    Owned<GstDeviceMonitor> monitor(gst_device_monitor_new());
    const auto devices = audioDevices(monitor.get());
    for (GList *l = devices.get(); l; l = l->next) {
        gsthandle::CString name(gst_device_get_display_name(GST_DEVICE(l->data)));
        const QString text = name ? QString::fromUtf8(name.get()) : QString();
        // Empty and repeated names are dropped, so a device named "Default" is never listed twice.
        if (!text.isEmpty() && !names.contains(text))
            names << text;
    }
    return names;
}

} // namespace tavlo::playercore
