#pragma once

#include "PluginEffect.h"
#include "PluginLibrary.h"

#include <QString>
#include <QStringList>

#include <ladspa.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavlo {

// What a LADSPA descriptor says about itself.
struct LadspaPluginInfo {
    QString path; // the library file
    unsigned long uniqueId = 0;
    QString label;
    QString name;
    QString maker;
    QString copyright;
    int audioChannels = 0;                // 1 or 2, see PluginEffect::pluginChannels()
    std::vector<PluginControl> controls;  // control inputs, described at 44100 Hz
};

// The control a port's range hints describe at `sampleRate`. Missing bounds
// become 0 and 1 (widened to hold the default); a port without a default
// starts at 0, or at the nearer bound when 0 lies outside the range.
PluginControl ladspaControl(int port, const char *name, const LADSPA_PortRangeHint &hint, int sampleRate);

// Nothing when the descriptor is malformed or its audio ports are not one in
// and one out, or two in and two out.
std::optional<LadspaPluginInfo> describeLadspaPlugin(const LADSPA_Descriptor &descriptor, int sampleRate = 44100);

// One LADSPA plug-in in the effect chain. A mono plug-in runs as one instance
// per channel, a stereo one as a single instance. run_adding is never used, so
// plug-ins without it are fine; activate and deactivate are called when the
// plug-in has them. Keeps its library loaded for as long as it lives.
class LadspaEffect : public PluginEffect {
public:
    LadspaEffect(std::shared_ptr<PluginLibrary> library, const LADSPA_Descriptor *descriptor, LadspaPluginInfo info);
    ~LadspaEffect() override;

    const LadspaPluginInfo &info() const { return m_info; }

protected:
    std::vector<PluginControl> describeControls(int sampleRate) const override;
    bool createInstances(int count, int sampleRate) override;
    void destroyInstances() override;
    void runInstances(int frames) override;

private:
    std::shared_ptr<PluginLibrary> m_library;
    const LADSPA_Descriptor *m_descriptor;
    LadspaPluginInfo m_info;
    std::vector<LADSPA_Handle> m_handles;
    std::vector<LADSPA_Data> m_controlOutputs; // what the plug-ins report; read by nobody yet
};

// The Winamp DSP plug-ins: LADSPA libraries in one folder.
class LadspaHost {
public:
    // Replaces what an earlier call loaded. A relative `folder` lies inside the
    // program folder. Each `*.so`, in file name order, gives at most one
    // plug-in: its first descriptor with a mono or stereo audio layout (a
    // Winamp DSP file is one effect, and running every effect of a
    // multi-plug-in library in series would be nobody's wish). Files that do
    // not load, lack `ladspa_descriptor` or have no usable descriptor give
    // nothing.
    void loadFolder(const QString &folder);

    int count() const { return int(m_entries.size()); }
    const LadspaPluginInfo &plugin(int index) const { return m_entries[index].info; }
    // Plug-in names in load order.
    QStringList names() const;
    // A fresh effect of plug-in `index`, with its defaults; null for a bad index.
    std::unique_ptr<LadspaEffect> createEffect(int index) const;

private:
    struct Entry {
        std::shared_ptr<PluginLibrary> library;
        const LADSPA_Descriptor *descriptor;
        LadspaPluginInfo info;
    };
    std::vector<Entry> m_entries;
};

} // namespace tavlo
