/*
 * Builds and wires the application's back-end objects: options, playlists and their autosave, the
 * player with its plugins and gain, the command groups, the play queue, the sequencer, the
 * playback clock, the sleep timer and power actions. Commands and hooks start items through
 * playEntry or request(), which records where the item came from, and Player::started turns that
 * record into the playing item. Whenever anything that could change the next item changes,
 * updateNext asks the sequencer and hands the player the item to open ahead. save() flushes
 * everything in a fixed order before exit or a power action.
 */
#include "app/Services.h"

#include "app/AudioCdCommands.h"
#include "app/DvdCommands.h"
#include "app/BluRayCommands.h"
#include "app/CommandDispatcher.h"
#include "app/CoverCommands.h"
#include "app/FileOperations.h"
#include "app/FavoriteCommands.h"
#include "app/FolderPaneCommands.h"
#include "app/HandOverReceiver.h"
#include "app/PlaybackClock.h"
#include "app/PlaybackCommands.h"
#include "app/PlayedTime.h"
#include "app/PlaylistCommands.h"
#include "app/PlaylistEditCommands.h"
#include "app/Sequencer.h"
#include "app/SleepTimer.h"
#include "app/Transport.h"
#include "app/UrlCommands.h"
#include "audio/EqualizerSettings.h"
#include "playback/Player.h"
#include "audio/PluginRack.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/ReplayGain.h"
#include "platform/AppPaths.h"
#include "platform/PowerActions.h"
#include "platform/ProcessPriority.h"
#include "playlists/FilteredFolders.h"
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistAutosave.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tavlo {

namespace {

// Reads the four ReplayGain options anew on each call, so a changed option counts at the next
// query with no cached copy; the mode is clamped to 0..3, so a stored 7 becomes mode 3 rather than
// a value outside the enum.
ReplayGainSettings replayGainSettings(const Options &options)
{
    ReplayGainSettings settings;
    settings.mode = ReplayGainMode(std::clamp(options.integer(opt::ReplayGain_Mode), 0, 3));
    settings.preampDb = options.integer(opt::ReplayGain_Preamp);
    settings.defaultDb = options.integer(opt::ReplayGain_Default);
    settings.clipGuard = options.flag(opt::ReplayGain_ClipGuard);
    return settings;
}

} // namespace

// Order matters here: options are loaded before anything reads them, and createSequencing runs
// before bindPower and the command groups, which dereference m_sequencer, m_clock and
// m_sleepTimer.
Services::Services(const OptionsContext &context, QObject *parent) : QObject(parent)
{
    m_options = std::make_unique<Options>(paths::optionsFile(), context);
    m_options->load();
    m_playlists = std::make_unique<PlaylistSet>();
    m_store = std::make_unique<PlaylistStore>(paths::playlistsFolder());
    m_autosave = std::make_unique<PlaylistAutosave>(*m_playlists, *m_store);
    m_autosave->setEnabled(m_options->flag(opt::Playlist_Autosave));
    // The nice value at start-up is kept so each priority choice is set relative to it rather than
    // to whatever an earlier choice left.
    m_startNice = priority::currentNice();
    applyPriority();
    // Changes to these two options take effect at once, without a restart.
    connect(m_options.get(), &Options::changed, this, [this](OptionKey key) {
        if (key == opt::Playlist_Autosave)
            m_autosave->setEnabled(m_options->flag(opt::Playlist_Autosave));
        else if (key == opt::System_B)
            applyPriority();
    });
    connect(m_autosave.get(), &PlaylistAutosave::failed, this,
            [](const QString &error) { qWarning("Playlists not saved: %s", qPrintable(error)); });
    m_adder = std::make_unique<FileAdder>(*m_playlists, *m_options);
    m_receiver = std::make_unique<HandOverReceiver>(*m_playlists, *m_options, *m_adder);
    m_equalizer = std::make_unique<EqualizerSettings>(*m_options);
    m_equalizer->load();
    m_player = std::make_unique<Player>(*m_options);
    m_plugins = std::make_unique<PluginRack>(*m_options, *m_equalizer, paths::programFolder());
    // The player pulls the current chain through this callback each time, and chainChanged below
    // makes it pull again.
    m_player->setEffectChainBuilder([this] { return m_plugins->chain(); });
    m_player->setEqualizer(m_equalizer.get());
    // The hook reads m_sequencer, which createSequencing sets further down, so it relies on that
    // having run before any file is played.
    m_player->setGainFor([this](const QString &path) {
        const ReplayGainSettings settings = replayGainSettings(*m_options);
        if (settings.mode == ReplayGainMode::Off)
            return 1.0; // the tags are not even read
        // Whether the mode plays in order is passed on, so ReplayGainMode::ByPlayMode can choose
        // between track and album gain.
        return replayGainFactor(readReplayGain(path), settings, playsInOrder(m_sequencer->mode()));
    });
    connect(m_plugins.get(), &PluginRack::chainChanged, m_player.get(), &Player::refreshEffects);
    connect(m_options.get(), &Options::changed, m_player.get(), [this](OptionKey key) {
        if (key == opt::ReplayGain_Mode || key == opt::ReplayGain_Preamp || key == opt::ReplayGain_Default
            || key == opt::ReplayGain_ClipGuard)
            m_player->refreshGain();
    });
    connect(m_equalizer.get(), &EqualizerSettings::balanceChanged, m_player.get(), &Player::setBalance);
    connect(m_player.get(), &Player::message, this,
            [this](const QString &text, const QString &caption) { m_prompts->error(text, caption); });

    m_commands = std::make_unique<CommandDispatcher>();
    // With no window to close, Exit ends the event loop; the main window takes it over.
    m_commands->setHandler(Command::Exit, [] { QCoreApplication::quit(); });
    createSequencing();
    bindPower();
    // The transport is created after the sequencing signals are connected, which is why updateNext
    // checks m_transport before using it.
    m_transport = std::make_unique<Transport>(*m_player, *m_options);
    m_transport->applyVolume();

    // PlaybackCommands takes the sequencer, clock and transport by reference, so it can only be
    // built here, after they exist.
    m_playbackCommands = std::make_unique<PlaybackCommands>(PlaybackCommands::Parts{
        *m_commands, *m_options, *m_playlists, *m_player, *m_sequencer, *m_clock, *m_transport, m_selection});
    m_playlistCommands = std::make_unique<PlaylistCommands>(
        PlaylistCommands::Parts{*m_commands, *m_options, *m_playlists, *m_queue, m_selection, m_prompts});
    m_fileOperations = std::make_unique<FileOperations>(FileOperations::Parts{
        *m_commands, *m_options, *m_playlists, *m_playlistCommands, m_selection, m_prompts});
    m_coverCommands = std::make_unique<CoverCommands>(
        CoverCommands::Parts{*m_commands, *m_playlists, m_selection, m_prompts});
    // Files opened from favourites go through playFileNow, so a playing playlist entry is
    // remembered as interrupted.
    m_favoriteCommands = std::make_unique<FavoriteCommands>(
        FavoriteCommands::Parts{*m_commands, *m_playlists, *m_player, m_selection, m_prompts,
                                [this](const QString &path) { return playFileNow(path); }},
        paths::dataFolder());
    m_playlistEditCommands = std::make_unique<PlaylistEditCommands>(
        PlaylistEditCommands::Parts{*m_commands, *m_options, *m_playlists, *m_playlistCommands, m_selection});
    m_filteredFolders = std::make_unique<FilteredFolders>(paths::dataFolder() + QStringLiteral("/ffolder"));
    m_filteredFolders->load();
    m_folderPaneCommands = std::make_unique<FolderPaneCommands>(
        FolderPaneCommands::Parts{*m_commands, *m_options, *m_playlists, *m_adder, *m_favoriteCommands,
                                  *m_filteredFolders, m_prompts,
                                  [this](const QString &path) { return playFileNow(path); }});
    // CD, URL and Blu-ray starts go through playEntry, so the playlist marks the entry playing and
    // the start is recorded as an entry.
    m_audioCd = std::make_unique<AudioCdCommands>(
        AudioCdCommands::Parts{*m_playlists, [this](int playlist, int entry) { return playEntry(playlist, entry); }});
    connect(m_receiver.get(), &HandOverReceiver::audioCdRequested, m_audioCd.get(),
            [this](const QString &drive) { m_audioCd->replaceAndPlay(drive); });
    m_urlCommands = std::make_unique<UrlCommands>(
        UrlCommands::Parts{*m_commands, *m_playlists, m_prompts,
                           [this](int playlist, int entry) { return playEntry(playlist, entry); }},
        paths::programFolder());
    m_dvd = std::make_unique<DvdCommands>(DvdCommands::Parts{*m_commands, *m_options, *m_player, m_prompts,
                                                             paths::dataFolder() + QStringLiteral("/DVD.bmk")});
    connect(m_receiver.get(), &HandOverReceiver::dvdRequested, m_dvd.get(),
            [this](const QString &address) { m_dvd->openAddress(address); });
    m_bluRay = std::make_unique<BluRayCommands>(
        BluRayCommands::Parts{*m_commands, *m_playlists, m_prompts,
                              [this](int playlist, int entry) { return playEntry(playlist, entry); }});

    // What follows a start by Next: the silence, the list shown, the row in view.
    connect(m_sequencer.get(), &Sequencer::advanced, this, [this](int playlist, int entry) {
        // Only an advance by Next or at an end holds the silence; Play, Previous and queued items
        // do not emit advanced.
        m_transport->holdSilence();
        if (m_options->flag(opt::Playlist_Spl))
            m_playlists->selectPlaylist(playlist);
        // Scrolling only happens when the advanced playlist is the one on display; otherwise the
        // row would be in another list.
        if (m_options->flag(opt::Playlist_B) && m_playlists->current() == playlist)
            m_selection->scrollToRow(entry);
    });
}

Services::~Services() = default;

// setNice returns 0 on success or an error code that strerror can describe.
void Services::applyPriority()
{
    const int choice = m_options->integer(opt::System_B);
    const int refused = priority::setNice(priority::niceFor(choice, m_startNice));
    // Only the first refusal in a run is reported; later refusals after further option changes
    // stay silent.
    if (refused == 0 || m_priorityRefusalSaid)
        return;
    m_priorityRefusalSaid = true;
    static const char *const kNames[] = {"High", "Above Normal", "Normal", "Below Normal", "Low"};
    std::fprintf(stderr, "tavlo: the process priority \"%s\" was refused (%s); the priority stays as it was\n",
                 choice >= 0 && choice < 5 ? kNames[choice] : "?", std::strerror(refused));
}

void Services::createSequencing()
{
    m_queue = std::make_unique<PlayQueue>();
    Sequencer::Hooks hooks;
    // The taken item's fields are kept in m_taken so the playPath call that follows can label the
    // start as Queued with those fields.
    hooks.takeQueued = [this]() -> std::optional<QString> {
        if (auto item = m_queue->takeNext()) {
            m_taken = NowPlayingTrack::fromFields(item->fields, item->playlist);
            return item->path;
        }
        return std::nullopt;
    };
    // Mirrors takeQueued's "nothing when suspended or empty" without removing the item, so
    // upcoming() can look ahead safely.
    hooks.peekQueued = [this]() -> std::optional<QString> {
        if (m_queue->isSuspended() || m_queue->isEmpty())
            return std::nullopt;
        return m_queue->at(0).path;
    };
    hooks.playPath = [this](const QString &path) {
        m_clock->clearInterruption(); // a queued file takes over for good
        ItemSource source;
        // std::exchange consumes m_taken, so a later playPath without a take before it is not
        // labelled with a stale queued item.
        if (const std::optional<NowPlayingTrack> taken = std::exchange(m_taken, std::nullopt))
            source = {ItemSource::Queued, *taken};
        return request(source, path, nullptr);
    };
    hooks.playEntry = [this](int playlist, int entry) { return playEntry(playlist, entry); };
    hooks.overtaken = [this] { return m_player->wasOvertaken(); };
    hooks.selectedRow = [this] {
        const QList<int> rows = m_selection->selectedRows();
        return rows.isEmpty() ? -1 : rows.first();
    };
    hooks.selectRow = [this](int row) { m_selection->selectRow(row); };
    // QRandomGenerator::bounded needs n > 0; n of 0 or less yields 0, as the hook's contract says.
    hooks.random = [](int n) { return n > 0 ? int(QRandomGenerator::global()->bounded(n)) : 0; };
    m_sequencer = std::make_unique<Sequencer>(*m_playlists, *m_options, hooks);
    // When sequential play runs out, the player is stopped.
    connect(m_sequencer.get(), &Sequencer::finished, m_player.get(), &Player::stop);
    // Shuffled or in order decides between track and album gain.
    connect(m_sequencer.get(), &Sequencer::upcomingChanged, m_player.get(), [this] {
        // Only ByPlayMode depends on the play mode; the other gain modes ignore a mode change.
        if (replayGainSettings(*m_options).mode == ReplayGainMode::ByPlayMode)
            m_player->refreshGain();
    });

    m_sleepTimer = std::make_unique<SleepTimer>(*m_playlists);
    m_sleepTimer->setVideoPlaying([this] { return m_player->video() != nullptr; });
    PlaybackClock::Hooks clockHooks;
    // false marks a natural end, so Repeat Track plays the same entry again.
    clockHooks.nextTrack = [this] { return m_sequencer->next(false); };
    clockHooks.stopPlayback = [this] { m_player->stop(); };
    clockHooks.historyFile = [] { return paths::dataFolder() + QStringLiteral("/playbackhistory.txt"); };
    clockHooks.playingTrack = [this] { return playingTrack(); };
    clockHooks.timerWaitsForPlaylistEnd = [this] { return m_sleepTimer->waitsForPlaylistEnd(); };
    clockHooks.timerStopsAfterItem = [this] { return m_sleepTimer->stopsAfterItem(); };
    clockHooks.clearTimerStopRequest = [this] { m_sleepTimer->clearStopRequest(); };
    clockHooks.playlistFinished = [this] { m_sleepTimer->playlistFinished(); };
    clockHooks.trackAdvanced = [this] { m_sleepTimer->trackEnded(true); };
    clockHooks.replayPlayingEntry = [this] {
        const int p = m_playlists->playingPlaylist();
        // Returns false when no playlist plays; playEntry's range check also rejects a
        // playingIndex of -1.
        return p >= 0 && playEntry(p, m_playlists->at(p).playingIndex);
    };
    m_clock = std::make_unique<PlaybackClock>(*m_player, *m_playlists, *m_options, clockHooks);
    m_playedTime = std::make_unique<PlayedTime>(*m_options, *m_clock);

    connect(m_player.get(), &Player::started, this, [this] {
        // m_requested holds a source only while request() is inside playFile, so a start announced
        // during that call gets its source; any other start gets the default.
        m_playing = m_requested;
        m_positionRemembered = false; // a save before a refused power action is out of date
        // The clock runs only for items with a known length.
        if (m_player->length() != 0)
            m_clock->start();
    });
    connect(m_player.get(), &Player::stopped, this, [this] {
        m_playing = {};
        // The player reports; the playlists keep their own marks.
        if (const int current = m_playlists->current(); current >= 0)
            m_playlists->setPlayingIndex(current, -1);
        m_clock->stop();
        m_clock->clearInterruption();
    });
    connect(m_player.get(), &Player::pausedChanged, this, [this](bool paused) {
        paused ? m_clock->stop() : m_clock->start();
    });

    // Whatever may change the answer asks again; the player drops an item
    // opened ahead that is no longer the answer. The tick is the backstop.
    const auto ask = [this] { updateNext(); };
    connect(m_player.get(), &Player::started, &m_upcomingWatch, ask);
    connect(m_clock.get(), &PlaybackClock::ticked, &m_upcomingWatch, ask);
    connect(m_clock.get(), &PlaybackClock::upcomingChanged, &m_upcomingWatch, ask);
    connect(m_sequencer.get(), &Sequencer::upcomingChanged, &m_upcomingWatch, ask);
    connect(m_sleepTimer.get(), &SleepTimer::armedChanged, &m_upcomingWatch, ask);
    connect(m_sleepTimer.get(), &SleepTimer::controlsChanged, &m_upcomingWatch, ask);
    connect(m_queue.get(), &PlayQueue::itemsInserted, &m_upcomingWatch, ask);
    connect(m_queue.get(), &PlayQueue::itemsRemoved, &m_upcomingWatch, ask);
    connect(m_queue.get(), &PlayQueue::itemsSwapped, &m_upcomingWatch, ask);
    connect(m_queue.get(), &PlayQueue::suspendedChanged, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::entriesInserted, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::entriesRemoved, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::entriesReordered, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::entryChanged, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::playingChanged, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::playlistRemoved, &m_upcomingWatch, ask);
    connect(m_playlists.get(), &PlaylistSet::playlistsReset, &m_upcomingWatch, ask);
    connect(m_options.get(), &Options::changed, &m_upcomingWatch, ask);
}

// Tells the player what to open ahead: nothing, a queued file, or a playlist entry with its cue
// data.
void Services::updateNext()
{
    // With nothing playing there is nothing to follow, and the preloaded item is left as it is.
    if (!m_player->isActive())
        return;
    std::optional<Sequencer::Upcoming> next;
    // A sleep timer that is armed may stop after any item; silence held
    // between tracks is a gap on purpose.
    if (m_clock->advancesAtEnd() && !m_sleepTimer->isArmed() && m_transport && m_transport->silenceSeconds() == 0)
        next = m_sequencer->upcoming();
    if (!next) {
        m_player->clearNext();
    } else if (!next->path.isEmpty()) {
        // A queued file has no playlist fields, so it goes ahead without cue data.
        m_player->setNext(next->path);
    } else {
        const Playlist &p = m_playlists->at(next->playlist);
        // For an entry the track field and duration are passed, the same cue playEntry would build
        // when the entry is started.
        const Player::CueEntry cue{p.field(next->entry, Field::Track), p.field(next->entry, Field::Duration)};
        m_player->setNext(p.field(next->entry, Field::Path), &cue);
    }
}

void Services::bindPower()
{
    // Power actions ask logind; the player saves everything before the
    // session or the machine goes away, and closes only once it agreed.
    m_power = std::make_unique<PowerActions>();
    // The save's error text is discarded here; the power action goes ahead on save's result.
    m_power->setSaveFirst([this] { return save(nullptr); });
    connect(m_power.get(), &PowerActions::finished, this, [this](const PowerResult &result) {
        // A failed action shows its message; a success ends the app only for actions that
        // PowerActions::endsSession reports as ending the session.
        if (!result.done)
            m_prompts->error(result.message, QStringLiteral("Tavlo Media Player"));
        else if (PowerActions::endsSession(result.action))
            m_commands->perform(Command::Exit);
    });
    connect(m_clock.get(), &PlaybackClock::afterPlaybackRequested, this, [this](AfterPlayback action) {
        switch (action) {
        case AfterPlayback::Close:
            // Close runs the Exit command, so whichever Exit handler is installed at the time, the
            // default quit or the main window's, does the closing.
            m_commands->perform(Command::Exit);
            break;
        case AfterPlayback::Hibernate:
            m_power->request(PowerAction::Hibernate);
            break;
        case AfterPlayback::Shutdown:
            m_power->request(PowerAction::Shutdown);
            break;
        case AfterPlayback::LogOff:
            m_power->request(PowerAction::LogOff);
            break;
        case AfterPlayback::Lock:
            m_power->request(PowerAction::Lock);
            break;
        case AfterPlayback::DoNothing:
            break;
        }
    });
    connect(m_sleepTimer.get(), &SleepTimer::closeRequested, this, [this] { m_commands->perform(Command::Exit); });
    connect(m_sleepTimer.get(), &SleepTimer::shutdownRequested, this,
            [this] { m_power->request(PowerAction::Shutdown); });
    // The sleep timer plays its file straight through the player, not through request(), so the
    // start carries no entry or queued source.
    connect(m_sleepTimer.get(), &SleepTimer::playRequested, this, [this](const QString &path) { m_player->playFile(path); });
    connect(m_sleepTimer.get(), &SleepTimer::stopRequested, m_player.get(), &Player::stop);
}

int Services::displayedRowCount() const
{
    // 0 when the playlists are not built yet or no playlist is on display.
    return m_playlists && m_playlists->current() >= 0 ? m_playlists->entryCount(m_playlists->current()) : 0;
}

void Services::restorePlaylists()
{
    // The restore is finished by save(), so closing during it loses nothing.
    m_autosave->startRestore();
}

bool Services::playEntry(int playlist, int entry)
{
    // An index out of range, such as entry 5 in a five-entry list, returns false before any mark
    // changes.
    if (playlist < 0 || playlist >= m_playlists->count() || entry < 0 || entry >= m_playlists->entryCount(playlist))
        return false;
    const Playlist &p = m_playlists->at(playlist);
    const Player::CueEntry cue{p.field(entry, Field::Track), p.field(entry, Field::Duration)};
    // Marked first: what the start announces is this entry.
    m_playlists->setPlaying(playlist, entry);
    m_clock->clearInterruption();
    return request({ItemSource::Entry, {}}, p.field(entry, Field::Path), &cue);
}

bool Services::playFileNow(const QString &path)
{
    const int p = m_playlists->playingPlaylist();
    // The position is kept only when a playlist entry is playing and no interruption is recorded
    // yet, so a second file played over the first keeps the original entry's position.
    if (m_player->isActive() && !m_clock->isInterrupted() && p >= 0 && m_playlists->at(p).playingIndex >= 0)
        m_clock->setInterruption(m_player->position());
    // The player is called directly, not through request(), so the started handler records the
    // default source, not an entry.
    return m_player->playFile(path);
}

bool Services::request(const ItemSource &source, const QString &path, const Player::CueEntry *cue)
{
    // Bumping the ticket drops a Play, Next or Previous still waiting for a playlist to load, so
    // the wait cannot replace what starts now.
    m_sequencer->cancelWaiting(); // what plays now takes over a Play still waiting for its playlist
    m_requested = source;
    const bool ok = m_player->playFile(path, cue);
    m_requested = {}; // a file played by anyone else is neither
    return ok;
}

std::optional<NowPlayingTrack> Services::playingTrack() const
{
    // An entry is described from the playlists' current marks; a queued item by the fields
    // captured when it was taken; a plain file by nothing.
    switch (m_playing.kind) {
    case ItemSource::Entry:
        return NowPlayingTrack::playing(*m_playlists);
    case ItemSource::Queued:
        return m_playing.queued;
    case ItemSource::File:
        break;
    }
    return std::nullopt;
}

void Services::resumeLastPosition()
{
    bool resumed = false;
    if (m_options->flag(opt::Video_Resume) && m_options->hasSection("PlaybackPos")) {
        const QString file = m_options->text(opt::PlaybackPos_File);
        // A negative stored time counts as 0; a stored 95 seeks to 95000 ms.
        const qint64 seconds = qMax(0, m_options->integer(opt::PlaybackPos_Time));
        if (!file.isEmpty() && m_player->playFile(file)) {
            m_player->seek(seconds * 1000);
            resumed = true;
        }
    }
    // A resumed item is not cut short by the start-up Play.
    if (m_options->flag(opt::Playback_PlayOnS) && !resumed)
        m_commands->perform(Command::Play);
}

void Services::rememberPosition()
{
    // The section is erased first, so a stale position never outlives a save that finds nothing to
    // remember.
    m_options->eraseSection("PlaybackPos");
    if (!m_options->flag(opt::Video_Resume) || !m_player->isActive())
        return;
    // For a cue track the position is relative to the track's start; adding cueStart stores the
    // file position, e.g. 30500 ms into a track starting at 120000 ms stores 150 seconds.
    const qint64 cueStart = m_player->isCueTrack() ? m_player->cueStart() : 0;
    m_options->setInteger(opt::PlaybackPos_Time, int((m_player->position() + cueStart) / 1000));
    m_options->setText(opt::PlaybackPos_File, m_player->playingFile());
}

// Saves everything before an exit or power action and joins the error texts, one per line.
bool Services::save(QString *error)
{
    // Playlists still loading come in first, with what waited for them:
    // closing early loses nothing.
    m_autosave->finishRestore();
    // A second save (after a power action's) keeps what the first remembered.
    if (m_player->isActive() || !m_positionRemembered)
        rememberPosition();
    m_positionRemembered = true;
    // Playback and plugins stop before the playlists and options are written.
    m_player->stop();
    m_plugins->unload();
    m_playbackCommands->save();
    // Files a scan is still reading are the user's too.
    m_adder->scanner().finish();
    QString message;
    // When autosave is off, finish is still called, with false.
    bool ok = m_autosave->finish(m_options->flag(opt::Playlist_Autosave), &message);
    QString optionsError;
    // Options are written after rememberPosition and the playback commands' save have updated
    // them, so the playback position is included.
    if (!m_options->save(&optionsError)) {
        ok = false;
        // Each failure adds its text on a new line; when options and favourites both fail, both
        // texts are kept.
        message = message.isEmpty() ? optionsError : message + u'\n' + optionsError;
    }
    QString favoritesError;
    if (!m_favoriteCommands->save(&favoritesError)) {
        ok = false;
        message = message.isEmpty() ? favoritesError : message + u'\n' + favoritesError;
    }
    QString filteredError;
    if (!m_filteredFolders->save(&filteredError)) {
        ok = false;
        message = message.isEmpty() ? filteredError : message + u'\n' + filteredError;
    }
    if (error)
        *error = message;
    return ok;
}

} // namespace tavlo
