/*
 * Binds the Play menu's commands to dispatcher handlers and keeps their checks in step with the
 * player, clock, transport and sequencer. The constructor restores the stored checks before any
 * handler or listener exists, then registers each group. Checks flow both ways: handlers read a
 * command's current check and pass it on, while player, clock and transport signals set checks
 * back. m_pausedByMinimize records a pause made by minimizing, and any start, stop or resume
 * clears it, so the window's return resumes only that pause.
 */
#include "app/PlaybackCommands.h"

#include "app/CommandDispatcher.h"
#include "app/PlaybackClock.h"
#include "app/PlaylistSelection.h"
#include "app/Sequencer.h"
#include "app/Transport.h"
#include "playback/DiscNavigation.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

namespace {
using C = Command;

// Order matters here: checkedPlayMode returns the first checked entry, so with Repeat Track and
// Shuffle Tracks both checked the mode is RepeatTrack.
constexpr std::pair<Command, PlayMode> kModes[] = {
    {C::RepeatTrack, PlayMode::RepeatTrack},     {C::RepeatAll, PlayMode::RepeatAll},
    {C::ShuffleTracks, PlayMode::ShuffleTracks}, {C::ShufflePlaylists, PlayMode::ShufflePlaylists},
    {C::ShuffleAlbums, PlayMode::ShuffleAlbums}, {C::ShuffleFolders, PlayMode::ShuffleFolders}};

// The modes kept between runs; the album and folder shuffles are not.
const std::pair<Command, OptionKey> kStoredChecks[] = {
    {C::RepeatTrack, opt::Options_RepeatTrack},
    {C::RepeatAll, opt::Options_RepeatAll},
    {C::ShuffleTracks, opt::Options_Random},
    {C::ShufflePlaylists, opt::Options_ShufflePlaylists},
    {C::ShowSubtitles, opt::Options_ShowSubtitles}};

// Seconds of each item for Demo Mode, passed to the clock's setIntroSeconds.
constexpr std::pair<Command, int> kIntros[] = {
    {C::PlayFiveSeconds, 5}, {C::PlayTenSeconds, 10}, {C::PlayTwentySeconds, 20}, {C::PlayThirtySeconds, 30},
    {C::PlayOneMinute, 60},  {C::PlayTwoMinutes, 120}, {C::PlayThreeMinutes, 180}};

// Each After Playback item sets the matching action on the clock; AfterNothing maps back to
// DoNothing.
constexpr std::pair<Command, AfterPlayback> kAfter[] = {
    {C::AfterClose, AfterPlayback::Close},   {C::AfterHibernate, AfterPlayback::Hibernate},
    {C::AfterShutdown, AfterPlayback::Shutdown}, {C::AfterLogOff, AfterPlayback::LogOff},
    {C::AfterLock, AfterPlayback::Lock},     {C::AfterNothing, AfterPlayback::DoNothing}};
} // namespace

PlaybackCommands::PlaybackCommands(Parts parts, QObject *parent) : QObject(parent), m_(parts)
{
    // restore() runs first so the mode checks are in place when registerModes pushes the mode to
    // the sequencer.
    restore();
    registerTransport();
    registerModes();
    registerMiscellaneous();
    registerSteps();
    registerJumps();
    registerOnTop();
}

// Only sets checks and never clears any. AfterNothing and TimeElapsed start checked because the
// clock starts with DoNothing and elapsed time.
void PlaybackCommands::restore()
{
    for (const auto &[command, key] : kStoredChecks)
        if (m_.options.flag(key))
            m_.commands.setChecked(command, true);
    m_.commands.setChecked(C::AfterNothing, true);
    m_.commands.setChecked(C::TimeElapsed, true);
}

// Writes each stored flag from the current check, so an unchecked mode is stored as off too.
void PlaybackCommands::save() const
{
    for (const auto &[command, key] : kStoredChecks)
        m_.options.setFlag(key, m_.commands.isChecked(command));
}

// Falls back to Sequential when no mode command is checked.
PlayMode checkedPlayMode(const CommandDispatcher &commands)
{
    for (const auto &[command, mode] : kModes)
        if (commands.isChecked(command))
            return mode;
    return PlayMode::Sequential;
}

PlayMode PlaybackCommands::playMode() const
{
    return checkedPlayMode(m_.commands);
}

