/*
 * Drives SleepTimer through its actions and triggers using two injected clocks, a steady
 * millisecond count and a UTC date-time, which move only when a test calls Fixture::second or
 * edits them, so each firing can be pinned to an exact tick. Each test builds a Fixture, which
 * owns a two-playlist PlaylistSet, a timer bound to it, and a list where every request signal is
 * recorded as text. A test arms the timer with setAction, setTrigger and setTime, then calls
 * apply. It then checks which request fired and when, and what the timer reports afterwards:
 * whether it is armed, whether Apply or Stop is enabled, and that a fired timer stays silent on
 * later ticks.
 */
#include "app/SleepTimer.h"
#include "playlists/PlaylistSet.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace tavlo;
using Action = SleepTimer::Action;
using Trigger = SleepTimer::Trigger;
using PlaySource = SleepTimer::PlaySource;

namespace {

// Takes the TrackInfo built from the path and overwrites its title, so a caller can leave the
// title empty, as is done for night.ogg.
TrackInfo track(const QString &title, const QString &path)
{
    TrackInfo info = TrackInfo::forFile(path);
    info.title = title;
    return info;
}

// A timer over two playlists, with clocks that move only when the test says.
struct Fixture {
    PlaylistSet playlists;
    SleepTimer timer{playlists};
    // Steady clock in milliseconds: second() adds 1000, and the stall tests add larger jumps to it
    // directly without ticking in between.
    qint64 steady = 5'000'000;
    // The wall clock starts at 10:00:00 UTC, and the AtTime tests move it with setTime to put the
    // target a few seconds ahead of it or behind it.
    QDateTime now{QDate(2024, 1, 10), QTime(10, 0, 0), Qt::UTC};
    bool videoPlaying = false;
    // What the fired timer asked for, in order.
    QStringList requests;

    Fixture()
    {
        playlists.createPlaylist(QStringLiteral("Morning"));
        playlists.addEntry(track(QStringLiteral("Dawn"), QStringLiteral("/music/dawn.flac")));
        playlists.createPlaylist(QStringLiteral("Evening"));
        playlists.addEntry(track(QStringLiteral("Dusk"), QStringLiteral("/music/dusk.mp3")));
        // Playlist 1, entry 1, has an empty title: the play-choice cases expect its path when they
        // choose playlist 1, entry 1, and entryCaptions expects its file name as the caption.
        playlists.addEntry(track(QString(), QStringLiteral("/music/night.ogg")));

        // The clocks are lambdas that read the fixture's fields on every call, so changing steady
        // or now takes effect at the next tick without telling the timer.
        timer.setClocks({[this] { return steady; }, [this] { return now; }});
        // The PlaylistFinishedWaitsUntilNothingPlays test expects the timer not to fire while this
        // probe returns true.
        timer.setVideoPlaying([this] { return videoPlaying; });
        // Each signal appends one entry in the order it arrives, and a play request appends its
        // path too, so tests compare the whole list at once.
        QObject::connect(&timer, &SleepTimer::closeRequested, [this] { requests << QStringLiteral("close"); });
        QObject::connect(&timer, &SleepTimer::shutdownRequested, [this] { requests << QStringLiteral("shutdown"); });
        QObject::connect(&timer, &SleepTimer::stopRequested, [this] { requests << QStringLiteral("stop"); });
        QObject::connect(&timer, &SleepTimer::playRequested,
                         [this](const QString &path) { requests << QStringLiteral("play ") + path; });
    }

    void arm(Action action, Trigger trigger, int h = 0, int m = 0, int s = 0)
    {
        timer.setAction(action);
        timer.setTrigger(trigger);
        // For AtTime with no time given, setTime is skipped so the timer keeps the current time it
        // shows once the trigger is chosen. Every other trigger gets setTime even for 0:0:0, which
        // the zero-countdown test relies on.
        if (trigger != Trigger::AtTime || h || m || s)
            timer.setTime(h, m, s);
    }
    // One second passes on both clocks, then the timer ticks.
    void second()
    {
        // Both clocks advance before tick(), so the timer sees the new second on this same tick.
        steady += 1000;
        now = now.addSecs(1);
        timer.tick();
    }
    QString shownTime() const
    {
        // Pads each field to two digits, e.g. 1, 0, 9 reads as 01:00:09.
        return QStringLiteral("%1:%2:%3")
            .arg(timer.hours(), 2, 10, QLatin1Char('0'))
            .arg(timer.minutes(), 2, 10, QLatin1Char('0'))
            .arg(timer.seconds(), 2, 10, QLatin1Char('0'));
    }
};

// One row of the trigger table: how to arm, an optional action before each tick, the tick at which
// the one request must appear, and the text of that request.
struct FireCase {
    const char *name;
    std::function<void(Fixture &)> arm;
    // Runs before tick number `tick` (from 1).
    std::function<void(Fixture &, int tick)> during;
    // A 1-based tick number: 3 means the request appears after the third call to second().
    int firesAt;
    const char *request;
};

} // namespace

