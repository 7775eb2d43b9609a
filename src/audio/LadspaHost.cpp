/*
 * Turns LADSPA descriptors into plug-in descriptions and runs them as chain effects. ladspaControl
 * maps one port's range hints to a control. describeLadspaPlugin accepts a descriptor only when
 * its ports are well formed and its audio layout is mono or stereo. LadspaHost keeps the first
 * usable descriptor of each library together with the library. LadspaEffect implements
 * PluginEffect's hooks: createInstances wires every port to a buffer, runInstances runs each
 * handle over one block, and destroyInstances deactivates and cleans up.
 */
#include "LadspaHost.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

// No real library has more; a broken one might never return null.
constexpr unsigned long kMaxDescriptors = 4096;

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Weight 0 gives low and 1 gives high. The logarithmic path needs both ends positive: for
// 20..20000 at 0.5 it gives exp((ln 20 + ln 20000) / 2), about 632, where the linear path gives
// 10010.
float between(float low, float high, float weight, bool logarithmic)
{
    if (logarithmic && low > 0.0f && high > 0.0f)
        return std::exp(std::log(low) * (1.0f - weight) + std::log(high) * weight);
    return low * (1.0f - weight) + high * weight;
}

} // namespace

PluginControl ladspaControl(int port, const char *name, const LADSPA_PortRangeHint &hint, int sampleRate)
{
    const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
    PluginControl c;
    c.port = port;
    c.name = name ? QString::fromUtf8(name) : QStringLiteral("Port %1").arg(port);
    c.toggled = LADSPA_IS_HINT_TOGGLED(h);
    c.integer = LADSPA_IS_HINT_INTEGER(h) && !c.toggled;
    c.sampleRateRelative = LADSPA_IS_HINT_SAMPLE_RATE(h);

    // A rate-relative hint is a fraction of the rate, so an upper bound of 0.5 at 44100 Hz gives
    // 22050.
    const float scale = c.sampleRateRelative ? float(sampleRate) : 1.0f;
    const bool hasLow = LADSPA_IS_HINT_BOUNDED_BELOW(h);
    const bool hasHigh = LADSPA_IS_HINT_BOUNDED_ABOVE(h);
    float low = hasLow ? hint.LowerBound * scale : 0.0f;
    float high = hasHigh ? hint.UpperBound * scale : 1.0f;
    // A missing bound starts as 0 or 1. When that lands on the wrong side of the given bound, it
    // is moved one unit past it: a lower bound of 5 with no upper bound gives 5..6.
    if (c.toggled) {
        low = 0.0f;
        high = 1.0f;
    } else if (!hasLow && hasHigh && high <= low) {
        low = high - 1.0f;
    } else if (hasLow && !hasHigh && high <= low) {
        high = low + 1.0f;
    }
    if (high < low)
        std::swap(low, high);
    const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC(h) && !c.toggled;

    float value;
    // DEFAULT_0, and any value this switch does not list, gives 0 pulled into the range, so a
    // range of 2..8 starts at 2.
    switch (h & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: value = low; break;
    case LADSPA_HINT_DEFAULT_LOW: value = between(low, high, 0.25f, logarithmic); break;
    case LADSPA_HINT_DEFAULT_MIDDLE: value = between(low, high, 0.5f, logarithmic); break;
    case LADSPA_HINT_DEFAULT_HIGH: value = between(low, high, 0.75f, logarithmic); break;
    case LADSPA_HINT_DEFAULT_MAXIMUM: value = high; break;
    case LADSPA_HINT_DEFAULT_1: value = 1.0f; break;
    case LADSPA_HINT_DEFAULT_100: value = 100.0f; break;
    case LADSPA_HINT_DEFAULT_440: value = 440.0f; break;
    case LADSPA_HINT_DEFAULT_0:
    default: value = std::clamp(0.0f, low, high); break;
    }
    if (c.integer)
        value = std::round(value);
    // A fixed default outside a made-up bound widens that bound.
    if (!hasLow)
        low = std::min(low, value);
    // Only bounds the hint lacks are widened: DEFAULT_440 with neither bound turns 0..1 into
    // 0..440.
    if (!hasHigh)
        high = std::max(high, value);

    c.minimum = low;
    c.maximum = high;
    // Logarithmic display is kept only while the final minimum is positive, the same condition
    // between needs.
    c.logarithmic = logarithmic && low > 0.0f;
    c.defaultValue = clampControlValue(c, value);
    return c;
}

std::optional<LadspaPluginInfo> describeLadspaPlugin(const LADSPA_Descriptor &d, int sampleRate)
{
    // instantiate, connect_port and run are called later without checks, so a descriptor lacking
    // any of them is refused here.
    if (!d.instantiate || !d.connect_port || !d.run || !d.PortDescriptors || !d.PortRangeHints)
        return std::nullopt;
    LadspaPluginInfo info;
    info.uniqueId = d.UniqueID;
    info.label = text(d.Label);
    info.name = text(d.Name);
    if (info.name.isEmpty())
        info.name = info.label;
    info.maker = text(d.Maker);
    info.copyright = text(d.Copyright);

    int audioIn = 0;
    int audioOut = 0;
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        const LADSPA_PortDescriptor port = d.PortDescriptors[p];
        const bool input = LADSPA_IS_PORT_INPUT(port);
        const bool audio = LADSPA_IS_PORT_AUDIO(port);
        // Every port must be exactly one of input or output and exactly one of audio or control;
        // any other port makes the whole descriptor unusable.
        if (input == bool(LADSPA_IS_PORT_OUTPUT(port)) || audio == bool(LADSPA_IS_PORT_CONTROL(port)))
            return std::nullopt;
        if (audio)
            (input ? audioIn : audioOut)++;
        else if (input)
            info.controls.push_back(ladspaControl(int(p), d.PortNames ? d.PortNames[p] : nullptr,
                                                  d.PortRangeHints[p], sampleRate));
    }
    if (audioIn != audioOut || (audioIn != 1 && audioIn != 2))
        return std::nullopt;
    info.audioChannels = audioIn;
    return info;
}

