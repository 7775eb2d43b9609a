/*
 * Finds LV2 plug-ins through lilv, checks that the host can run each one, and runs chosen plug-ins
 * as chain effects. A single Lv2World is shared by the host, every described plug-in and every
 * effect. It owns the lilv world, the port-class nodes and the URID map that plug-ins receive as a
 * feature. describe turns a LilvPlugin into an Lv2Plugin: a kind for each port, atom buffer sizes,
 * and raw control data that can be scaled to any rate. Lv2Effect keeps a Running set of buffers,
 * connects every port in createInstances, and resets the atom headers before each run.
 */
#include "Lv2Host.h"

#include "PluginLibrary.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tavlo {

namespace {

constexpr int kDescribeRate = 44100;
// The smallest buffer given to any atom port; a port's resize-port minimum size can only raise it.
constexpr uint32_t kAtomBufferBytes = 8192;
// No real library has more; a broken one might never return null.
constexpr uint32_t kMaxDescriptors = 4096;

const char *const kPortPropsLogarithmic = "http://lv2plug.in/ns/ext/port-props#logarithmic";
const char *const kResizePortMinimumSize = "http://lv2plug.in/ns/ext/resize-port#minimumSize";

// Required features we meet: map and unmap are passed to the plug-in; the
// others only ask something of the host (a real-time caller, separate input
// and output buffers) that it does anyway.
const char *const kSupportedFeatures[] = {
    LV2_URID__map, LV2_URID__unmap, LV2_CORE__isLive, LV2_CORE__inPlaceBroken, LV2_CORE__hardRTCapable,
};

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, CvIn, CvOut, AtomIn, AtomOut, Unconnected };

// Frees the node it is given, so pass only nodes that lilv hands over to the caller. A null node
// gives an empty string.
QString takeString(LilvNode *node)
{
    const QString s = node ? QString::fromUtf8(lilv_node_as_string(node)) : QString();
    lilv_node_free(node);
    return s;
}

} // namespace

struct Lv2World {
    Lv2World()
        : world(lilv_world_new())
    {
        // A dynamic manifest runs plug-in code just to list plug-ins.
        LilvNode *no = lilv_new_bool(world, false);
        lilv_world_set_option(world, LILV_OPTION_DYN_MANIFEST, no);
        lilv_node_free(no);

        audioPort = lilv_new_uri(world, LV2_CORE__AudioPort);
        controlPort = lilv_new_uri(world, LV2_CORE__ControlPort);
        cvPort = lilv_new_uri(world, LV2_CORE__CVPort);
        atomPort = lilv_new_uri(world, LV2_ATOM__AtomPort);
        inputPort = lilv_new_uri(world, LV2_CORE__InputPort);
        outputPort = lilv_new_uri(world, LV2_CORE__OutputPort);
        toggled = lilv_new_uri(world, LV2_CORE__toggled);
        integer = lilv_new_uri(world, LV2_CORE__integer);
        sampleRate = lilv_new_uri(world, LV2_CORE__sampleRate);
        connectionOptional = lilv_new_uri(world, LV2_CORE__connectionOptional);
        logarithmic = lilv_new_uri(world, kPortPropsLogarithmic);
        minimumSize = lilv_new_uri(world, kResizePortMinimumSize);

        // The map and unmap records hold this object's address, so the object must stay where it
        // is built; copying is deleted below.
        map.handle = this;
        map.map = [](LV2_URID_Map_Handle handle, const char *uri) {
            return static_cast<Lv2World *>(handle)->mapUri(uri);
        };
        unmap.handle = this;
        unmap.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
            return static_cast<Lv2World *>(handle)->unmapUri(urid);
        };
        mapFeature = {LV2_URID__map, &map};
        unmapFeature = {LV2_URID__unmap, &unmap};
        // A null-terminated feature list passed to every lilv_plugin_instantiate. Only map and
        // unmap are offered, because the other supported features carry no data.
        features[0] = &mapFeature;
        features[1] = &unmapFeature;
        features[2] = nullptr;
        // These are mapped first, on an empty table, so Sequence gets URID 1 and Chunk gets URID
        // 2.
        atomSequence = mapUri(LV2_ATOM__Sequence);
        atomChunk = mapUri(LV2_ATOM__Chunk);
    }

    ~Lv2World()
    {
        // Each node is freed before the world that made it.
        for (LilvNode *node : {audioPort, controlPort, cvPort, atomPort, inputPort, outputPort, toggled, integer,
                               sampleRate, connectionOptional, logarithmic, minimumSize})
            lilv_node_free(node);
        lilv_world_free(world);
    }

    Lv2World(const Lv2World &) = delete;
    Lv2World &operator=(const Lv2World &) = delete;

    // Plug-ins should map only while instantiating, but some do it in run():
    // the lock keeps that correct, if not real-time safe.
    LV2_URID mapUri(const char *uri)
    {
        std::lock_guard lock(uridMutex);
        // IDs start at 1 because 0 is not a valid URID. A new URI gets uris.size() + 1; a URI
        // already mapped returns its old ID and adds nothing.
        auto [it, added] = urids.try_emplace(uri, LV2_URID(uris.size() + 1));
        if (added)
            uris.emplace_back(uri);
        return it->second;
    }

    const char *unmapUri(LV2_URID urid)
    {
        std::lock_guard lock(uridMutex);
        // Reverses mapUri: URID 2 reads uris[1]. Zero, or an ID never handed out, gives null.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LilvWorld *world;
    LilvNode *audioPort, *controlPort, *cvPort, *atomPort, *inputPort, *outputPort;
    LilvNode *toggled, *integer, *sampleRate, *connectionOptional, *logarithmic, *minimumSize;

    std::mutex uridMutex;
    std::unordered_map<std::string, LV2_URID> urids;
    std::deque<std::string> uris; // stable addresses for unmap
    LV2_URID_Map map{};
    LV2_URID_Unmap unmap{};
    LV2_Feature mapFeature{};
    LV2_Feature unmapFeature{};
    const LV2_Feature *features[3]{};
    LV2_URID atomSequence = 0;
    LV2_URID atomChunk = 0;
};