TEST(SleepTimer, EachTriggerFiresAtItsTick)
{
    // Countdowns fire when their whole length has passed: 3 s at tick 3, and 1 min 5 s at tick 65.
    const std::vector<FireCase> cases = {
        {"countdown of 3 s", [](Fixture &f) { f.arm(Action::StopPlaying, Trigger::TimeElapsed, 0, 0, 3); }, {}, 3,
         "stop"},
        {"countdown of 1 min 5 s", [](Fixture &f) { f.arm(Action::CloseProgram, Trigger::TimeElapsed, 0, 1, 5); }, {},
         65, "close"},
        {"time of day",
         [](Fixture &f) {
             // Now 21:59:57 and target 22:00:00 are three seconds apart, so the third tick reaches
             // the target.
             f.now.setTime(QTime(21, 59, 57));
             f.arm(Action::Shutdown, Trigger::AtTime);
             EXPECT_EQ(f.shownTime(), "21:59:57"); // choosing the trigger shows the time now
             f.timer.setTime(22, 0, 0);
         },
         {}, 3, "shutdown"},
        {"time of day past midnight",
         [](Fixture &f) {
             f.now.setTime(QTime(23, 59, 58));
             // Target 00:00:01 against 23:59:58: the third tick crosses midnight to 00:00:01 of
             // the next day, so the target is taken as tomorrow's occurrence.
             f.arm(Action::StopPlaying, Trigger::AtTime, 0, 0, 1);
         },
         {}, 3, "stop"},
        {"playlist finished", [](Fixture &f) { f.arm(Action::StopPlaying, Trigger::PlaylistFinished); },
         [](Fixture &f, int tick) {
             // The end mark comes before tick 4's second, and with nothing playing and no video
             // the timer fires on that same tick.
             if (tick == 4)
                 f.timer.playlistFinished();
         },
         4, "stop"},
        {"after 3 tracks, skips not counted",
         [](Fixture &f) {
             f.arm(Action::CloseProgram, Trigger::AfterTracks);
             f.timer.setTrackCount(3);
         },
         [](Fixture &f, int tick) {
             // Natural ends at ticks 1, 3 and 6 reach the count of 3 at tick 6, while the skips at
             // ticks 2 and 5 pass false and are not counted.
             if (tick == 1 || tick == 3 || tick == 6)
                 f.timer.trackEnded(true);
             if (tick == 2 || tick == 5)
                 f.timer.trackEnded(false); // "Next" pressed
         },
         6, "close"},
    };
    for (const FireCase &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.arm(f);
        // Every case must arm, and after apply Apply is disabled while Stop is enabled.
        ASSERT_TRUE(f.timer.apply());
        EXPECT_TRUE(f.timer.isArmed());
        EXPECT_FALSE(f.timer.canApply());
        EXPECT_TRUE(f.timer.canStop());
        int firedAt = 0;
        // Runs at most three ticks past the expected one and stops at the first tick with any
        // request, so an early firing shows as a smaller firedAt, a late one as a larger one and
        // none as 0.
        for (int tick = 1; tick <= c.firesAt + 3 && firedAt == 0; ++tick) {
            if (c.during)
                c.during(f, tick);
            f.second();
            if (!f.requests.isEmpty())
                firedAt = tick;
        }
        EXPECT_EQ(firedAt, c.firesAt);
        // Exactly one request, so no action fires twice or alongside another.
        EXPECT_EQ(f.requests, QStringList{QString::fromLatin1(c.request)});
        EXPECT_FALSE(f.timer.isArmed());
        EXPECT_TRUE(f.timer.canApply());
        EXPECT_FALSE(f.timer.canStop());
        // Fired once; later ticks do nothing.
        f.second();
        f.second();
        EXPECT_EQ(f.requests.size(), 1);
    }
}

