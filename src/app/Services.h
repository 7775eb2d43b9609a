#pragma once

#include "app/NowPlaying.h"
#include "app/PlaylistSelection.h"
#include "app/UserPrompts.h"

#include "playback/Player.h"

#include <QObject>

#include <memory>

namespace tavlo {

class CommandDispatcher;
class EqualizerSettings;
class FavoriteCommands;
class FileAdder;
class AudioCdCommands;
class DvdCommands;
class BluRayCommands;
class CoverCommands;
class FileOperations;
class FilteredFolders;
class FolderPaneCommands;
class HandOverReceiver;
class Options;
struct OptionsContext;
class PlaybackClock;
class PlaybackCommands;
class PlayedTime;
class Player;
class PlaylistAutosave;
class PlaylistCommands;
class PlaylistEditCommands;
class PlaylistSet;
class PlaylistStore;
class PlayQueue;
class PluginRack;
class PowerActions;
class Sequencer;
class SleepTimer;
class Transport;
class UrlCommands;

// Everything of the running player that needs no window, created and owned
// in one place and handed out: the options, the playlists, the player and
// what drives it, and the command dispatcher with the controllers that fill
// it. Windows come and go around it; with none at all, every command still
// works.
class Services : public QObject {
    Q_OBJECT
public:
    // Reads the options; the playlists are restored by restorePlaylists(),
    // in the background: each tab fills in as its file is read.
    explicit Services(const OptionsContext &context, QObject *parent = nullptr);
    ~Services() override;

    Options &options() { return *m_options; }
    PlaylistSet &playlists() { return *m_playlists; }
    PlaylistAutosave &autosave() { return *m_autosave; }
    FileAdder &adder() { return *m_adder; }
    HandOverReceiver &receiver() { return *m_receiver; }
    EqualizerSettings &equalizer() { return *m_equalizer; }
    Player &player() { return *m_player; }
    PluginRack &plugins() { return *m_plugins; }
    PlayQueue &queue() { return *m_queue; }
    Sequencer &sequencer() { return *m_sequencer; }
    PlaybackClock &clock() { return *m_clock; }
    PlayedTime &playedTime() { return *m_playedTime; }
    SleepTimer &sleepTimer() { return *m_sleepTimer; }
    PowerActions &power() { return *m_power; }
    Transport &transport() { return *m_transport; }
    CommandDispatcher &commands() { return *m_commands; }
    PlaybackCommands &playbackCommands() { return *m_playbackCommands; }
    PlaylistCommands &playlistCommands() { return *m_playlistCommands; }
    FileOperations &fileOperations() { return *m_fileOperations; }
    CoverCommands &coverCommands() { return *m_coverCommands; }
    FavoriteCommands &favoriteCommands() { return *m_favoriteCommands; }
    PlaylistEditCommands &playlistEditCommands() { return *m_playlistEditCommands; }
    FilteredFolders &filteredFolders() { return *m_filteredFolders; }
    FolderPaneCommands &folderPaneCommands() { return *m_folderPaneCommands; }
    AudioCdCommands &audioCd() { return *m_audioCd; }
    UrlCommands &urlCommands() { return *m_urlCommands; }
    DvdCommands &dvd() { return *m_dvd; }

    // The displayed playlist's selection and the user's voice: plain and
    // headless until a window offers its own (null puts them back).
    PlaylistSelection &selection() { return *m_selection; }
    void setSelection(PlaylistSelection *selection) { m_selection = selection ? selection : &m_plainSelection; }
    UserPrompts &prompts() { return *m_prompts; }
    void setPrompts(UserPrompts *prompts) { m_prompts = prompts ? prompts : &m_headlessPrompts; }

    void restorePlaylists();
    // Plays an entry of any playlist and marks it playing; false when it could not start.
    bool playEntry(int playlist, int entry);
    // Plays a file at once (the folder pane, a favorite, a bookmark); the
    // entry it interrupts may take up again where it was once the file ends.
    bool playFileNow(const QString &path);
    // What plays, to announce and log: the playing entry, or the queued item
    // that plays; nothing for a file that is neither.
    std::optional<NowPlayingTrack> playingTrack() const;

    // "Remember the play position": plays and seeks to what played at the
    // last exit; then "Start playing current playlist on startup".
    void resumeLastPosition();
    // Stops playback and saves the playlists and every option; false when a
    // save failed, with the reason in `error`.
    bool save(QString *error);

private:
    // What a play request is for; what starts is announced as that.
    struct ItemSource {
        enum Kind { File, Entry, Queued } kind = File;
        NowPlayingTrack queued;
    };
    bool request(const ItemSource &source, const QString &path, const Player::CueEntry *cue);
    // Tells the player what follows the playing item, when that is known, so
    // that it can be opened ahead and join it without a gap.
    void updateNext();

    void createSequencing();
    // "Process priority": at start and whenever it changes; a refusal is said once.
    void applyPriority();
    void bindPower();
    // The other half of resuming, at exit: the file and position while something plays.
    void rememberPosition();
    int displayedRowCount() const;

    // Declared first, gone last: everything below may reach these.
    PlainSelection m_plainSelection{[this] { return displayedRowCount(); }};
    HeadlessPrompts m_headlessPrompts;
    PlaylistSelection *m_selection = &m_plainSelection;
    UserPrompts *m_prompts = &m_headlessPrompts;
    std::unique_ptr<CommandDispatcher> m_commands;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<PlaylistSet> m_playlists;
    std::unique_ptr<PlaylistStore> m_store;
    std::unique_ptr<PlaylistAutosave> m_autosave;
    std::unique_ptr<FileAdder> m_adder;
    std::unique_ptr<HandOverReceiver> m_receiver;
    std::unique_ptr<EqualizerSettings> m_equalizer;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<PluginRack> m_plugins;
    std::unique_ptr<PlayQueue> m_queue;
    std::unique_ptr<Sequencer> m_sequencer;
    std::unique_ptr<PlaybackClock> m_clock;
    std::unique_ptr<PlayedTime> m_playedTime;
    std::unique_ptr<SleepTimer> m_sleepTimer;
    std::unique_ptr<PowerActions> m_power;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<PlaybackCommands> m_playbackCommands;
    std::unique_ptr<PlaylistCommands> m_playlistCommands;
    std::unique_ptr<FileOperations> m_fileOperations;
    std::unique_ptr<CoverCommands> m_coverCommands;
    std::unique_ptr<FavoriteCommands> m_favoriteCommands;
    std::unique_ptr<PlaylistEditCommands> m_playlistEditCommands;
    std::unique_ptr<FilteredFolders> m_filteredFolders;
    std::unique_ptr<FolderPaneCommands> m_folderPaneCommands;
    std::unique_ptr<AudioCdCommands> m_audioCd;
    std::unique_ptr<UrlCommands> m_urlCommands;
    std::unique_ptr<DvdCommands> m_dvd;
    std::unique_ptr<BluRayCommands> m_bluRay;
    bool m_positionRemembered = false;
    int m_startNice = 0;
    bool m_priorityRefusalSaid = false;
    ItemSource m_requested;
    ItemSource m_playing;
    std::optional<NowPlayingTrack> m_taken; // the queued item just taken
    // What asks updateNext again; gone first, so that nothing asks while the parts go.
    QObject m_upcomingWatch;
};

} // namespace tavlo
