#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QMenu;

#include <map>
#include <memory>
#include <vector>

namespace tavlo {

class EqualizerSettings;
class EqualizerWindow;
class ErrorWindow;
class FreeVideoWindow;
class FullscreenWindow;
class ImageAdjustmentWindow;
class ScanProgressWindow;
class ScreenSaverInhibitor;
class SizeCalculator;
class SeekBarPreview;
class SubtitleTrack;
class SubtitleWindow;
class VideoPanel;
class FileAdder;
class Player;
class PluginParameterWindow;
class PluginRack;
class SettingsWindow;
class HandOverReceiver;
class MainWindow;
class Options;
class PlaylistSet;
class PlaylistStore;
class PlaybackClock;
class Sequencer;
class SleepTimer;
class StatusLineScroller;
class InfoBarWindow;
class CompactWindow;
class TrayIcon;
class SleepTimerWindow;
class PowerActions;
class PlayQueue;
class QueueWindow;
class PlaylistEditorWindow;
class SingleInstance;
class Transport;
class VolumePopup;
class JumpWindow;
class AddSilenceWindow;
class RepeatABWindow;
class LauncherEntry;
class EntryEditorWindow;
class PlaylistWindow;
class TerminationSignals;

// The one object that creates and owns every subsystem and window of the
// running player, and runs its start-up and exit in order.
class Application : public QObject {
    Q_OBJECT
public:
    Application(SingleInstance &instance, QStringList arguments, QObject *parent = nullptr);
    ~Application() override;

    // Creates the windows, restores the playlists, shows the main window,
    // hands the command line to itself and starts serving later starts.
    void start();
    // Saves the playlists, the window's keys and every option. False when a
    // save failed (the user has been told).
    bool shutdown();

    Options &options() { return *m_options; }
    PlaylistSet &playlists() { return *m_playlists; }
    MainWindow &mainWindow() { return *m_mainWindow; }
    HandOverReceiver &receiver() { return *m_receiver; }
    Player &player() { return *m_player; }
    PluginRack &plugins() { return *m_plugins; }
    EqualizerWindow &equalizerWindow() { return *m_equalizerWindow; }
    SettingsWindow &settingsWindow() { return *m_settingsWindow; }

    // Plays `row` of the displayed playlist; false when it could not start.
    bool playRow(int row);
    // Plays an entry of any playlist and marks it playing.
    bool playEntry(int playlist, int entry);
    PlaybackClock &clock() { return *m_clock; }
    Sequencer &sequencer() { return *m_sequencer; }
    Transport &transport() { return *m_transport; }
    SleepTimer &sleepTimer() { return *m_sleepTimer; }
    TrayIcon &tray() { return *m_tray; }
    InfoBarWindow &infoBar() { return *m_infoBar; }

private:
    void createSettingsWindow();
    void bindTransport();
    void bindPlaybackExtras();
    void bindAnnouncements();
    void bindPlaylistServices();
    void bindControls();
    void bindListJumps();
    void bindFolderPane();
    void bindPlaylistWindows();
    // "Remember the play position": plays and seeks to what played at the
    // last exit; then "Start playing current playlist on startup".
    void resumeLastPosition();
    // The other half, at exit: the file and position while something plays.
    void rememberPosition();
    void rescanSelectedTags();
    void showEffectEditors();
    void closeEffectEditors();
    void configureDsp(int index);
    void bindVideo();
    void bindVideoWindows();
    // The panel the video shows in now: fullscreen, the free window, or the main window's.
    VideoPanel *currentPanel() const;
    void moveVideoTo(VideoPanel *panel);
    void enterFullscreen();
    void leaveFullscreen();
    void fitVideo(VideoPanel *panel = nullptr);
    void bindSubtitles();
    void takeSnapshot();
    void fillFiltersMenu();
    void addAudioTracks(QMenu *menu);
    void loadSubtitles(const QString &path);

    SingleInstance &m_instance;
    QStringList m_arguments;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<PlaylistSet> m_playlists;
    std::unique_ptr<PlaylistStore> m_store;
    std::unique_ptr<FileAdder> m_adder;
    std::unique_ptr<HandOverReceiver> m_receiver;
    std::unique_ptr<EqualizerSettings> m_equalizer;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<Sequencer> m_sequencer;
    std::unique_ptr<PlaybackClock> m_clock;
    std::unique_ptr<PlayQueue> m_queue;
    std::unique_ptr<SleepTimer> m_sleepTimer;
    std::unique_ptr<PowerActions> m_power;
    std::unique_ptr<PluginRack> m_plugins;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<EqualizerWindow> m_equalizerWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
    std::unique_ptr<ErrorWindow> m_errorWindow;
    std::unique_ptr<FullscreenWindow> m_fullscreen;
    std::unique_ptr<FreeVideoWindow> m_freeWindow;
    std::unique_ptr<ScreenSaverInhibitor> m_fullscreenInhibitor;
    std::unique_ptr<ScreenSaverInhibitor> m_mainInhibitor;
    int m_zoomMargin = 0, m_zoomX = 0, m_zoomY = 0;
    std::unique_ptr<SeekBarPreview> m_seekPreview;
    std::unique_ptr<ScanProgressWindow> m_scanProgress;
    std::unique_ptr<SleepTimerWindow> m_sleepWindow;
    std::unique_ptr<QueueWindow> m_queueWindow;
    std::unique_ptr<PlaylistEditorWindow> m_playlistEditor;
    std::unique_ptr<StatusLineScroller> m_statusScroller;
    std::unique_ptr<InfoBarWindow> m_infoBar;
    std::unique_ptr<CompactWindow> m_compact;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<SizeCalculator> m_sizes;
    std::unique_ptr<SubtitleWindow> m_subtitleWindow;
    std::unique_ptr<ImageAdjustmentWindow> m_imageAdjustment;
    std::unique_ptr<SubtitleTrack> m_subtitles;
    // Editors of the effects of the playing stream, and of the DSP plug-ins.
    std::vector<std::unique_ptr<PluginParameterWindow>> m_effectEditors;
    std::map<int, std::unique_ptr<PluginParameterWindow>> m_dspEditors;
    std::unique_ptr<TerminationSignals> m_signals;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<VolumePopup> m_volumePopup;
    std::unique_ptr<JumpWindow> m_jumpWindow;
    std::unique_ptr<AddSilenceWindow> m_silenceWindow;
    std::unique_ptr<RepeatABWindow> m_repeatWindow;
    std::unique_ptr<LauncherEntry> m_launcher;
    std::unique_ptr<EntryEditorWindow> m_entryEditor;
    std::unique_ptr<PlaylistWindow> m_playlistWindow;
    bool m_positionRemembered = false;
};

} // namespace tavlo