TEST(SleepTimer, CountdownShowsWhatRemainsAndFiresAfterAStall)
{
    Fixture f;
    // The countdown is 1 h 0 min 10 s, which is 3610 s.
    f.arm(Action::StopPlaying, Trigger::TimeElapsed, 1, 0, 10);
    ASSERT_TRUE(f.timer.apply());
    f.second();
    // The display shows the time that remains, one second less per tick.
    EXPECT_EQ(f.shownTime(), "01:00:09");
    f.second();
    EXPECT_EQ(f.shownTime(), "01:00:08");

    // The program was busy: the ticks that would have seen the last
    // seconds never came, and the next one is well past the target.
    f.steady += 3615 * 1000;
    // After two ticks 3608 s remain, and the 3615 s jump overshoots by 7 s. This single tick must
    // fire, and the display shows zero rather than a negative value.
    f.timer.tick();
    EXPECT_EQ(f.requests, QStringList{"stop"});
    EXPECT_EQ(f.shownTime(), "00:00:00");
}

TEST(SleepTimer, ApplyRefusesWhatCannotRun)
{
    Fixture f;
    // "[Disabled]" and no trigger.
    EXPECT_FALSE(f.timer.apply());
    // An action without a trigger is refused too.
    f.timer.setAction(Action::CloseProgram);
    EXPECT_FALSE(f.timer.apply());

    // A countdown of 00:00:00 does not start, and leaves nothing behind.
    f.arm(Action::StartPlaying, Trigger::TimeElapsed, 0, 0, 0);
    EXPECT_FALSE(f.timer.apply());
    EXPECT_FALSE(f.timer.isArmed());
    EXPECT_TRUE(f.timer.canApply());
    // Checked because a successful StartPlaying apply sets stopsAfterItem, as the play-choice
    // cases show; a refused apply must not.
    EXPECT_FALSE(f.timer.stopsAfterItem());
    for (int i = 0; i < 5; ++i)
        f.second();
    EXPECT_TRUE(f.requests.isEmpty());
}

TEST(SleepTimer, TimeOfDayAlreadyPassedComesRoundTomorrow)
{
    // Runs twice: once where a tick lands exactly on the target second, and once where the clock
    // jumps past it.
    for (const bool tickSkipsTheSecond : {false, true}) {
        SCOPED_TRACE(tickSkipsTheSecond ? "tick jumps over it" : "tick sees it");
        Fixture f;
        // The target 09:59:59 is one second before now, so today's occurrence has already passed
        // and the timer must wait until tomorrow.
        f.arm(Action::StopPlaying, Trigger::AtTime, 9, 59, 59); // now 10:00:00
        ASSERT_TRUE(f.timer.apply());
        f.second();
        f.now.setTime(QTime(23, 59, 59));
        // From 23:59:59 one second reaches midnight of the next day, and the target still lies
        // ahead.
        f.second(); // midnight
        EXPECT_TRUE(f.requests.isEmpty());
        f.now.setTime(QTime(9, 59, 57));
        f.second(); // 09:59:58 the next day
        EXPECT_TRUE(f.requests.isEmpty());
        if (tickSkipsTheSecond)
            f.now = f.now.addSecs(4);
        f.second();
        EXPECT_EQ(f.requests, QStringList{"stop"});
    }
}

TEST(SleepTimer, PlaylistFinishedWaitsUntilNothingPlays)
{
    Fixture f;
    // A mark left from before Apply does not count.
    f.timer.playlistFinished();
    f.arm(Action::StopPlaying, Trigger::PlaylistFinished);
    ASSERT_TRUE(f.timer.apply());
    EXPECT_FALSE(f.timer.playlistFinishedMark());
    EXPECT_TRUE(f.timer.waitsForPlaylistEnd());
    f.second();
    EXPECT_TRUE(f.requests.isEmpty());

    // Marks entry 1 of playlist 1 as playing, which keeps the timer waiting even after the
    // finished mark.
    f.playlists.setPlaying(1, 1);
    f.timer.playlistFinished();
    f.second(); // the playing playlist still has a playing entry
    // Index -1 means no entry plays, yet the video probe alone still holds the timer back.
    f.playlists.setPlayingIndex(1, -1);
    f.videoPlaying = true;
    f.second(); // a video plays
    EXPECT_TRUE(f.requests.isEmpty());
    f.videoPlaying = false;
    // The mark is set, no entry plays and no video plays, so the timer fires on this tick.
    f.second();
    EXPECT_EQ(f.requests, QStringList{"stop"});
    EXPECT_FALSE(f.timer.waitsForPlaylistEnd());
}