namespace {

// A control input as the plug-in's data describes it: bounds and default
// are NaN where it gives none, and scale with the rate when rate-relative.
struct RawControl {
    int port = 0;
    QString name;
    float minimum = NAN, maximum = NAN, defaultValue = NAN;
    bool toggled = false, integer = false, logarithmic = false, sampleRateRelative = false;

    // A missing minimum becomes 0 and a missing maximum becomes max(1, low + 1): a minimum of 5
    // alone gives 5..6, and -3 alone gives -3..1. Only bounds the data lacks are widened to take
    // the default; given bounds never move, and clampControlValue keeps the default inside them.
    PluginControl at(int rate) const
    {
        PluginControl c;
        c.port = port;
        c.name = name;
        c.toggled = toggled;
        c.integer = integer && !toggled;
        c.sampleRateRelative = sampleRateRelative;
        const float scale = sampleRateRelative ? float(rate) : 1.0f;
        float low = std::isnan(minimum) ? 0.0f : minimum * scale;
        float high = std::isnan(maximum) ? std::max(1.0f, low + 1.0f) : maximum * scale;
        if (toggled) {
            low = 0.0f;
            high = 1.0f;
        }
        if (high < low)
            std::swap(low, high);
        // A missing default takes the low end. A given default scales like the bounds: a
        // rate-relative 0.25 at 48000 gives 12000.
        float value = std::isnan(defaultValue) ? low : defaultValue * scale;
        if (std::isnan(minimum))
            low = std::min(low, value);
        if (std::isnan(maximum))
            high = std::max(high, value);
        c.minimum = low;
        c.maximum = high;
        // A toggle is never logarithmic, and a range reaching 0 or below cannot be shown on a log
        // scale.
        c.logarithmic = logarithmic && !toggled && low > 0.0f;
        c.defaultValue = clampControlValue(c, value);
        return c;
    }
};

} // namespace

struct Lv2Plugin {
    std::shared_ptr<Lv2World> world;
    const LilvPlugin *plugin = nullptr;
    Lv2PluginInfo info;
    std::vector<PortKind> ports;
    std::vector<uint32_t> atomBytes; // per port; buffer size of atom ports
    std::vector<RawControl> controls;

    // Rebuilt for each rate: describe uses 44100 for the plug-in list, and
    // Lv2Effect::describeControls uses the running rate.
    std::vector<PluginControl> controlsAt(int rate) const
    {
        std::vector<PluginControl> list;
        list.reserve(controls.size());
        for (const RawControl &raw : controls)
            list.push_back(raw.at(rate));
        return list;
    }
};

