/*
 * Runs the player, the sequencer and the playback clock together over generated tone files, once
 * on each engine, and checks the order in which tracks start, the history lines written when
 * System_pLog is on, and what the clock does at each end. Rig joins them through hooks: the
 * sequencer plays entries through the player, and the clock asks the sequencer for the next track
 * and the player to stop. Player::started starts the clock only for a nonzero length, and
 * Player::stopped clears the playing index and stops it. Most tests call seq->play(), then wait up
 * to 15 s for the first stopped signal before checking what happened.
 */
#include "app/PlaybackClock.h"
#include "app/Sequencer.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/Engines.h"
#include "support/TestUtil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The player, the sequencer and the clock as the application joins them,
// without windows; sound goes nowhere, in real time.
struct Rig {
    // Declared before the player, the set and the clock, so it is built before them and, being
    // destroyed in reverse order, outlives them; clock and seq are destroyed first of all.
    Options options{test::freshDir("clock") + "/options.ini", {}};
    PlaylistSet set;
    Player player{options};
    // File names of the entries that the playEntry hook started, in order; the tests compare whole
    // lists against it.
    QStringList started;
    // The file the clock's historyFile hook points at; tests read it back and split it on "\r\n".
    QString history = test::freshDir("clock-data") + "/playbackhistory.txt";
    std::unique_ptr<Sequencer> seq;
    std::unique_ptr<PlaybackClock> clock;
    // Kept so replayPlayingEntry starts the playing entry exactly as the sequencer does, with
    // setPlaying and started updated too.
    std::function<bool(int, int)> h_playEntry;

    explicit Rig(EngineKind engine)
    {
        player.setOutputOverride(0); // "No sound": a real-time clock without a device
        player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        // Off, the audio engine leaves every file to Playercore.
        if (engine == EngineKind::Audio)
            player.setAudioEngineEnabled(true);
        // The one playlist, index 0, which add() fills and the assertions read with at(0).
        set.createPlaylist();
        Sequencer::Hooks h;
        h.playPath = [this](const QString &path) { return player.playFile(path); };
        // The cue is built from the entry's Track and Duration fields and handed to playFile; only
        // when playFile succeeds is the entry marked playing and its name recorded, and a failure
        // returns false with nothing recorded.
        h.playEntry = [this](int p, int e) {
            const Player::CueEntry cue{set.field(p, e, Field::Track), set.field(p, e, Field::Duration)};
            if (!player.playFile(set.field(p, e, Field::Path), &cue))
                return false;
            set.setPlaying(p, e);
            started << set.field(p, e, Field::FileName);
            return true;
        };
        // No selected row, no-op selection, and random always 0, so the sequence depends on
        // neither a view nor chance.
        h.selectedRow = [] { return -1; };
        h.selectRow = [](int) {};
        h.random = [](int) { return 0; };
        h_playEntry = h.playEntry;
        seq = std::make_unique<Sequencer>(set, options, h);
        // The end of the sequence reaches Player::stop, and so the stopped signal the tests wait
        // for.
        QObject::connect(seq.get(), &Sequencer::finished, &player, &Player::stop);
        PlaybackClock::Hooks ch;
        ch.nextTrack = [this] { return seq->next(false); };
        ch.stopPlayback = [this] { player.stop(); };
        ch.historyFile = [this] { return history; };
        ch.playingTrack = [this] { return NowPlayingTrack::playing(set); };
        // False when no playlist is playing or there is no sequencer; otherwise the playing entry
        // is started again through h_playEntry, so its name is appended to started a second time
        // ("ten.wav" twice in the interruption test).
        ch.replayPlayingEntry = [this] {
            const int p = set.playingPlaylist();
            return p >= 0 && seq && h_playEntry(p, set.at(p).playingIndex);
        };
        clock = std::make_unique<PlaybackClock>(player, set, options, ch);
        // The clock is started only for a player that reports a nonzero length.
        QObject::connect(&player, &Player::started, clock.get(), [this] {
            if (player.length() != 0)
                clock->start();
        });
        // Clears the playing index of the current playlist, if there is one, before stopping the
        // clock; this is why the tests expect playingIndex -1 and isRunning() false after the
        // stop.
        QObject::connect(&player, &Player::stopped, clock.get(), [this] {
            if (set.current() >= 0)
                set.setPlayingIndex(set.current(), -1);
            clock->stop();
        });
    }
    // Appends one entry per path to playlist 0, each with the given artist, album "Album" and a
    // stored duration of one second whatever the file's real length; history lines such as "Artist
    // - [Album] - two.wav [00:01]" come from these fields.
    void add(const QStringList &paths, const QString &artist = "Artist")
    {
        std::vector<TrackInfo> infos;
        for (const QString &p : paths) {
            TrackInfo t = TrackInfo::forFile(p);
            t.artist = artist;
            t.album = "Album";
            t.durationSeconds = 1;
            infos.push_back(t);
        }
        set.addEntries(0, infos);
    }
};

