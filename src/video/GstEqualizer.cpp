#include "GstEqualizer.h"

#include "audio/Equalizer.h"
#include "audio/PeakLimiter.h"

#include <gst/audio/audio.h>
#include <gst/audio/gstaudiofilter.h>

#include <QByteArray>

#include <memory>
#include <new>

namespace {

using tavlo::Equalizer;
namespace eq = tavlo::eq;

struct TavloEqualizer {
    GstAudioFilter parent;
    // Constructed in place by instance_init: GObject only zero-fills.
    std::unique_ptr<Equalizer> equalizer;
    // Boosted bands are limited under full scale, not clipped by the
    // conversion that follows; the sound comes out its latency later.
    std::unique_ptr<tavlo::PeakLimiter> limiter;
};

struct TavloEqualizerClass {
    GstAudioFilterClass parent_class;
};

enum { PROP_0, PROP_ENABLED, PROP_BAND0 };

G_DEFINE_TYPE(TavloEqualizer, tavlo_equalizer, GST_TYPE_AUDIO_FILTER)

TavloEqualizer *self(gpointer object)
{
    return reinterpret_cast<TavloEqualizer *>(object);
}

void tavlo_equalizer_set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec)
{
    Equalizer &e = *self(object)->equalizer;
    if (id == PROP_ENABLED)
        e.setEnabled(g_value_get_boolean(value));
    else if (id >= PROP_BAND0 && id < PROP_BAND0 + eq::kBands)
        e.setGain(int(id - PROP_BAND0), g_value_get_double(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void tavlo_equalizer_get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec)
{
    const Equalizer &e = *self(object)->equalizer;
    if (id == PROP_ENABLED)
        g_value_set_boolean(value, e.isEnabled());
    else if (id >= PROP_BAND0 && id < PROP_BAND0 + eq::kBands)
        g_value_set_double(value, e.gain(int(id - PROP_BAND0)));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void tavlo_equalizer_finalize(GObject *object)
{
    self(object)->equalizer.~unique_ptr();
    self(object)->limiter.~unique_ptr();
    G_OBJECT_CLASS(tavlo_equalizer_parent_class)->finalize(object);
}

gboolean tavlo_equalizer_setup(GstAudioFilter *filter, const GstAudioInfo *info)
{
    // Called on the streaming thread, never while a buffer is being processed.
    self(filter)->equalizer->prepare({GST_AUDIO_INFO_RATE(info), GST_AUDIO_INFO_CHANNELS(info)});
    self(filter)->limiter->prepare(GST_AUDIO_INFO_RATE(info), GST_AUDIO_INFO_CHANNELS(info));
    return TRUE;
}

GstFlowReturn tavlo_equalizer_transform_ip(GstBaseTransform *base, GstBuffer *buffer)
{
    const int channels = GST_AUDIO_FILTER_CHANNELS(base);
    if (channels <= 0)
        return GST_FLOW_NOT_NEGOTIATED;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE))
        return GST_FLOW_ERROR;
    const int frames = int(map.size / (sizeof(float) * size_t(channels)));
    self(base)->equalizer->process(reinterpret_cast<float *>(map.data), frames);
    self(base)->limiter->process(reinterpret_cast<float *>(map.data), frames);
    gst_buffer_unmap(buffer, &map);
    // Silence in may ring out as sound.
    GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_GAP);
    return GST_FLOW_OK;
}

gboolean tavlo_equalizer_sink_event(GstBaseTransform *base, GstEvent *event)
{
    // After a seek, what the limiter delays belongs to the place left behind.
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
        self(base)->limiter->reset();
    return GST_BASE_TRANSFORM_CLASS(tavlo_equalizer_parent_class)->sink_event(base, event);
}

void tavlo_equalizer_class_init(TavloEqualizerClass *klass)
{
    GObjectClass *objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = tavlo_equalizer_set_property;
    objectClass->get_property = tavlo_equalizer_get_property;
    objectClass->finalize = tavlo_equalizer_finalize;

    g_object_class_install_property(
        objectClass, PROP_ENABLED,
        g_param_spec_boolean("enabled", "Enabled", "Off passes the sound untouched", TRUE,
                             GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    for (int b = 0; b < eq::kBands; ++b) {
        // Property names and texts must outlive the class: intern them once.
        const QByteArray name = "band" + QByteArray::number(b);
        const QByteArray nick = QByteArray::number(eq::kCentres[size_t(b)]) + " Hz";
        g_object_class_install_property(
            objectClass, guint(PROP_BAND0 + b),
            g_param_spec_double(g_intern_string(name.constData()), g_intern_string(nick.constData()),
                                "Gain in dB at this band's centre", eq::kMinGain, eq::kMaxGain, 0,
                                GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    }

    GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(elementClass, "Tavlo equalizer", "Filter/Effect/Audio",
                                          "18 peaking filters, as the audio engine plays them",
                                          "Tavlo Media Player");
    GstCaps *caps = gst_caps_from_string("audio/x-raw, format=(string)" GST_AUDIO_NE(F32)
                                         ", rate=(int)[1, MAX], channels=(int)[1, MAX], layout=(string)interleaved");
    gst_audio_filter_class_add_pad_templates(GST_AUDIO_FILTER_CLASS(klass), caps);
    gst_caps_unref(caps);

    GST_AUDIO_FILTER_CLASS(klass)->setup = tavlo_equalizer_setup;
    GstBaseTransformClass *transformClass = GST_BASE_TRANSFORM_CLASS(klass);
    transformClass->transform_ip = tavlo_equalizer_transform_ip;
    transformClass->sink_event = tavlo_equalizer_sink_event;
    transformClass->transform_ip_on_passthrough = FALSE;
}

void tavlo_equalizer_init(TavloEqualizer *element)
{
    new (&element->equalizer) std::unique_ptr<Equalizer>(std::make_unique<Equalizer>());
    new (&element->limiter) std::unique_ptr<tavlo::PeakLimiter>(std::make_unique<tavlo::PeakLimiter>());
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(element), TRUE);
}

} // namespace

namespace tavlo::gst {

bool registerEqualizerElement()
{
    if (!gst_is_initialized())
        return false;
    static const bool registered =
        gst_element_register(nullptr, kEqualizerFactory, GST_RANK_NONE, tavlo_equalizer_get_type());
    return registered;
}

} // namespace tavlo::gst