namespace {

bool supportsRequiredFeatures(const LilvPlugin *plugin)
{
    LilvNodes *required = lilv_plugin_get_required_features(plugin);
    bool ok = true;
    LILV_FOREACH (nodes, i, required) {
        const char *uri = lilv_node_as_uri(lilv_nodes_get(required, i));
        // A single required feature missing from kSupportedFeatures, or one without a URI, makes
        // the answer false.
        ok = ok && uri
             && std::any_of(std::begin(kSupportedFeatures), std::end(kSupportedFeatures),
                            [uri](const char *supported) { return std::strcmp(uri, supported) == 0; });
    }
    lilv_nodes_free(required);
    return ok;
}

// Whether the plug-in's binary loads and knows the plug-in. Checked without
// making an instance: some plug-ins crash when freed without being activated.
bool binaryProvides(const LilvPlugin *plugin)
{
    // The library file comes from the plug-in's library URI; a URI that does not parse to a local
    // path counts as not provided.
    char *path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    if (!path)
        return false;
    std::shared_ptr<PluginLibrary> library = PluginLibrary::open(QFile::decodeName(path));
    lilv_free(path);
    if (!library)
        return false;
    // A library with this entry is accepted without looking at its plug-in list.
    if (library->symbol("lv2_lib_descriptor"))
        return true; // lists its plug-ins only once instantiated with features
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(library->symbol("lv2_descriptor"));
    if (!entry)
        return false;
    const char *uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    // Descriptors are read by index until one is null or the cap is reached; only an exact URI
    // match counts.
    for (uint32_t i = 0; i < kMaxDescriptors; ++i) {
        const LV2_Descriptor *descriptor = entry(i);
        if (!descriptor)
            break;
        if (descriptor->URI && std::strcmp(descriptor->URI, uri) == 0)
            return true;
    }
    return false;
}

// Null when the host cannot run the plug-in.
std::shared_ptr<const Lv2Plugin> describe(const std::shared_ptr<Lv2World> &world, const LilvPlugin *plugin)
{
    Lv2World &w = *world;
    // The checks on the plug-in's data run first, and its binary is opened only at the end, once
    // every port has passed.
    if (!lilv_plugin_verify(plugin) || !supportsRequiredFeatures(plugin))
        return nullptr;

    auto result = std::make_shared<Lv2Plugin>();
    result->world = world;
    result->plugin = plugin;
    result->info.uri = QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
    result->info.name = takeString(lilv_plugin_get_name(plugin));
    if (result->info.name.isEmpty())
        result->info.name = result->info.uri;
    // The bundle path stays empty when the bundle URI does not parse to a local file.
    if (char *bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr)) {
        result->info.bundlePath = QDir::cleanPath(QFile::decodeName(bundle));
        lilv_free(bundle);
    }

    const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
    std::vector<float> minimum(portCount), maximum(portCount), defaults(portCount);
    // lilv writes NaN where the data gives no minimum, maximum or default, which RawControl treats
    // as missing.
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    result->ports.resize(portCount);
    result->atomBytes.assign(portCount, 0);
    int audioIn = 0, audioOut = 0;
    for (uint32_t p = 0; p < portCount; ++p) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, p);
        const bool input = lilv_port_is_a(plugin, port, w.inputPort);
        const bool output = lilv_port_is_a(plugin, port, w.outputPort);
        const bool optional = lilv_port_has_property(plugin, port, w.connectionOptional);
        PortKind kind;
        // A port marked both input and output, or neither, or of a class the host does not handle,
        // becomes Unconnected.
        if (input == output)
            kind = PortKind::Unconnected;
        else if (lilv_port_is_a(plugin, port, w.audioPort))
            kind = input ? PortKind::AudioIn : PortKind::AudioOut;
        else if (lilv_port_is_a(plugin, port, w.controlPort))
            kind = input ? PortKind::ControlIn : PortKind::ControlOut;
        else if (lilv_port_is_a(plugin, port, w.cvPort))
            kind = input ? PortKind::CvIn : PortKind::CvOut;
        else if (lilv_port_is_a(plugin, port, w.atomPort))
            kind = input ? PortKind::AtomIn : PortKind::AtomOut;
        else
            kind = PortKind::Unconnected;
        // Only ports marked connectionOptional may stay unconnected; any other such port rejects
        // the whole plug-in.
        if (kind == PortKind::Unconnected && !optional)
            return nullptr;
        result->ports[p] = kind;

        if (kind == PortKind::AudioIn)
            ++audioIn;
        else if (kind == PortKind::AudioOut)
            ++audioOut;
        else if (kind == PortKind::AtomIn || kind == PortKind::AtomOut) {
            uint32_t bytes = kAtomBufferBytes;
            if (LilvNode *size = lilv_port_get(plugin, port, w.minimumSize)) {
                if (lilv_node_is_int(size) && lilv_node_as_int(size) > 0)
                    bytes = std::max(bytes, uint32_t(lilv_node_as_int(size)));
                lilv_node_free(size);
            }
            result->atomBytes[p] = bytes;
        } else if (kind == PortKind::ControlIn) {
            RawControl raw;
            raw.port = int(p);
            raw.name = takeString(lilv_port_get_name(plugin, port));
            if (raw.name.isEmpty())
                raw.name = QString::fromUtf8(lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
            raw.minimum = minimum[p];
            raw.maximum = maximum[p];
            raw.defaultValue = defaults[p];
            raw.toggled = lilv_port_has_property(plugin, port, w.toggled);
            raw.integer = lilv_port_has_property(plugin, port, w.integer);
            raw.logarithmic = lilv_port_has_property(plugin, port, w.logarithmic);
            raw.sampleRateRelative = lilv_port_has_property(plugin, port, w.sampleRate);
            result->controls.push_back(raw);
        }
    }
    // Accepted layouts are one audio input with one output, or two of each; CV and atom ports do
    // not count.
    if (audioIn != audioOut || (audioIn != 1 && audioIn != 2))
        return nullptr;
    result->info.audioChannels = audioIn;
    // An effect rescales these controls to its real rate through describeControls.
    result->info.controls = result->controlsAt(kDescribeRate);

    if (!binaryProvides(plugin))
        return nullptr;
    return result;
}

} // namespace