LadspaEffect::LadspaEffect(std::shared_ptr<PluginLibrary> library, const LADSPA_Descriptor *descriptor,
                           LadspaPluginInfo info)
    : PluginEffect(info.name, info.audioChannels, info.controls)
    , m_library(std::move(library))
    , m_descriptor(descriptor)
    , m_info(std::move(info))
{
}

LadspaEffect::~LadspaEffect()
{
    releaseInstances();
}

std::vector<PluginControl> LadspaEffect::describeControls(int sampleRate) const
{
    const LADSPA_Descriptor &d = *m_descriptor;
    std::vector<PluginControl> controls;
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        const LADSPA_PortDescriptor port = d.PortDescriptors[p];
        if (LADSPA_IS_PORT_CONTROL(port) && LADSPA_IS_PORT_INPUT(port))
            controls.push_back(ladspaControl(int(p), d.PortNames ? d.PortNames[p] : nullptr, d.PortRangeHints[p],
                                             sampleRate));
    }
    return controls;
}

bool LadspaEffect::createInstances(int count, int sampleRate)
{
    const LADSPA_Descriptor &d = *m_descriptor;
    int controlOutputs = 0;
    for (unsigned long p = 0; p < d.PortCount; ++p) {
        if (LADSPA_IS_PORT_CONTROL(d.PortDescriptors[p]) && LADSPA_IS_PORT_OUTPUT(d.PortDescriptors[p]))
            ++controlOutputs;
    }
    // Holds at least one element so data() points somewhere even with no control outputs. Instance
    // i owns controlOutputs consecutive slots, starting at i * controlOutputs.
    m_controlOutputs.assign(std::max(1, count * controlOutputs), 0.0f);

    for (int i = 0; i < count; ++i) {
        // If instantiate fails, destroyInstances cleans up the handles made so far, each of them
        // already connected and activated.
        LADSPA_Handle handle = d.instantiate(&d, (unsigned long)sampleRate);
        if (!handle) {
            destroyInstances();
            return false;
        }
        m_handles.push_back(handle);
        // These counters give each port its place. Control inputs take consecutive values of
        // controlValues(i) in port order, the order describeControls lists them in; control
        // outputs take this instance's consecutive slots.
        int inputs = 0, outputs = 0, controlIn = 0, controlOut = 0;
        for (unsigned long p = 0; p < d.PortCount; ++p) {
            const LADSPA_PortDescriptor port = d.PortDescriptors[p];
            LADSPA_Data *where;
            if (LADSPA_IS_PORT_AUDIO(port)) {
                const bool input = LADSPA_IS_PORT_INPUT(port);
                const int index = input ? inputs++ : outputs++;
                // Instance i of a mono plug-in serves channel i; a stereo instance takes its
                // channels in the order of its audio ports.
                const int channel = pluginChannels() == 1 ? i : index;
                where = input ? audioIn(channel) : audioOut(channel);
            } else if (LADSPA_IS_PORT_INPUT(port)) {
                where = controlValues(i) + controlIn++;
            } else {
                where = m_controlOutputs.data() + i * controlOutputs + controlOut++;
            }
            d.connect_port(handle, p, where);
        }
        if (d.activate)
            d.activate(handle);
    }
    return true;
}

void LadspaEffect::destroyInstances()
{
    // deactivate comes before cleanup for each handle. The list is empty afterwards, so a second
    // call does nothing.
    for (LADSPA_Handle handle : m_handles) {
        if (m_descriptor->deactivate)
            m_descriptor->deactivate(handle);
        if (m_descriptor->cleanup)
            m_descriptor->cleanup(handle);
    }
    m_handles.clear();
}

void LadspaEffect::runInstances(int frames)
{
    for (LADSPA_Handle handle : m_handles)
        m_descriptor->run(handle, (unsigned long)frames);
}

void LadspaHost::loadFolder(const QString &folder)
{
    // Clearing drops the host's hold on earlier libraries; any effect made from them still holds
    // its own.
    m_entries.clear();
    for (const QString &path : pluginLibraryFiles(folder)) {
        std::shared_ptr<PluginLibrary> library = PluginLibrary::open(path);
        if (!library)
            continue;
        auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(library->symbol("ladspa_descriptor"));
        if (!entry)
            continue;
        // Descriptors are requested by index until one is null or the cap is reached. The first
        // one describeLadspaPlugin accepts wins, and the rest of the library is ignored.
        for (unsigned long i = 0; i < kMaxDescriptors; ++i) {
            const LADSPA_Descriptor *descriptor = entry(i);
            if (!descriptor)
                break;
            if (std::optional<LadspaPluginInfo> info = describeLadspaPlugin(*descriptor)) {
                info->path = library->path();
                // The entry shares ownership of the library, so the descriptor pointer stays valid
                // while the entry or any effect made from it lives.
                m_entries.push_back({library, descriptor, std::move(*info)});
                break;
            }
        }
    }
}

QStringList LadspaHost::names() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        names << entry.info.name;
    return names;
}

std::unique_ptr<LadspaEffect> LadspaHost::createEffect(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    const Entry &entry = m_entries[index];
    return std::make_unique<LadspaEffect>(entry.library, entry.descriptor, entry.info);
}

} // namespace tavlo