// The directory is made once per process (a function-local static) and each file is generated only
// if absent, so tests share one.wav and others; a failed generation is recorded by EXPECT_TRUE,
// but the path is still returned.
QString tone(const QString &name, double seconds)
{
    static const QString dir = test::freshDir("clock-media");
    const QString path = dir + "/" + name;
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, seconds, 440));
    }
    return path;
}

// The clock and the sequence over real files, once on each engine.
class PlaybackClockOnEngine : public testing::TestWithParam<EngineKind> {};

} // namespace

// Every TEST_P of the suite runs twice, with EngineKind::Audio and EngineKind::Video, named by
// test::engineName.
INSTANTIATE_TEST_SUITE_P(Engines, PlaybackClockOnEngine, testing::Values(EngineKind::Audio, EngineKind::Video),
                         test::engineName);

TEST(PlaybackClock, TimeTextHasNoHours)
{
    // Minutes never wrap into hours: 4503 s is 75 min 3 s, giving "75:03"; 6000 s gives three
    // minute digits; a negative count shows as "00:00".
    const QList<QPair<qint64, QString>> cases = {{0, "00:00"}, {605, "10:05"}, {4503, "75:03"}, {6000, "100:00"}, {-3, "00:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(PlaybackClock::timeText(seconds), text);
    EXPECT_EQ(PlaybackClock::historyLine("12/12/26 20:00:00", "Band", "Record", "Song", "03:07"),
              "[12/12/26 20:00:00] Band - [Record] - Song [03:07]");
}

TEST_P(PlaybackClockOnEngine, ThreeFilesPlayOneAfterAnother)
{
    Rig r(GetParam());
    // Without this flag no history is written; the stop-after-current test checks that the file
    // never appears.
    r.options.setFlag(opt::System_pLog, true);
    r.add({tone("one.wav", 1.0), tone("two.wav", 1.0), tone("three.wav", 1.0)});
    QSignalSpy stopped(&r.player, &Player::stopped);
    ASSERT_TRUE(r.seq->play());
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 15000));
    EXPECT_EQ(r.started, (QStringList{"one.wav", "two.wav", "three.wav"}));
    // Cleared by the Rig's stopped handler.
    EXPECT_EQ(r.set.at(0).playingIndex, -1);
    EXPECT_FALSE(r.clock->isRunning());
    // One history line per track that played to its end.
    const QStringList lines = QString::fromUtf8(test::readAll(r.history)).split("\r\n", Qt::SkipEmptyParts);
    // Each of the three tracks played to its end, so each left one line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith("] Artist - [Album] - two.wav [00:01]")) << lines[1].toStdString();
}

TEST_P(PlaybackClockOnEngine, PlaybackStopsAtTheEndOfEachSongWhenSet)
{
    Rig r(GetParam());
    // Playback_C makes playback stop when the first song ends: one start, one history line.
    r.options.setFlag(opt::Playback_C, true);
    r.options.setFlag(opt::System_pLog, true);
    r.add({tone("one.wav", 1.0), tone("two.wav", 1.0)});
    QSignalSpy stopped(&r.player, &Player::stopped);
    ASSERT_TRUE(r.seq->play());
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 15000));
    EXPECT_EQ(r.started, QStringList{"one.wav"});
    EXPECT_EQ(r.set.at(0).playingIndex, -1);
    EXPECT_FALSE(r.clock->isRunning());
    // It played to its end: it is in the history.
    EXPECT_EQ(QString::fromUtf8(test::readAll(r.history)).split("\r\n", Qt::SkipEmptyParts).size(), 1);
}