TEST(SleepTimer, ApplyCountsTracksAfresh)
{
    Fixture f;
    // Ends counted while unarmed reach 5, and apply must reset them to 0.
    for (int i = 0; i < 5; ++i)
        f.timer.trackEnded(true);
    EXPECT_EQ(f.timer.tracksPlayed(), 5);
    f.arm(Action::CloseProgram, Trigger::AfterTracks);
    f.timer.setTrackCount(2);
    ASSERT_TRUE(f.timer.apply());
    EXPECT_EQ(f.timer.tracksPlayed(), 0);
    f.timer.setTrackCount(1); // a change after Apply is not the armed count
    // The armed count stays 2, so the first end does not fire and the second does.
    f.timer.trackEnded(true);
    f.second();
    EXPECT_TRUE(f.requests.isEmpty());
    f.timer.trackEnded(true);
    f.second();
    EXPECT_EQ(f.requests, QStringList{"close"});

    // The count is clamped: 0 becomes 1, and 200000 becomes MaxTrackCount.
    f.timer.setTrackCount(0);
    EXPECT_EQ(f.timer.trackCount(), 1);
    f.timer.setTrackCount(200000);
    EXPECT_EQ(f.timer.trackCount(), SleepTimer::MaxTrackCount);
}

TEST(SleepTimer, StartPlayingOffersTwoTriggersAndPlaysTheChoice)
{
    using T = std::vector<Trigger>;
    Fixture f;
    // With the default Disabled action no triggers are offered and the trigger control is off.
    EXPECT_EQ(f.timer.offeredTriggers(), T{});
    EXPECT_FALSE(f.timer.triggerEnabled());
    f.arm(Action::CloseProgram, Trigger::AfterTracks);
    EXPECT_EQ(f.timer.offeredTriggers(),
              (T{Trigger::TimeElapsed, Trigger::AtTime, Trigger::PlaylistFinished, Trigger::AfterTracks}));

    // StartPlaying offers only the two time triggers: it drops the AfterTracks trigger chosen
    // earlier and refuses PlaylistFinished.
    f.timer.setAction(Action::StartPlaying);
    EXPECT_EQ(f.timer.offeredTriggers(), (T{Trigger::TimeElapsed, Trigger::AtTime}));
    EXPECT_EQ(f.timer.trigger(), Trigger::None);
    f.timer.setTrigger(Trigger::PlaylistFinished);
    EXPECT_EQ(f.timer.trigger(), Trigger::None);
    f.timer.setAction(Action::StopPlaying);
    EXPECT_EQ(f.timer.offeredTriggers().size(), 4u);

    struct Case {
        const char *name;
        PlaySource source;
        int playlist, entry;
        const char *file;
        QStringList expected;
    };
    // Only a non-empty file path, or a playlist with a chosen entry, gives a play request. The
    // other rows fire with no request at all but still disarm.
    const std::vector<Case> cases = {
        {"a file", PlaySource::File, -1, -1, "/music/alarm.wav", {"play /music/alarm.wav"}},
        {"a playlist entry", PlaySource::Playlist, 1, 1, "", {"play /music/night.ogg"}},
        {"an empty path box", PlaySource::File, -1, -1, "", {}},
        {"a playlist without an entry", PlaySource::Playlist, 1, -1, "", {}},
        {"neither choice", PlaySource::None, 1, 0, "/music/alarm.wav", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture g;
        g.arm(Action::StartPlaying, Trigger::TimeElapsed, 0, 0, 2);
        EXPECT_TRUE(g.timer.playChoicesEnabled());
        g.timer.setPlaySource(c.source);
        g.timer.setPlayFile(QString::fromLatin1(c.file));
        // -1 chooses no playlist or no entry.
        g.timer.choosePlaylist(c.playlist);
        g.timer.chooseEntry(c.entry);
        ASSERT_TRUE(g.timer.apply());
        // The item playing now is to stop at its end; the clock takes the request.
        EXPECT_TRUE(g.timer.stopsAfterItem());
        g.timer.clearStopRequest();
        EXPECT_FALSE(g.timer.stopsAfterItem());
        // Two seconds are enough for the 2-second countdown to fire.
        g.second();
        g.second();
        EXPECT_FALSE(g.timer.isArmed());
        EXPECT_EQ(g.requests, c.expected);
    }

    // The choice of entry is kept by path: a later edit of the playlist does not change it.
    f.timer.setAction(Action::StartPlaying);
    EXPECT_EQ(f.timer.playlistCaptions(), QStringList({"Morning", "Evening"}));
    f.timer.choosePlaylist(1);
    EXPECT_EQ(f.timer.entryCaptions(), QStringList({"Dusk", "night.ogg"}));
    f.timer.chooseEntry(0);
    // The chosen entry's path is edited after the choice, and chosenEntryPath still gives the old
    // path.
    f.playlists.setField(1, 0, Field::Path, QStringLiteral("/elsewhere.mp3"));
    EXPECT_EQ(f.timer.chosenEntryPath(), "/music/dusk.mp3");
    // Choosing an action unchecks the play choices; other actions have none.
    f.timer.setPlaySource(PlaySource::Playlist);
    f.timer.setAction(Action::StartPlaying);
    EXPECT_EQ(f.timer.playSource(), PlaySource::None);
    f.timer.setAction(Action::CloseProgram);
    f.timer.setPlaySource(PlaySource::File);
    EXPECT_EQ(f.timer.playSource(), PlaySource::None);
}

TEST(SleepTimer, StopAndDisabledCancelTheArmedTimer)
{
    for (const bool byStopButton : {true, false}) {
        SCOPED_TRACE(byStopButton ? "Stop" : "[Disabled]");
        Fixture f;
        QList<bool> armedSignals;
        // Records every armed-state change so the test can check that cancelling sends exactly one
        // false after apply's true.
        QObject::connect(&f.timer, &SleepTimer::armedChanged, [&](bool armed) { armedSignals << armed; });
        f.arm(Action::StartPlaying, Trigger::TimeElapsed, 0, 0, 2);
        f.timer.setPlaySource(PlaySource::File);
        f.timer.setPlayFile(QStringLiteral("/music/alarm.wav"));
        ASSERT_TRUE(f.timer.apply());

        // Choosing another action does not change the armed one, but Apply may be pressed again.
        f.timer.setAction(Action::CloseProgram);
        // The shown action now differs from the armed one, so Apply is offered again while the
        // armed StartPlaying stays in force.
        EXPECT_TRUE(f.timer.canApply());
        EXPECT_TRUE(f.timer.isArmed());
        EXPECT_EQ(f.timer.armedAction(), Action::StartPlaying);

        if (byStopButton)
            f.timer.stop();
        else
            f.timer.setAction(Action::Disabled);
        EXPECT_FALSE(f.timer.isArmed());
        EXPECT_EQ(f.timer.action(), Action::Disabled);
        EXPECT_EQ(f.timer.trigger(), Trigger::None);
        EXPECT_FALSE(f.timer.triggerEnabled());
        EXPECT_TRUE(f.timer.canApply());
        EXPECT_FALSE(f.timer.canStop());
        EXPECT_FALSE(f.timer.stopsAfterItem());
        // Exactly one true from apply and one false from the cancel, with no repeats.
        EXPECT_EQ(armedSignals, QList<bool>({true, false}));
        for (int i = 0; i < 4; ++i)
            f.second();
        EXPECT_TRUE(f.requests.isEmpty());
    }
}

TEST(SleepTimer, TicksComeFromItsOwnTimer)
{
    Fixture f;
    f.arm(Action::StopPlaying, Trigger::TimeElapsed, 0, 0, 1);
    ASSERT_TRUE(f.timer.apply());
    f.steady += 1000; // so the first tick of the timer's own QTimer finds the second gone
    // No test tick happens here: the request can only come from the timer's own QTimer, which must
    // fire within 3000 ms.
    EXPECT_TRUE(test::waitFor([&] { return !f.requests.isEmpty(); }, 3000));
    EXPECT_EQ(f.requests, QStringList{"stop"});
}