void PlaybackCommands::registerTransport()
{
    CommandDispatcher &d = m_.commands;
    d.setHandler(C::Play, [this] { m_.sequencer.play(); });
    // While a DVD plays they move by chapter instead.
    d.setHandler(C::Next, [this] {
        // With a disc present, Next moves by chapter and never reaches step(), so the clock keeps
        // running.
        if (DiscNavigation *disc = m_.player.disc())
            disc->nextChapter();
        else
            step([this] { m_.sequencer.next(true); });
    });
    d.setHandler(C::Previous, [this] {
        if (DiscNavigation *disc = m_.player.disc())
            disc->previousChapter();
        else
            step([this] { m_.sequencer.previous(); });
    });
    // Cancelling the waiting Play first keeps a playlist that finishes loading later from starting
    // playback after Stop.
    d.setHandler(C::Stop, [this] {
        m_.sequencer.cancelWaiting(); // a Play still waiting for its playlist is off too
        m_.player.stopKeepingPlace();
    });
    d.setHandler(C::Pause, [this] {
        if (m_.player.isActive())
            m_.transport.togglePause();
        else
            m_.sequencer.play(); // the pause button plays when nothing plays
        // The check follows the player's paused state rather than the click, so a toggle that did
        // not pause leaves the check matching the player.
        m_.commands.setChecked(C::Pause, m_.player.isPaused());
    });
    connect(&m_.player, &Player::pausedChanged, this, [this](bool paused) { m_.commands.setChecked(C::Pause, paused); });
    connect(&m_.player, &Player::stopped, this, [this] { m_.commands.setChecked(C::Pause, false); });
    // Any other start, stop or resume ends what a minimize paused.
    connect(&m_.player, &Player::started, this, [this] { m_pausedByMinimize = false; });
    connect(&m_.player, &Player::stopped, this, [this] { m_pausedByMinimize = false; });
    connect(&m_.player, &Player::pausedChanged, this, [this](bool paused) {
        if (!paused)
            m_pausedByMinimize = false;
    });
    d.setHandler(C::TimeElapsed, [this] { m_.clock.setShowsRemaining(false); });
    d.setHandler(C::TimeRemaining, [this] { m_.clock.setShowsRemaining(true); });
}

// Stopping the clock before `move` keeps a tick from reading the old item's position or ending it
// while the next one is being chosen.
void PlaybackCommands::step(const std::function<void()> &move)
{
    m_.clock.stop();
    emit clockReset();
    // The player's request count, taken before `move`, shows whether `move` asked for anything to
    // play. If it stays the same and a video is on, the video is stopped, since its clock has
    // stopped.
    const quint64 requests = m_.player.requests();
    move();
    // Nothing else was asked to play: a video does not go on without its clock.
    if (m_.player.requests() == requests && m_.player.video())
        m_.player.stop();
}

void PlaybackCommands::registerModes()
{
    // Every mode command gets the same handler: it recomputes the mode from all checks, so
    // unchecking one mode may leave another checked mode in force.
    auto sync = [this] { m_.sequencer.setMode(playMode()); };
    for (const auto &[command, mode] : kModes)
        m_.commands.setHandler(command, sync);
    // A mode checked by the program (restored, or from another menu) counts too.
    connect(&m_.commands, &CommandDispatcher::checkedChanged, this, [sync](Command c) {
        for (const auto &entry : kModes)
            if (entry.first == c)
                return sync();
    });
    // Needed once here because the checks set by restore() came before the checkedChanged listener
    // was connected.
    sync();
}

void PlaybackCommands::registerMiscellaneous()
{
    CommandDispatcher &d = m_.commands;
    // Two-way link: the menu check sets the clock's flag, and the clock's stopAfterCurrentChanged
    // sets the check back.
    d.setHandler(C::StopAfterCurrent, [this] { m_.clock.setStopAfterCurrent(m_.commands.isChecked(C::StopAfterCurrent)); });
    connect(&m_.clock, &PlaybackClock::stopAfterCurrentChanged, this,
            [this](bool on) { m_.commands.setChecked(C::StopAfterCurrent, on); });
    d.setHandler(C::FollowCursor, [this] { m_.sequencer.setFollowsCursor(m_.commands.isChecked(C::FollowCursor)); });

    for (const auto &[command, seconds] : kIntros)
        d.setHandler(command, [this, command = command, seconds = seconds] {
            m_.clock.setIntroSeconds(m_.commands.isChecked(command) ? seconds : 0);
        });
    for (const auto &[command, action] : kAfter)
        d.setHandler(command, [this, action = action] { m_.clock.setAfterPlayback(action); });
    // Hibernating puts the choice back to "Do Nothing".
    connect(&m_.clock, &PlaybackClock::afterPlaybackRequested, this, [this] {
        // Only when the clock's own choice is DoNothing at that moment does "Do Nothing" get
        // checked; other actions keep their check.
        if (m_.clock.afterPlayback() == AfterPlayback::DoNothing)
            m_.commands.setChecked(C::AfterNothing, true);
    });
}