// Hibernating is asked for once, and playing goes on as after any end:
// the line in the history, then the next track.
TEST_P(PlaybackClockOnEngine, HibernateIsAskedOnceAndPlayingGoesOn)
{
    Rig r(GetParam());
    r.options.setFlag(opt::System_pLog, true);
    r.add({tone("one.wav", 1.0), tone("two.wav", 1.0)});
    // The request is emitted once and the setting then falls back to DoNothing, while playback
    // goes on to the second track.
    r.clock->setAfterPlayback(AfterPlayback::Hibernate);
    QSignalSpy requested(r.clock.get(), &PlaybackClock::afterPlaybackRequested);
    QSignalSpy stopped(&r.player, &Player::stopped);
    ASSERT_TRUE(r.seq->play());
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 15000));
    EXPECT_EQ(r.started, (QStringList{"one.wav", "two.wav"}));
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).value<AfterPlayback>(), AfterPlayback::Hibernate);
    EXPECT_EQ(r.clock->afterPlayback(), AfterPlayback::DoNothing);
    const QStringList lines = QString::fromUtf8(test::readAll(r.history)).split("\r\n", Qt::SkipEmptyParts);
    // Both tracks ended normally and were logged; the request did not stop the sequence.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("one.wav"));
}

TEST_P(PlaybackClockOnEngine, StopAfterCurrentAndRemainingTime)
{
    Rig r(GetParam());
    r.add({tone("two-seconds.wav", 2.0), tone("one.wav", 1.0)});
    // With remaining time shown, the tick text counts down from the length, so the first text of
    // the two-second file is "00:02".
    r.clock->setShowsRemaining(true);
    QStringList texts;
    QObject::connect(r.clock.get(), &PlaybackClock::ticked, [&](const PlaybackClock::Reading &reading) {
        texts << reading.text;
    });
    // The clock clears this flag itself when it stops after the track, emitting
    // stopAfterCurrentChanged once; the second file never starts.
    r.clock->setStopAfterCurrent(true);
    QSignalSpy unchecked(r.clock.get(), &PlaybackClock::stopAfterCurrentChanged);
    QSignalSpy stopped(&r.player, &Player::stopped);
    ASSERT_TRUE(r.seq->play());
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 15000));
    EXPECT_EQ(r.started, QStringList{"two-seconds.wav"});
    ASSERT_EQ(unchecked.count(), 1);
    EXPECT_FALSE(r.clock->stopAfterCurrent());
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "00:02"); // counting down from the length
    EXPECT_TRUE(texts.contains("00:01"));
    // No history without the option.
    EXPECT_FALSE(QFileInfo::exists(r.history));
}

TEST_P(PlaybackClockOnEngine, IntroSkipsOnAndWritesNoHistory)
{
    Rig r(GetParam());
    r.options.setFlag(opt::System_pLog, true);
    r.add({tone("four.wav", 4.0), tone("one.wav", 1.0)});
    // Each track plays for one second only: four.wav is cut off, so the whole run takes under 4 s,
    // while one.wav, one second long, reaches its own end and alone is logged.
    r.clock->setIntroSeconds(1);
    QSignalSpy stopped(&r.player, &Player::stopped);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(r.seq->play());
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 15000));
    EXPECT_EQ(r.started, (QStringList{"four.wav", "one.wav"}));
    EXPECT_LT(timer.elapsed(), 4000); // the long one was cut short
    // Only the short one played to its end: the skipped one left no line.
    const QStringList lines = QString::fromUtf8(test::readAll(r.history)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("one.wav"));
}

TEST_P(PlaybackClockOnEngine, ABLoopGoesBackToA)
{
    Rig r(GetParam());
    r.add({tone("four.wav", 4.0)});
    // A-B loop from 0 to 1 second, switched on: positions reported by ticks never pass 1, and 1 is
    // reached at least once.
    r.clock->setLoop(0, 1, true);
    QList<qint64> positions;
    QObject::connect(r.clock.get(), &PlaybackClock::ticked,
                     [&](const PlaybackClock::Reading &reading) { positions << reading.position; });
    ASSERT_TRUE(r.seq->play());
    // 2.6 s is more than two passes of the one-second loop.
    QTest::qWait(2600);
    ASSERT_TRUE(r.player.isActive()); // still looping after the 4-second file would be half done
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), 1);
    EXPECT_GE(std::count(positions.begin(), positions.end(), 1), 1);
    r.player.stop();
}

TEST_P(PlaybackClockOnEngine, PausedStreamNeverEnds)
{
    Rig r(GetParam());
    r.add({tone("one.wav", 1.0)});
    QSignalSpy ended(r.clock.get(), &PlaybackClock::itemEnded);
    ASSERT_TRUE(r.seq->play());
    r.player.setPaused(true);
    // Ticks keep coming (a tick may be on its way when pausing); none ends the item.
    for (int i = 0; i < 20; ++i) {
        // Ticks are driven by hand here; none may end the item while the player is paused.
        r.clock->tick();
        QTest::qWait(100);
    }
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(r.player.isActive());
    r.player.setPaused(false);
    // Restarted after resuming so that the clock's own ticks carry the item to its end.
    r.clock->start();
    EXPECT_TRUE(test::waitFor([&] { return !ended.isEmpty(); }, 10000)) << "it ends once resumed";
}

