#pragma once

#include "AudioStream.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace tavlo {

class Equalizer;
class EqualizerSettings;
class GeneralPlugins;
class LadspaEffect;
class LadspaHost;
class Lv2Effect;
class Lv2Host;
class Options;
class PluginEffect;

// The effects of the audio engine and where they come from: LV2 effects in
// the program folder's "VSTeffects", LADSPA plug-ins in "WinAmp/DSP", general
// plug-ins in "WinAmp/General", and the equalizer. Each effect is one object
// for the whole run, so its settings and its editor window carry over from
// one stream to the next (a stream is always released before the next one
// prepares them). Plug-ins load only from the program folder.
class PluginRack : public QObject {
    Q_OBJECT
public:
    PluginRack(Options &options, EqualizerSettings &equalizer, const QString &programFolder,
               QObject *parent = nullptr);
    ~PluginRack() override;

    // Loads the DSP and general plug-ins (once per run) and lists the effects.
    void load(void *mainWindowId = nullptr);
    void unload();

    QStringList effectNames() const;
    QStringList dspNames() const;
    QStringList generalNames() const;

    bool effectsEnabled() const { return m_effectsOn; }
    void setEffectsEnabled(bool on);
    bool dspEnabled() const;
    void setDspEnabled(bool on);

    // The chain a new stream gets: effects, equalizer, DSP plug-ins, as switched on.
    EffectChain chain() const;

    // The run's effect objects, for their settings windows.
    std::shared_ptr<PluginEffect> effect(int index) const;
    std::shared_ptr<PluginEffect> dsp(int index) const;
    const std::shared_ptr<Equalizer> &equalizer() const { return m_equalizer; }
    void configureGeneral(int index);

signals:
    // The chain of the playing stream must be rebuilt.
    void chainChanged();

private:
    Options &m_options;
    EqualizerSettings &m_equalizerSettings;
    QString m_programFolder;
    std::unique_ptr<Lv2Host> m_lv2;
    std::unique_ptr<LadspaHost> m_ladspa;
    std::unique_ptr<GeneralPlugins> m_general;
    std::shared_ptr<Equalizer> m_equalizer;
    std::vector<std::shared_ptr<PluginEffect>> m_effects;
    std::vector<std::shared_ptr<PluginEffect>> m_dsps;
    QStringList m_dspNames;
    bool m_effectsOn = false;
};

} // namespace tavlo
