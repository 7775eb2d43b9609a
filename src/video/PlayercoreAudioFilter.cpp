#include "PlayercoreAudioFilter.h"

#include "GstElements.h"
#include "GstEqualizer.h"
#include "Playercore.h"

#include <QObject>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavlo::playercore {

using gsthandle::Owned;

namespace {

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

} // namespace

std::unique_ptr<AudioFilter> AudioFilter::make(const PlayercoreSettings &settings, QStringList &notes)
{
    auto bin = gst::adoptFloating(gst_bin_new("audiofilter"));
    auto in = gst::makeElement("audioconvert", "audioconvert-in");
    auto out = gst::makeElement("audioconvert", "audioconvert-out");
    if (!in || !out) {
        notes << QObject::tr("The audio effects could not be set up (audioconvert is missing).");
        return {};
    }
    std::unique_ptr<AudioFilter> f(new AudioFilter);
    if (settings.equalizer) {
        if (gst::registerEqualizerElement())
            f->m_equalizer = gst::makeElement(gst::kEqualizerFactory, "equalizer");
        if (f->m_equalizer)
            setEqualizerProperties(f->m_equalizer.get(), settings.gains, settings.equalizerOn);
        else
            notes << QObject::tr("The equalizer could not be added.");
    }
    f->m_balance = gst::makeElement("audiopanorama", "balance");
    if (f->m_balance)
        gst_util_set_object_arg(G_OBJECT(f->m_balance.get()), "method", "simple");
    if (settings.reverb) {
        f->m_reverb = gst::makeElement("freeverb", "reverb");
        if (f->m_reverb)
            setReverbProperties(f->m_reverb.get(), settings);
        else
            notes << QObject::tr("The reverb could not be added.");
    }

    std::vector<GstElement *> chain{in.get()};
    for (GstElement *e : {f->m_equalizer.get(), f->m_balance.get()})
        if (e)
            chain.push_back(e);
    f->m_beforeReverb = gst::share(chain.back());
    if (f->m_reverb)
        chain.push_back(f->m_reverb.get());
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
        return {};
    }
    f->m_reverbIn = bool(f->m_reverb);
    f->m_afterReverb = std::move(out);
    f->m_bin = std::move(bin);
    return f;
}

void AudioFilter::setEqualizer(const std::array<int, 18> &gains, bool on)
{
    if (m_equalizer)
        setEqualizerProperties(m_equalizer.get(), gains, on);
}

void AudioFilter::setBalance(int balance)
{
    if (!m_balance)
        return;
    const int b = std::clamp(balance, -10000, 10000);
    g_object_set(m_balance.get(), "panorama", gfloat(b / 10000.0), nullptr);
}

bool AudioFilter::setReverb(const PlayercoreSettings &settings)
{
    if (settings.reverb) {
        if (!m_reverb) {
            m_reverb = gst::makeElement("freeverb", "reverb");
            if (!m_reverb)
                return false;
        }
        setReverbProperties(m_reverb.get(), settings);
    }
    splice(settings.reverb);
    return true;
}

void AudioFilter::splice(bool insert)
{
    if (!m_reverb || !m_beforeReverb || !m_afterReverb || m_reverbIn == insert)
        return;
    m_reverbIn = insert;
    Owned<GstPad> pad(gst_element_get_static_pad(m_beforeReverb.get(), "src"));
    auto job = std::make_unique<ReverbSplice>();
    job->bin = gst::share(m_bin.get());
    job->before = gst::share(m_beforeReverb.get());
    job->reverb = gst::share(m_reverb.get());
    job->after = gst::share(m_afterReverb.get());
    job->insert = insert;
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_IDLE, runReverbSplice, job.release(),
                      [](gpointer data) { delete static_cast<ReverbSplice *>(data); });
}

} // namespace tavlo::playercore