Lv2Host::Lv2Host()
    : m_world(std::make_shared<Lv2World>())
{
}

Lv2Host::~Lv2Host() = default;

void Lv2Host::loadFolder(const QString &folder)
{
    LilvWorld *world = m_world->world;
    // Plug-ins new to the world after a bundle loads are that bundle's.
    QSet<QString> known;
    const LilvPlugins *loaded = lilv_world_get_all_plugins(world);
    LILV_FOREACH (plugins, i, loaded)
        known.insert(QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(loaded, i)))));

    // Folders without manifest.ttl are skipped before lilv sees them.
    for (const QString &bundle : pluginBundleFolders(folder)) {
        if (!QFile::exists(bundle + QLatin1String("/manifest.ttl")))
            continue;
        // lilv wants the bundle as a folder URI, with the closing slash.
        LilvNode *uri = lilv_new_file_uri(world, nullptr, QFile::encodeName(bundle + u'/').constData());
        if (!uri)
            continue;
        lilv_world_load_bundle(world, uri);
        lilv_node_free(uri);

        const LilvPlugins *all = lilv_world_get_all_plugins(world);
        LILV_FOREACH (plugins, i, all) {
            const LilvPlugin *plugin = lilv_plugins_get(all, i);
            const QString pluginUri = QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
            // Each URI is marked known before describe runs, so a refused plug-in is not tried
            // again for a later bundle or a later call.
            if (known.contains(pluginUri))
                continue;
            known.insert(pluginUri);
            // This adds to the plug-ins found by earlier calls; nothing is cleared.
            if (std::shared_ptr<const Lv2Plugin> described = describe(m_world, plugin))
                m_plugins.push_back(std::move(described));
        }
    }
}

const Lv2PluginInfo &Lv2Host::plugin(int index) const
{
    return m_plugins[index]->info;
}

QStringList Lv2Host::names() const
{
    QStringList names;
    for (const auto &plugin : m_plugins)
        names << plugin->info.name;
    return names;
}

std::unique_ptr<Lv2Effect> Lv2Host::createEffect(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // The effect shares the described plug-in, and through it the world, so both stay alive while
    // the effect does.
    return std::make_unique<Lv2Effect>(m_plugins[index]);
}

// Buffers that the instances' ports point at, sized by createInstances. Slots are laid out by
// instance and then by port: slot = i * portCount + p.
struct Lv2Effect::Running {
    std::vector<LilvInstance *> instances;
    std::vector<float> controlOutputs; // one per port and instance, unused slots included
    std::vector<float> cv;             // kBlockFrames per port and instance
    std::vector<std::vector<uint64_t>> atoms; // per port and instance; 64-bit aligned
    struct AtomPort {
        LV2_Atom *atom;
        uint32_t bytes;
        bool output;
    };
    std::vector<AtomPort> atomPorts;
};

Lv2Effect::Lv2Effect(std::shared_ptr<const Lv2Plugin> plugin)
    : PluginEffect(plugin->info.name, plugin->info.audioChannels, plugin->info.controls)
    , m_plugin(std::move(plugin))
    , m_running(std::make_unique<Running>())
{
}

Lv2Effect::~Lv2Effect()
{
    releaseInstances();
}

