/*
 * Builds the audio side of the main window. Construction may switch on the audio engine, then
 * loads the plug-ins against the main window's native handle, then creates the equalizer and
 * settings windows and binds three run-only settings to the services that own them. The Equalizer
 * and Settings commands show and raise those windows. Player start and stop show or hide one
 * parameter editor per effect, and DSP editors are made per index on first request and kept for
 * reuse. aboutToSave has to run before the options are written, so the equalizer is hidden first.
 */
#include "AudioModule.h"

#include "MainWindow.h"
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "playback/Player.h"
#include "audio/PluginEffect.h"
#include "audio/PluginRack.h"
#include "audio/ui/EqualizerWindow.h"
#include "audio/ui/PluginParameterWindow.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "app/Transport.h"
#include "playlists/PlaylistSet.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"

namespace tavlo {

AudioModule::AudioModule(Services &services, MainWindow &window) : FeatureModule(services, window)
{
    m_equalizerWindow = std::make_unique<EqualizerWindow>(services.equalizer(), &window);
    // The window is parented to the main window but given Qt::Window, so it opens as its own
    // top-level window rather than inside the main window.
    m_equalizerWindow->setWindowFlag(Qt::Window);

    // The settings window's creation brings up the audio side: the audio
    // engine and the plug-ins (the volume comes with the controls).
    Player &player = services.player();
    // The engine is switched on, and the plug-ins loaded, before the settings window is built,
    // because the settings window is handed the player and the plug-in rack.
    if (services.options().flag(opt::Audio_UseBASS))
        player.setAudioEngineEnabled(true);
    // winId() makes Qt create a native handle for the main window if it has none yet, so the
    // plug-ins get a real window handle.
    services.plugins().load(reinterpret_cast<void *>(window.winId()));
    m_settingsWindow = std::make_unique<SettingsWindow>(services.options(), player, services.plugins(), &window);
    // Run-only settings whose owners are services.
    SettingsBinder &binder = m_settingsWindow->binder();
    // Each lambda holds services by reference, so the Services object has to outlive the settings
    // window's binder.
    binder.setApply(runonly::AddToStart,
                    [&services](const QVariant &on) { services.playlists().setAddToStart(on.toBool()); });
    binder.setApply(runonly::RewindAfterPause,
                    [&services](const QVariant &seconds) { services.transport().setRewindAfterPause(seconds.toInt()); });
    binder.setApply(runonly::ResumeAfterStop,
                    [&services](const QVariant &on) { services.player().setResumeAfterStop(on.toBool()); });
    connect(m_settingsWindow.get(), &SettingsWindow::configureDspRequested, this, &AudioModule::configureDsp);
    // Using the main window as the context object drops this connection when the main window is
    // destroyed.
    connect(m_settingsWindow.get(), &SettingsWindow::emulateWinampChanged, &window, [&window](bool on) {
        window.setWindowTitle(on ? QStringLiteral("Winamp v1.x") : QStringLiteral("Tavlo Media Player"));
    });

    handle(Command::Equalizer, [this] {
        m_equalizerWindow->show();
        m_equalizerWindow->raise();
    });
    handle(Command::Settings, [this, &window] {
        // Worked example: a main-window centre of (500,400) and a settings rect centre of
        // (200,150) move the window to (300,250). A window that is already visible keeps its
        // place.
        if (!m_settingsWindow->isVisible()) // centred on the main window, where the user looks
            m_settingsWindow->move(window.frameGeometry().center() - m_settingsWindow->rect().center());
        m_settingsWindow->show();
        m_settingsWindow->raise();
    });
    connect(&player, &Player::started, this, [this] {
        // The effects switch is read again at every start, so turning effects off stops new
        // editors from appearing without closing open ones.
        if (this->services().plugins().effectsEnabled())
            showEffectEditors();
    });
    connect(&player, &Player::stopped, this, &AudioModule::closeEffectEditors);
}

AudioModule::~AudioModule() = default;

void AudioModule::aboutToSave()
{
    if (m_equalizerWindow->isVisible())
        m_equalizerWindow->hide();
}

void AudioModule::configureDsp(int index)
{
    const std::shared_ptr<PluginEffect> effect = services().plugins().dsp(index);
    // An index the rack has no DSP for opens nothing.
    if (!effect)
        return;
    // operator[] adds an empty slot for a new index. The editor is then created once, parented to
    // the settings window, and reused by later requests.
    auto &editor = m_dspEditors[index];
    if (!editor)
        editor = std::make_unique<PluginParameterWindow>(*effect, m_settingsWindow.get());
    editor->setWindowFlag(Qt::Window);
    editor->show();
    editor->raise();
}

void AudioModule::showEffectEditors()
{
    // Each stream that starts with the effects on shows their editors, as many
    // as the slots allow.
    constexpr int kEditorSlots = 100;
    PluginRack &plugins = services().plugins();
    const int count = std::min(kEditorSlots, int(plugins.effectNames().size()));
    // The editors are rebuilt only when the effect count (capped at kEditorSlots) changes. With
    // the same count, the existing windows, already bound to effects 0..count-1, are shown again.
    if (int(m_effectEditors.size()) != count) {
        m_effectEditors.clear();
        for (int i = 0; i < count; ++i) {
            auto editor = std::make_unique<PluginParameterWindow>(*plugins.effect(i), &window());
            editor->setWindowFlag(Qt::Window);
            editor->setObjectName(QStringLiteral("VST%1").arg(i));
            m_effectEditors.push_back(std::move(editor));
        }
    }
    for (auto &editor : m_effectEditors)
        editor->show();
}

void AudioModule::closeEffectEditors()
{
    for (auto &editor : m_effectEditors)
        editor->hide();
}

} // namespace tavlo