TEST_P(PlaybackClockOnEngine, CueTrackEndsAtItsOwnLength)
{
    Rig r(GetParam());
    r.options.setFlag(opt::System_pLog, true);
    const QString audio = tone("six.wav", 6.0);
    const QString sheet = QFileInfo(audio).absolutePath() + "/sheet.cue";
    // Two tracks in six.wav: the first from 0, the second from its INDEX 00:04:00, 4 s in; each
    // entry claims 2 s.
    test::writeAll(sheet, "FILE \"six.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    INDEX 01 00:00:00\r\n"
                          "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    INDEX 01 00:04:00\r\n");
    // Both entries start as copies of the sheet's TrackInfo, then differ in track number, title
    // and duration.
    std::vector<TrackInfo> tracks(2, TrackInfo::forFile(sheet));
    tracks[0].track = "1";
    tracks[0].durationSeconds = 2;
    tracks[0].title = "First";
    tracks[1].track = "2";
    tracks[1].durationSeconds = 2;
    tracks[1].title = "Second";
    r.set.addEntries(0, tracks);
    QList<qint64> firstPositions;
    QObject::connect(r.clock.get(), &PlaybackClock::ticked, [&](const PlaybackClock::Reading &reading) {
        // Positions are collected only while the first entry is the playing one.
        if (r.set.at(0).playingIndex == 0)
            firstPositions << reading.position;
    });
    QSignalSpy stopped(&r.player, &Player::stopped);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(r.seq->play());
    ASSERT_TRUE(test::waitFor([&] { return r.set.at(0).playingIndex == 1; }, 10000)) << "the second track follows";
    const qint64 firstLasted = timer.elapsed();
    // Between 1.9 s and 3.9 s: the first track ended near its own 2 s, well before the file's 6 s.
    EXPECT_GE(firstLasted, 1900);
    EXPECT_LT(firstLasted, 3900) << "the first track stopped at its own end, not the file's";
    ASSERT_FALSE(firstPositions.isEmpty());
    EXPECT_LE(*std::max_element(firstPositions.begin(), firstPositions.end()), 2);
    // The second starts at its index: 4 s into the file, so 2 s remain.
    EXPECT_EQ(r.player.cueStart(), 4000);
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 10000));
    const QStringList lines = QString::fromUtf8(test::readAll(r.history)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Each line ends with the entry's own duration, [00:02], not the file's.
    EXPECT_TRUE(lines[0].endsWith("First [00:02]")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("Second [00:02]")) << lines[1].toStdString();
}

TEST_P(PlaybackClockOnEngine, AFileThatInterruptsGivesWayToTheEntryAgain)
{
    // Two runs in fresh rigs: Playback_ExpRP on, then off.
    for (bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "resume on" : "resume off");
        Rig r(GetParam());
        r.options.setFlag(opt::System_pLog, true);
        r.options.setFlag(opt::Playback_ExpRP, resume);
        r.add({tone("ten.wav", 10.0), tone("one.wav", 1.0)});
        ASSERT_TRUE(r.seq->play());
        // Seek and wait until the position is really past 6 s before recording it.
        r.player.seek(6000);
        ASSERT_TRUE(test::waitFor([&] { return r.player.position() >= 6000; }, 3000));
        // What the folder pane does: remember, then play the file.
        r.clock->setInterruption(r.player.position());
        ASSERT_TRUE(r.player.playFile(tone("interrupting.wav", 1.0)));
        // The second start comes after the interrupting file has ended: either ten.wav again
        // (resume on) or the next entry (resume off).
        ASSERT_TRUE(test::waitFor([&] { return r.started.size() == 2; }, 6000));
        if (resume) {
            EXPECT_EQ(r.started, (QStringList{"ten.wav", "ten.wav"}));
            EXPECT_TRUE(test::waitFor([&] { return r.player.position() >= 6000; }, 3000))
                << "it goes on from where it was, not from the start";
        } else {
            EXPECT_EQ(r.started, (QStringList{"ten.wav", "one.wav"}));
        }
        EXPECT_FALSE(r.clock->isInterrupted());
        // ten.wav never played to its end, and the interrupting file is not logged, so no history
        // file exists.
        EXPECT_FALSE(QFileInfo::exists(r.history)) << "the interrupting file is no entry of the history";
        r.player.stop();
    }
}