const Lv2PluginInfo &Lv2Effect::info() const
{
    return m_plugin->info;
}

std::vector<PluginControl> Lv2Effect::describeControls(int sampleRate) const
{
    return m_plugin->controlsAt(sampleRate);
}

bool Lv2Effect::createInstances(int count, int sampleRate)
{
    const Lv2Plugin &plugin = *m_plugin;
    Running &r = *m_running;
    const size_t portCount = plugin.ports.size();
    // Two mono instances of a five-port plug-in use slots 0..9. Instance 1's port 3 is slot 8, and
    // its CV buffer starts 8 * kBlockFrames floats in.
    r.controlOutputs.assign(count * portCount, 0.0f);
    r.cv.assign(count * portCount * size_t(kBlockFrames), 0.0f);
    // Atom buffers from an earlier call are replaced, and atomPorts, which points into them, is
    // cleared to match.
    r.atoms.assign(count * portCount, {});
    r.atomPorts.clear();

    for (int i = 0; i < count; ++i) {
        LilvInstance *instance = lilv_plugin_instantiate(plugin.plugin, sampleRate, plugin.world->features);
        // On failure, destroyInstances deactivates and frees the instances made so far, all of
        // them already activated.
        if (!instance) {
            destroyInstances();
            return false;
        }
        r.instances.push_back(instance);
        int audioInIndex = 0, audioOutIndex = 0, controlIndex = 0;
        for (size_t p = 0; p < portCount; ++p) {
            const size_t slot = i * portCount + p;
            void *where = nullptr;
            switch (plugin.ports[p]) {
            case PortKind::AudioIn:
                where = audioIn(pluginChannels() == 1 ? i : audioInIndex++);
                break;
            case PortKind::AudioOut:
                where = audioOut(pluginChannels() == 1 ? i : audioOutIndex++);
                break;
            case PortKind::ControlIn:
                where = controlValues(i) + controlIndex++;
                break;
            case PortKind::ControlOut:
                where = &r.controlOutputs[slot];
                break;
            case PortKind::CvIn:
            case PortKind::CvOut:
                where = r.cv.data() + slot * kBlockFrames;
                break;
            case PortKind::AtomIn:
            case PortKind::AtomOut: {
                const uint32_t bytes = plugin.atomBytes[p];
                // Atom memory is held as 64-bit words so it is 8-byte aligned: 8192 bytes take
                // 1024 words, and 8193 bytes would round up to 1025.
                r.atoms[slot].assign((bytes + 7) / 8, 0);
                auto *atom = reinterpret_cast<LV2_Atom *>(r.atoms[slot].data());
                r.atomPorts.push_back({atom, bytes, plugin.ports[p] == PortKind::AtomOut});
                where = atom;
                break;
            }
            case PortKind::Unconnected:
                break;
            }
            // Unconnected ports get a null pointer, which only connectionOptional ports reach here
            // with.
            lilv_instance_connect_port(instance, uint32_t(p), where);
        }
        // Each instance is activated right after its ports are connected, so every listed instance
        // is active when destroyInstances runs.
        lilv_instance_activate(instance);
    }
    return true;
}

void Lv2Effect::destroyInstances()
{
    for (LilvInstance *instance : m_running->instances) {
        // Every listed instance was activated, so each one is deactivated before it is freed.
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    m_running->instances.clear();
    m_running->atomPorts.clear();
}

void Lv2Effect::runInstances(int frames)
{
    Running &r = *m_running;
    const LV2_URID sequence = m_plugin->world->atomSequence;
    const LV2_URID chunk = m_plugin->world->atomChunk;
    // Inputs get an empty sequence; outputs announce the room they have.
    for (const Running::AtomPort &port : r.atomPorts) {
        // This runs before every run because the plug-in may overwrite these headers; an output
        // atom ends up describing what the plug-in wrote.
        if (port.output) {
            port.atom->type = chunk;
            // The room is the buffer less the 8-byte atom header: 8184 bytes for an 8192-byte
            // buffer.
            port.atom->size = port.bytes - uint32_t(sizeof(LV2_Atom));
        } else {
            auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(port.atom);
            seq->atom.type = sequence;
            // An empty sequence: its size covers only the body's unit and pad fields, with no
            // events after them.
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            // Unit 0 means event times are given in audio frames.
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
    }
    // Each instance processes frames of its own connected buffers; mono instances each handle one
    // channel.
    for (LilvInstance *instance : r.instances)
        lilv_instance_run(instance, uint32_t(frames));
}

} // namespace tavlo
