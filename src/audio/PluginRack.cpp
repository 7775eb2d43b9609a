/*
 * Owns the run's audio effects. load() has each host scan its folder under the program folder and
 * makes one effect object per LV2 or LADSPA plug-in. chain() then builds each new stream's chain
 * from those same shared objects and the equalizer, following the two on/off switches. The
 * equalizer follows EqualizerSettings through its signals. A change to either switch emits
 * chainChanged() so the playing stream's chain gets rebuilt.
 */
#include "PluginRack.h"

#include "Equalizer.h"
#include "EqualizerSettings.h"
#include "GeneralPlugins.h"
#include "LadspaHost.h"
#include "Lv2Host.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

PluginRack::PluginRack(Options &options, EqualizerSettings &equalizer, const QString &programFolder, QObject *parent)
    : QObject(parent), m_options(options), m_equalizerSettings(equalizer), m_programFolder(programFolder),
      m_equalizer(std::make_shared<Equalizer>())
{
    // The current settings are applied first, so the equalizer matches them before any change
    // signal arrives.
    m_equalizerSettings.applyTo(*m_equalizer);
    connect(&m_equalizerSettings, &EqualizerSettings::gainChanged, this,
            [this](int band, int gain) { m_equalizer->setGain(band, gain); });
    // Off, the equalizer passes samples through untouched (after a short fade).
    connect(&m_equalizerSettings, &EqualizerSettings::enabledChanged, this,
            [this](bool on) { m_equalizer->setEnabled(on); });
}

PluginRack::~PluginRack()
{
    unload();
}

void PluginRack::load(void *mainWindowId)
{
    // Each host is made only once. A later load() skips it, so the effect objects, and the
    // settings held in them, stay the same for the whole run.
    if (!m_ladspa) {
        m_ladspa = std::make_unique<LadspaHost>();
        m_ladspa->loadFolder(m_programFolder + QLatin1String("/WinAmp/DSP"));
        for (int i = 0; i < m_ladspa->count(); ++i)
            m_dsps.push_back(m_ladspa->createEffect(i));
        // The DSP names are copied at load time, so dspNames() stays empty until load() has run.
        m_dspNames = m_ladspa->names();
    }
    if (!m_lv2) {
        m_lv2 = std::make_unique<Lv2Host>();
        m_lv2->loadFolder(m_programFolder + QLatin1String("/VSTeffects"));
        for (int i = 0; i < m_lv2->count(); ++i)
            m_effects.push_back(m_lv2->createEffect(i));
    }
    if (!m_general) {
        m_general = std::make_unique<GeneralPlugins>();
        m_general->loadFolder(m_programFolder + QLatin1String("/WinAmp/General"), mainWindowId);
    }
}

void PluginRack::unload()
{
    // Only the general plug-ins are shut down. The hosts and the effect objects stay until the
    // rack itself is destroyed.
    if (m_general)
        m_general->shutdown();
}

QStringList PluginRack::effectNames() const
{
    return m_lv2 ? m_lv2->names() : QStringList();
}

QStringList PluginRack::dspNames() const
{
    return m_dspNames;
}

QStringList PluginRack::generalNames() const
{
    return m_general ? m_general->entries() : QStringList();
}

void PluginRack::setEffectsEnabled(bool on)
{
    // No signal is emitted when the value does not change, so the stream's chain is not rebuilt
    // for nothing.
    if (on == m_effectsOn)
        return;
    m_effectsOn = on;
    emit chainChanged();
}

bool PluginRack::dspEnabled() const
{
    // The DSP switch lives in Options and is stored with them. The effects switch is only the
    // member m_effectsOn.
    return m_options.flag(opt::Audio_DSP);
}

void PluginRack::setDspEnabled(bool on)
{
    if (on == dspEnabled())
        return;
    m_options.setFlag(opt::Audio_DSP, on);
    emit chainChanged();
}

EffectChain PluginRack::chain() const
{
    // The chain copies shared pointers, so every stream shares the rack's effect objects. The
    // equalizer is always in the chain; when switched off it passes samples through.
    EffectChain chain;
    if (m_effectsOn)
        chain.before.assign(m_effects.begin(), m_effects.end());
    chain.equalizer = m_equalizer;
    if (dspEnabled())
        chain.after.assign(m_dsps.begin(), m_dsps.end());
    return chain;
}

std::shared_ptr<PluginEffect> PluginRack::effect(int index) const
{
    // An index out of range, or any index before load(), gives null.
    return index >= 0 && index < int(m_effects.size()) ? m_effects[size_t(index)] : nullptr;
}

std::shared_ptr<PluginEffect> PluginRack::dsp(int index) const
{
    return index >= 0 && index < int(m_dsps.size()) ? m_dsps[size_t(index)] : nullptr;
}

void PluginRack::configureGeneral(int index)
{
    // Does nothing before load() has created the general plug-ins.
    if (m_general)
        m_general->config(index);
}

} // namespace tavlo
