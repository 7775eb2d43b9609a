/*
 * Control values live in atomics: the control thread writes them through setControl(), and
 * process() reads them once per block. The control descriptions and the sample rate are guarded by
 * m_metaMutex. prepare() replaces the subclass's instances through createInstances(). process()
 * splits the interleaved samples into per-channel buffers, copies the current values into each
 * instance's control ports, calls runInstances(), and interleaves the results back. Without
 * instances, samples pass unchanged.
 */
#include "PluginEffect.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo {

namespace {
// Controls are described at this rate until the first prepare().
constexpr int kInitialSampleRate = 44100;
} // namespace

float clampControlValue(const PluginControl &control, float value)
{
    // NaN is replaced by the default rather than clamped, since clamping NaN would not yield a
    // number in range.
    if (std::isnan(value))
        return control.defaultValue;
    // Any positive value switches a toggle on; zero and negatives switch it off.
    if (control.toggled)
        return value > 0.0f ? 1.0f : 0.0f;
    if (control.integer) {
        // The range shrinks to whole numbers: 0.5..3.7 becomes 1..3, so 2.6 gives 3; a range with
        // no whole number, such as 0.2..0.8, always gives ceil(minimum) = 1.
        const float low = std::ceil(control.minimum);
        const float high = std::max(low, std::floor(control.maximum));
        return std::clamp(std::round(value), low, high);
    }
    return std::clamp(value, control.minimum, control.maximum);
}

PluginEffect::PluginEffect(QString name, int pluginChannels, std::vector<PluginControl> controls)
    : m_name(std::move(name))
    , m_pluginChannels(pluginChannels)
    , m_controlCount(int(controls.size()))
    , m_values(std::make_unique<std::atomic<float>[]>(controls.size()))
    , m_controls(std::move(controls))
    , m_sampleRate(kInitialSampleRate)
{
    for (int i = 0; i < m_controlCount; ++i)
        m_values[i].store(m_controls[i].defaultValue, std::memory_order_relaxed);
}

PluginEffect::~PluginEffect() = default;

std::vector<PluginControl> PluginEffect::controls() const
{
    QMutexLocker lock(&m_metaMutex);
    return m_controls;
}

int PluginEffect::slotOf(int port) const
{
    // The first control with this port number wins; an unknown port gives -1.
    for (int i = 0; i < m_controlCount; ++i) {
        if (m_controls[i].port == port)
            return i;
    }
    return -1;
}

float PluginEffect::control(int port) const
{
    QMutexLocker lock(&m_metaMutex);
    const int slot = slotOf(port);
    // An unknown port reads as NaN, which callers can tell apart from any clamped value.
    if (slot < 0)
        return std::numeric_limits<float>::quiet_NaN();
    return m_values[slot].load(std::memory_order_relaxed);
}

bool PluginEffect::setControl(int port, float value)
{
    QMutexLocker lock(&m_metaMutex);
    const int slot = slotOf(port);
    if (slot < 0)
        return false;
    // The value is stored already clamped, so process() never sees an out-of-range value.
    m_values[slot].store(clampControlValue(m_controls[slot], value), std::memory_order_relaxed);
    return true;
}

void PluginEffect::resetControls()
{
    QMutexLocker lock(&m_metaMutex);
    for (int i = 0; i < m_controlCount; ++i)
        m_values[i].store(m_controls[i].defaultValue, std::memory_order_relaxed);
}

void PluginEffect::prepare(const AudioFormat &format)
{
    // A new stream starts from a fresh instance: no delay line or filter
    // state carries over from the last one.
    releaseInstances();

    {
        QMutexLocker lock(&m_metaMutex);
        // Controls are re-described only when the rate changes; a rate of 0 or less keeps the
        // current description.
        if (format.sampleRate > 0 && format.sampleRate != m_sampleRate) {
            std::vector<PluginControl> described = describeControls(format.sampleRate);
            for (int i = 0; i < m_controlCount; ++i) {
                float value = m_values[i].load(std::memory_order_relaxed);
                // A rate-relative setting keeps its share of the rate.
                if (described[i].sampleRateRelative)
                    value = value * float(format.sampleRate) / float(m_sampleRate);
                m_values[i].store(clampControlValue(described[i], value), std::memory_order_relaxed);
            }
            m_controls = std::move(described);
            m_sampleRate = format.sampleRate;
        }
    }

    // Controls are rescaled even when the format is unsupported; in that case no instances are
    // made and process() passes samples through.
    if (format.sampleRate <= 0 || format.channels < 1 || format.channels > 2)
        return;
    // A mono plug-in runs one instance per stream channel; a stereo plug-in runs one instance only
    // on a stereo stream, and none on mono.
    const int count = m_pluginChannels == 1 ? format.channels : (format.channels == 2 ? 1 : 0);
    if (count == 0)
        return;

    m_audio.assign(4 * kBlockFrames, 0.0f);
    // At least one float, so the buffer is never empty even for a plug-in with no controls.
    m_controlPorts.assign(std::max(1, count * m_controlCount), 0.0f);
    for (int instance = 0; instance < count; ++instance) {
        for (int i = 0; i < m_controlCount; ++i)
            controlValues(instance)[i] = m_values[i].load(std::memory_order_relaxed);
    }
    // On failure m_instances stays 0 from releaseInstances(), so the effect passes samples
    // through.
    if (createInstances(count, format.sampleRate)) {
        m_instances = count;
        m_channels = format.channels;
    }
}

void PluginEffect::releaseInstances()
{
    // destroyInstances() is called only when instances exist, so subclasses never destroy what
    // they did not create.
    if (m_instances > 0)
        destroyInstances();
    m_instances = 0;
    m_channels = 0;
}

void PluginEffect::process(float *samples, int frames)
{
    if (m_instances == 0)
        return;
    const int channels = m_channels;
    for (int done = 0; done < frames;) {
        // The buffer is handled in chunks of at most kBlockFrames, the size of the per-channel
        // buffers.
        const int n = std::min(kBlockFrames, frames - done);
        float *block = samples + qsizetype(done) * channels;
        for (int c = 0; c < channels; ++c) {
            float *in = audioIn(c);
            for (int f = 0; f < n; ++f)
                in[f] = block[f * channels + c];
        }
        // Values are copied in before each chunk, so a setControl() takes effect at the next chunk
        // boundary.
        for (int instance = 0; instance < m_instances; ++instance) {
            float *ports = controlValues(instance);
            for (int i = 0; i < m_controlCount; ++i)
                ports[i] = m_values[i].load(std::memory_order_relaxed);
        }
        runInstances(n);
        for (int c = 0; c < channels; ++c) {
            const float *out = audioOut(c);
            for (int f = 0; f < n; ++f)
                block[f * channels + c] = out[f];
        }
        done += n;
    }
}

} // namespace tavlo