void PlaybackCommands::registerSteps()
{
    CommandDispatcher &d = m_.commands;
    Transport &t = m_.transport;
    d.setHandler(C::FiveSecondsBack, [&t] { t.seekBy(-5); });
    d.setHandler(C::FiveSecondsForward, [&t] { t.seekBy(5); });
    d.setHandler(C::VolumeUp, [&t] { t.stepVolume(true); });
    d.setHandler(C::VolumeDown, [&t] { t.stepVolume(false); });
    d.setHandler(C::Mute, [&t] { t.toggleMute(); });
    connect(&t, &Transport::mutedChanged, this, [this](bool muted) { m_.commands.setChecked(C::Mute, muted); });
    // Seeds the check from the transport's state now, since mutedChanged only reports later
    // changes.
    m_.commands.setChecked(C::Mute, t.isMuted());
    // Speed moves in steps of 0.1; SpeedReset hands the value back to Transport::resetSpeed.
    d.setHandler(C::SpeedIncrease, [&t] { t.changeSpeed(0.1); });
    d.setHandler(C::SpeedDecrease, [&t] { t.changeSpeed(-0.1); });
    d.setHandler(C::SpeedReset, [&t] { t.resetSpeed(); });
}

void PlaybackCommands::playRow(int row)
{
    // Rows count in the playing playlist, so it is shown first.
    m_.commands.perform(C::ShowCurrent);
    // The selection is cut down to this one row before play().
    m_.selection->clearSelection();
    m_.selection->selectRow(row);
    m_.sequencer.play();
}

void PlaybackCommands::registerJumps()
{
    const std::pair<Command, Sequencer::Jump> jumps[] = {{C::JumpTenBack, Sequencer::Jump::TenBack},
                                                         {C::JumpTenForward, Sequencer::Jump::TenForward},
                                                         {C::StartOfList, Sequencer::Jump::Start},
                                                         {C::EndOfList, Sequencer::Jump::End}};
    for (const auto &[command, jump] : jumps)
        m_.commands.setHandler(command, [this, jump = jump] {
            // With nothing playing, the jump works on the displayed playlist. With no playlist at
            // all, the command does nothing.
            int list = m_.playlists.playingPlaylist();
            if (list < 0)
                list = m_.playlists.current();
            if (list < 0)
                return;
            // A negative row from jumpRow means there is nowhere to jump, and nothing is played.
            const int row = Sequencer::jumpRow(jump, m_.playlists.at(list).playingIndex, m_.playlists.entryCount(list));
            if (row >= 0)
                playRow(row);
        });
}

void PlaybackCommands::registerOnTop()
{
    // Example: with only "While playing" checked, Player::started makes `on` true and
    // Player::stopped makes it false. With "Always" checked, `on` stays true either way.
    auto update = [this] {
        const bool on = m_.commands.isChecked(C::AlwaysOnTop)
                        || (m_.commands.isChecked(C::OnTopWhilePlaying) && m_.player.isActive());
        // keepsOnTopChanged fires only on a real change, so the repeated starts and stops during
        // playback emit nothing.
        if (on != m_onTop) {
            m_onTop = on;
            emit keepsOnTopChanged(on);
        }
    };
    m_.commands.setHandler(C::AlwaysOnTop, update);
    m_.commands.setHandler(C::OnTopWhilePlaying, update);
    connect(&m_.commands, &CommandDispatcher::checkedChanged, this, [update](Command c) {
        if (c == C::AlwaysOnTop || c == C::OnTopWhilePlaying)
            update();
    });
    // Either engine's start, and Stop or a playlist run past its end.
    connect(&m_.player, &Player::started, this, update);
    connect(&m_.player, &Player::stopped, this, update);
}

void PlaybackCommands::windowMinimized(bool minimized)
{
    if (minimized) {
        // Pauses only a video that is playing and not already paused, through the Pause command,
        // so the menu check follows.
        if (m_.options.flag(opt::Video_mPause) && m_.player.isActive() && m_.player.video() && !m_.player.isPaused()) {
            m_.commands.perform(C::Pause);
            // Set after the pause so it records whether the pause really took hold. The
            // pausedChanged(true) that the pause emits does not clear it.
            m_pausedByMinimize = m_.player.isPaused();
        }
        return;
    }
    // std::exchange clears the flag on every restore, so a later restore never resumes a pause the
    // user made.
    if (std::exchange(m_pausedByMinimize, false) && m_.options.flag(opt::Video_rPlay) && m_.player.isActive() &&
        m_.player.isPaused())
        m_.commands.perform(C::Pause);
}

} // namespace tavlo
