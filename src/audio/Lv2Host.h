#pragma once

#include "PluginEffect.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tavlo {

struct Lv2PluginInfo {
    QString uri;
    QString name;
    QString bundlePath;
    int audioChannels = 0;               // 1 or 2, see PluginEffect::pluginChannels()
    std::vector<PluginControl> controls; // control inputs, described at 44100 Hz
};

// What a host knows about one loaded plug-in; shared with the effects made
// from it, which keep the host's world alive.
struct Lv2Plugin;
// A lilv world with the features the host offers; defined with the host.
struct Lv2World;

// One LV2 plug-in in the effect chain. Every port is connected: audio to the
// stereo road (a mono plug-in runs as one instance per channel), control
// inputs to the values set through setControl(), control and CV outputs to
// scratch memory, CV inputs to silence and atom ports to empty sequences.
// prepare() instantiates through lilv, whose world is not thread-safe: call
// it on the thread that uses the host.
class Lv2Effect : public PluginEffect {
public:
    explicit Lv2Effect(std::shared_ptr<const Lv2Plugin> plugin);
    ~Lv2Effect() override;

    const Lv2PluginInfo &info() const;

protected:
    std::vector<PluginControl> describeControls(int sampleRate) const override;
    bool createInstances(int count, int sampleRate) override;
    void destroyInstances() override;
    void runInstances(int frames) override;

private:
    struct Running;
    std::shared_ptr<const Lv2Plugin> m_plugin;
    std::unique_ptr<Running> m_running;
};

// The VSTeffects folder: LV2 bundles, each a sub-folder with a manifest.ttl.
// Each host has its own lilv world, holding only the bundles it loaded. The
// host offers urid:map and urid:unmap; a plug-in requiring any other feature,
// having a port of another kind or an audio layout other than mono or stereo,
// or whose binary does not load or lacks it, is left out. A plug-in that
// still fails to instantiate at prepare() passes samples through. Plug-ins'
// own editors are not embedded: PluginParameterWindow edits their controls
// instead.
// Used from one thread (the control thread).
class Lv2Host {
public:
    Lv2Host();
    ~Lv2Host();

    Lv2Host(const Lv2Host &) = delete;
    Lv2Host &operator=(const Lv2Host &) = delete;

    // Loads every bundle in `folder` (relative: inside the program folder) in
    // folder name order and adds their usable plug-ins, each bundle's in URI
    // order. A plug-in already loaded from an earlier bundle is not added again.
    void loadFolder(const QString &folder);

    int count() const { return int(m_plugins.size()); }
    const Lv2PluginInfo &plugin(int index) const;
    QStringList names() const;
    // A fresh effect of plug-in `index`, with its defaults; null for a bad index.
    std::unique_ptr<Lv2Effect> createEffect(int index) const;

private:
    std::shared_ptr<Lv2World> m_world;
    std::vector<std::shared_ptr<const Lv2Plugin>> m_plugins;
};

} // namespace tavlo
