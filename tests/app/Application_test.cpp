// The whole player in this process: real windows, the real audio engine with
// no sound device, a folder of generated files.
#include "app/CommandDispatcher.h"
#include "app/SleepTimer.h"
#include "app/Transport.h"
#include "app/PlaybackCommands.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/SnapshotModule.h"
#include "app/ui/NowPlayingModule.h"
#include "app/ui/CompactWindow.h"
#include "app/ui/InfoBarWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TrayIcon.h"
#include "metadata/FileAdder.h"
#include "playback/Player.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"
#include "support/BrokenMedia.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestUtil.h"
#include "video/ui/SubtitleWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QFileInfo>
#include <QTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QSplashScreen>
#include <QSystemTrayIcon>
#include <QGuiApplication>
#include <QToolTip>
#include <QWheelEvent>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include <xcb/xcb.h>

using namespace tavlo;

namespace {

// The static makes the folder once per process, and each tone is written only if it is missing.
// Every session therefore gets the same three one-second 440 Hz files, a, b and c, in that order.
QStringList folderOfTones()
{
    static const QString dir = test::freshDir("e2e-folder");
    QStringList paths;
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        const QString path = dir + "/" + QString::fromLatin1(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(test::makeTone(path, 1.0, 440));
        }
        paths << path;
    }
    return paths;
}

// One player per test, started on a clean data folder with the files handed to it.
struct Session {
    // The pid in the name keeps this process's single-instance lock apart from any other test
    // process.
    SingleInstance instance{QStringLiteral("e2e-%1").arg(QCoreApplication::applicationPid())};
    std::unique_ptr<Application> app;
    QStringList started; // file names in the order they began
    QStringList hints;   // the tray's hint at each start
    QStringList bars;    // the info bar's text at each start

    // `freshOptions`: start without what an earlier session stored (its play modes, say).
    // `configure` sets options before the start.
    explicit Session(bool freshOptions = true, const std::function<void(Options &)> &configure = {})
    {
        // The playlist data and the play history are removed for every session, and the options
        // file only when freshOptions is true. The options set below come before `configure`,
        // which runs last and so can override them, as the minimize test does with the audio
        // engine.
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        QFile::remove(paths::dataFolder() + "/playbackhistory.txt");
        if (freshOptions)
            QFile::remove(paths::optionsFile());
        EXPECT_TRUE(instance.acquire());
        app = std::make_unique<Application>(instance, folderOfTones());
        app->services().options().setFlag(opt::Audio_UseBASS, true);
        app->services().options().setFlag(opt::System_pLog, true);
        app->services().options().setFlag(opt::InfoBar_Show, true);
        app->services().options().setFlag(opt::Tray_ShowBalloon, true);
        app->services().player().setOutputOverride(0);
        if (configure)
            configure(app->services().options());
        app->start();
        // Connected after the application's own: the announcement has been made.
        QObject::connect(&app->services().player(), &Player::started, [this] {
            started << QFileInfo(app->services().player().playingFile()).fileName();
            hints << app->nowPlaying().tray().hint();
            bars << app->nowPlaying().infoBar().text();
        });
        // The three tones handed over at construction become the first playlist's entries.
        EXPECT_EQ(app->services().playlists().entryCount(0), 3);
    }
    ~Session()
    {
        // Shuts down first, then destroys the application, at the end of every test that made a
        // session, including tests that already called shutdown themselves.
        app->shutdown();
        app.reset();
    }
    // As a click on the menu item: checks it, then performs it.
    void mode(Command c) { app->mainWindow().action(c)->trigger(); }
    // True once the player is no longer active; false if `ms` passes first.
    bool waitStopped(int ms) { return test::waitFor([&] { return !app->services().player().isActive(); }, ms); }
    // The history file holds one CRLF-separated line per track that played to its end. Empty parts
    // are dropped, so a trailing CRLF adds no line.
    QStringList history() const
    {
        return QString::fromUtf8(test::readAll(paths::dataFolder() + "/playbackhistory.txt"))
            .split("\r\n", Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(Application, AFolderPlaysToItsEndAndEachTrackIsAnnounced)
{
    Session s;
    s.app->mainWindow().perform(Command::Play);
    // Three one-second tones end well within 15 seconds.
    ASSERT_TRUE(s.waitStopped(15000));
    EXPECT_EQ(s.started, (QStringList{"a.wav", "b.wav", "c.wav"}));
    ASSERT_EQ(s.hints.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each hint and bar must contain the file name without its four-character ".wav"
        // extension; a failure prints both texts.
        EXPECT_TRUE(s.hints[i].contains(s.started[i].chopped(4))) << s.hints[i].toStdString() << " / " << s.bars[i].toStdString();
        EXPECT_TRUE(s.bars[i].contains(s.started[i].chopped(4))) << s.bars[i].toStdString();
    }
    // One history line for each track that played to its end.
    EXPECT_EQ(s.history().size(), 3);
    // After the last track ends, the playlist marks no entry as playing.
    EXPECT_EQ(s.app->services().playlists().at(0).playingIndex, -1);
}

TEST(Application, EachModeChoosesWhatFollows)
{
    const struct {
        Command mode;
        const char *name;
    } modes[] = {{Command::RepeatAll, "Repeat All"}, {Command::RepeatTrack, "Repeat Track"}, {Command::ShuffleTracks, "Shuffle Tracks"}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.name);
        // A fresh session per mode removes the stored options file, so no mode carries over into
        // the next case.
        Session s;
        s.mode(m.mode);
        s.app->mainWindow().perform(Command::Play);
        // Four starts are enough to tell the modes apart: with three tracks, the fourth start
        // shows Repeat All going back to a.
        ASSERT_TRUE(test::waitFor([&] { return s.started.size() >= 4; }, 20000));
        s.app->mainWindow().perform(Command::Stop);
        EXPECT_EQ(s.app->services().playlists().at(0).playingIndex, -1) << "Stop leaves no entry marked";
        const QStringList first4 = s.started.mid(0, 4);
        // Shuffle's order is random, so for it only "no track follows itself" is checked.
        if (m.mode == Command::RepeatAll) {
            EXPECT_EQ(first4, (QStringList{"a.wav", "b.wav", "c.wav", "a.wav"}));
        }
        else if (m.mode == Command::RepeatTrack)
            EXPECT_EQ(first4, (QStringList{"a.wav", "a.wav", "a.wav", "a.wav"}));
        else
            for (int i = 1; i < 4; ++i)
                EXPECT_NE(first4[i], first4[i - 1]) << first4.join(' ').toStdString();
    }
}

TEST(Application, SleepTimerStopsAfterTwoTracks)
{
    Session s;
    SleepTimer &timer = s.app->services().sleepTimer();
    timer.setAction(SleepTimer::Action::StopPlaying);
    timer.setTrigger(SleepTimer::Trigger::AfterTracks);
    timer.setTrackCount(2);
    // apply reports whether the timer took the settings, and the test stops if it did not.
    ASSERT_TRUE(timer.apply());
    s.app->mainWindow().perform(Command::Play);
    ASSERT_TRUE(s.waitStopped(15000));
    // Waiting 1.5 seconds past the stop would catch a track started afterwards.
    QTest::qWait(1500); // nothing starts again
    // The count is reached as the second track hands over to the third; the
    // timer's next one-second tick stops that one before its end.
    EXPECT_EQ(s.history().size(), 2);
    EXPECT_EQ(s.started.mid(0, 2), (QStringList{"a.wav", "b.wav"}));
    // The third track may have begun before the tick stopped it, so up to three starts are
    // allowed.
    EXPECT_LE(s.started.size(), 3);
    EXPECT_FALSE(s.app->services().player().isActive());
}

// The settings window's run-only controls reach the objects that use them,
// and start from their design state.
TEST(Application, RunOnlySettingsReachTheirOwners)
{
    Session s;
    auto *settings = s.app->mainWindow().findChild<SettingsWindow *>();
    ASSERT_NE(settings, nullptr);
    // The controls are found by object name inside the settings window, which findChild reaches as
    // a descendant of the main window.
    auto *addToStart = settings->findChild<QCheckBox *>(QStringLiteral("CheckBox51"));
    auto *createFolders = settings->findChild<QCheckBox *>(QStringLiteral("CheckBox32"));
    auto *rewind = settings->findChild<QSpinBox *>(QStringLiteral("SpinEdit8"));
    ASSERT_TRUE(addToStart && createFolders && rewind);
    EXPECT_FALSE(addToStart->isChecked());
    EXPECT_FALSE(s.app->services().playlists().addToStart());

    // A click toggles the check box, and the setting reaches its owner at once, without the
    // settings being applied as a whole.
    addToStart->click();
    EXPECT_TRUE(s.app->services().playlists().addToStart());
    createFolders->click();
    EXPECT_TRUE(s.app->snapshot().createsFoldersFromFileNames());
    // Setting the spin box value is enough: the transport reports 12 right after.
    rewind->setValue(12);
    EXPECT_EQ(s.app->services().transport().rewindAfterPause(), 12);
    auto *resume = settings->findChild<QCheckBox *>(QStringLiteral("CheckBox76"));
    ASSERT_TRUE(resume);
    EXPECT_FALSE(resume->isChecked());
    EXPECT_FALSE(s.app->services().player().resumesAfterStop());
    resume->click();
    EXPECT_TRUE(s.app->services().player().resumesAfterStop());
    // The second click clears the option again, so the test ends with add-to-start off.
    addToStart->click();
    EXPECT_FALSE(s.app->services().playlists().addToStart());
}

TEST(Application, ThePositionAtExitIsResumedAtTheNextStart)
{
    const QString dir = test::freshDir("e2e-resume");
    // Thirty seconds is long enough for a seek to 20 s to stay well inside the file.
    ASSERT_TRUE(test::makeTone(dir + "/long.wav", 30.0, 330));
    int remembered = 0;
    {
        Session s;
        s.app->services().options().setFlag(opt::Video_Resume, true);
        ASSERT_TRUE(s.app->services().player().playFile(dir + "/long.wav"));
        // The seek is in milliseconds, while the stored position is in whole seconds, hence the
        // check for 20 up to below 25.
        s.app->services().player().seek(20'000);
        QTest::qWait(500);
        // Shut down explicitly so the stored file and position can be read before the Session goes
        // away; its destructor then shuts down again.
        s.app->shutdown();
        EXPECT_EQ(s.app->services().options().text(opt::PlaybackPos_File), dir + "/long.wav");
        remembered = s.app->services().options().integer(opt::PlaybackPos_Time);
        EXPECT_GE(remembered, 20);
        EXPECT_LT(remembered, 25);
    }
    // false keeps the options file, so the resume flag and the stored position survive into this
    // start. With 20 stored, the wait below looks for 19 500 ms, far past the 3 seconds that
    // playing from zero could reach.
    Session s(false);
    ASSERT_TRUE(s.app->services().player().isActive()) << "the remembered file plays at start";
    EXPECT_EQ(s.app->services().player().playingFile(), dir + "/long.wav");
    // Far past anywhere playing from the start could have reached.
    EXPECT_TRUE(test::waitFor([&] { return s.app->services().player().position() >= remembered * 1000 - 500; }, 3000))
        << "at " << s.app->services().player().position() << " ms";
}

TEST(Application, SubtitlesShowAtTheClocksTicks)
{
    const QString dir = test::freshDir("e2e-subtitles");
    // 100 frames at 25 fps give a four-second clip.
    ASSERT_TRUE(test::gstLaunch(QStringLiteral("videotestsrc num-buffers=100 ! video/x-raw,width=160,height=120,framerate=25/1 "
                                               "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                                    .arg(dir + "/clip.mkv")));
    // Two cues in SRT form with CRLF line ends: the first from 0 to 1.5 s, the second from 1.5 to
    // 4 s.
    test::writeAll(dir + "/clip.srt", "1\r\n00:00:00,000 --> 00:00:01,500\r\nFirst line\r\n\r\n"
                                      "2\r\n00:00:01,500 --> 00:00:04,000\r\nSecond line\r\n");
    Session s;
    // Both video sinks are fakesinks that keep to the clock, so nothing is drawn but the timing is
    // real.
    s.app->services().player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    // Subtitles are switched on before the file plays.
    s.app->mainWindow().action(Command::ShowSubtitles)->setChecked(true);
    ASSERT_TRUE(s.app->services().player().playFile(dir + "/clip.mkv"));
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm6")
            window = w;
    ASSERT_NE(window, nullptr);
    auto *subtitles = qobject_cast<SubtitleWindow *>(window);
    ASSERT_NE(subtitles, nullptr);
    // The first wait allows time for the start; the second covers the 1.5 s until the next cue.
    EXPECT_TRUE(test::waitFor([&] { return subtitles->isVisible() && subtitles->text() == "First line"; }, 3000));
    EXPECT_TRUE(test::waitFor([&] { return subtitles->text() == "Second line"; }, 4000));
    s.app->services().player().stop();
    // Stopping hides the subtitle window at once.
    EXPECT_FALSE(subtitles->isVisible());
}

TEST(Application, SubtitlesTheUserLoadedStayThroughStopAndTheNextVideo)
{
    const QString dir = test::freshDir("e2e-user-subtitles");
    // Two 200-frame clips, eight seconds each at 25 fps.
    for (const char *name : {"first.mkv", "second.mkv"})
        ASSERT_TRUE(test::gstLaunch(
            QStringLiteral("videotestsrc num-buffers=200 ! video/x-raw,width=160,height=120,framerate=25/1 "
                           "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                .arg(dir + "/" + QString::fromLatin1(name))));
    // Not beside either video: only Load Subtitles brings it.
    const QString srt = test::freshDir("e2e-user-subtitles-text") + "/mine.srt";
    // One cue covering nine seconds, longer than either clip, so it shows for the whole of each.
    test::writeAll(srt, "1\r\n00:00:00,000 --> 00:00:09,000\r\nMine\r\n\r\n");
    Session s;
    Player &player = s.app->services().player();
    player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    s.app->mainWindow().action(Command::ShowSubtitles)->setChecked(true);
    SubtitleWindow *subtitles = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm6")
            subtitles = qobject_cast<SubtitleWindow *>(w);
    ASSERT_NE(subtitles, nullptr);

    // Loaded first, through the open dialog answered as a user would pick the file.
    // The name is typed once; the dialog is then confirmed until it takes it.
    QTimer answer;
    // Every 20 ms the timer looks for a modal file dialog. It types the name into the dialog's
    // fileNameEdit once per dialog, tracked by the QPointer. It then calls accept on every tick
    // until the dialog is gone, since a single accept may not yet take the name.
    answer.setInterval(20);
    QPointer<QFileDialog> typedInto;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (dialog != typedInto) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(srt);
            typedInto = dialog;
        }
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The timer runs only around the LoadSubtitles call, so it answers this dialog and no other.
    answer.start();
    s.app->mainWindow().perform(Command::LoadSubtitles);
    answer.stop();
    ASSERT_TRUE(player.playFile(dir + "/first.mkv"));
    EXPECT_TRUE(test::waitFor([&] { return subtitles->isVisible() && subtitles->text() == "Mine"; }, 3000));

    player.stop();
    // Stop hides the window, but the file the user loaded is still shown for the next video.
    EXPECT_FALSE(subtitles->isVisible());
    ASSERT_TRUE(player.playFile(dir + "/second.mkv"));
    EXPECT_TRUE(test::waitFor([&] { return subtitles->isVisible() && subtitles->text() == "Mine"; }, 3000))
        << "kept until another file is loaded";
    player.stop();
}

TEST(Application, AddSilenceHoldsEachNextTrackForItsSeconds)
{
    Session s;
    QSpinBox *seconds = nullptr;
    // TForm22's SpinEdit1 holds the Add Silence seconds.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm22")
            seconds = w->findChild<QSpinBox *>("SpinEdit1");
    ASSERT_NE(seconds, nullptr);
    seconds->setValue(2);

    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts, resumes;
    QObject::connect(&s.app->services().player(), &Player::started, [&] { starts << clock.elapsed(); });
    // Only the end of a hold is recorded, which is when the signal carries false.
    QObject::connect(&s.app->services().transport(), &Transport::silenceChanged, [&](bool holding) {
        if (!holding)
            resumes << clock.elapsed();
    });
    s.app->mainWindow().perform(Command::Play);
    // The first track is not held back.
    EXPECT_FALSE(s.app->services().player().isPaused()) << "Play starts at once";
    // The first hold to end is b's, after a has played through, so by then exactly two starts are
    // recorded.
    ASSERT_TRUE(test::waitFor([&] { return resumes.size() == 1; }, 10000));
    ASSERT_EQ(starts.size(), 2);
    EXPECT_TRUE(s.app->services().player().isActive());
    // The time from b's start to its release. With 2 seconds set, it must be at least 1990 ms,
    // allowing for timer rounding, and less than 3000.
    const qint64 gap = resumes[0] - starts[1];
    EXPECT_GE(gap, 1990);
    EXPECT_LT(gap, 3000);
    // b barely moved while it was held, so its position is still near zero.
    EXPECT_LT(s.app->services().player().position(), 300) << "b.wav waited at its start";
    std::cout << "[ measured ] Add Silence 2 s: b.wav held " << gap << " ms after it started\n";
    s.app->mainWindow().perform(Command::Stop);
}

TEST(Application, AnItemThatBreaksOffWhilePlayingGivesWayToTheNext)
{
    const QString dir = test::freshDir("e2e-breaking");
    const QString breaking = dir + "/breaks.wav";
    // An ADPCM tone of 30 seconds, so the damage can be placed well after the playing position.
    ASSERT_TRUE(test::makeAdpcmTone(breaking, 30.0));
    Session s;
    // Sequential mode makes the entry after the broken one the next to play.
    ASSERT_EQ(checkedPlayMode(s.app->services().commands()), PlayMode::Sequential);
    s.app->services().options().setFlag(opt::Playback_FailedToP, true);
    // Added to the start, the broken file becomes entry 0 and the three tones shift to 1…3.
    // Add-to-start is cleared again right after.
    s.app->services().playlists().setAddToStart(true);
    ASSERT_EQ(s.app->services().playlists().addEntry(TrackInfo::forFile(breaking)), 0);
    s.app->services().playlists().setAddToStart(false);
    QWidget *errorWindow = nullptr;
    // TForm31 is the window that reports the playback error.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm31")
            errorWindow = w;
    ASSERT_NE(errorWindow, nullptr);

    s.app->mainWindow().perform(Command::Play);
    // Play records the start before it returns, so the list already holds breaks.wav.
    ASSERT_EQ(s.started, QStringList{"breaks.wav"});
    Player &player = s.app->services().player();
    ASSERT_TRUE(test::waitFor([&] { return player.position() > 300; }, 5000));
    // Paused, the decoder has read no more than a few seconds ahead.
    player.setPaused(true);
    // filePosition is in milliseconds. The damage begins 3.5 seconds past the current point, so
    // playback runs on briefly before reaching it.
    ASSERT_TRUE(test::damageAdpcmFrom(breaking, double(player.filePosition()) / 1000 + 3.5));
    player.setPaused(false);
    // After resuming, playback reaches the damage, the error window shows, and the player stops
    // before the next entry starts.
    ASSERT_TRUE(test::waitFor([&] { return errorWindow->isVisible(); }, 10000));
    EXPECT_FALSE(player.isActive());
    ASSERT_TRUE(test::waitFor([&] { return s.started.size() == 2; }, 6000));
    // a.wav is entry 1, the one after breaks.wav at 0.
    EXPECT_EQ(s.started.last(), "a.wav") << "the entry after the broken one";
    // The error window closes once the next entry plays.
    EXPECT_FALSE(errorWindow->isVisible());
    EXPECT_TRUE(s.history().isEmpty()) << "a broken item did not play to its end";
    s.app->mainWindow().perform(Command::Stop);
}

// The window follows On Top "While playing": above the others from the first
// track until the playlist runs past its end, and shown all the while.
TEST(Application, OnTopWhilePlayingHoldsTheWindowAboveUntilTheListEnds)
{
    Session s;
    MainWindow &w = s.app->mainWindow();
    // Whether the window is on top is read from its window flags.
    auto onTop = [&w] { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    s.mode(Command::OnTopWhilePlaying);
    EXPECT_FALSE(onTop());
    const QRect geometry = w.geometry();
    w.perform(Command::Play);
    EXPECT_TRUE(onTop());
    // Changing its window flags hides a Qt top-level window. The wait checks that it is shown
    // again, at the same place and size.
    EXPECT_TRUE(test::waitFor([&] { return w.isVisible() && w.geometry() == geometry; }, 3000));
    // Three one-second tracks end within 15 seconds, and when the list runs past its end the flag
    // is cleared.
    ASSERT_TRUE(s.waitStopped(15000));
    EXPECT_EQ(s.started.size(), 3);
    EXPECT_FALSE(onTop());
    EXPECT_TRUE(w.isVisible());
}

namespace {
QStringList filesBelow(const QString &folder)
{
    // Paths are made relative by cutting off the folder and its separator, then sorted so
    // comparisons do not depend on directory order.
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}
} // namespace

// Snapshot from the Tools menu, the tool bar or its key wants a playlist; the
// video menu's takes one without. With "Create folders from file names" the
// picture lands in a folder named after the playing entry's file.
TEST(Application, SnapshotsFromTheMenusAndIntoFoldersNamedAfterTheFile)
{
    const QString dir = test::freshDir("e2e-snapshot-media");
    const QString clip = dir + "/clip.mkv";
    // A ten-second clip of 250 frames at 25 fps.
    ASSERT_TRUE(test::gstLaunch(QStringLiteral("videotestsrc num-buffers=250 ! video/x-raw,width=160,height=120,framerate=25/1 "
                                               "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                                    .arg(clip)));
    const QString folder = test::freshDir("e2e-snapshots");
    Session s;
    Services &services = s.app->services();
    Player &player = services.player();
    // Fakesinks for both sinks, so a picture is available without drawing anything on screen.
    player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    services.options().setText(opt::Video_Folder, folder);
    services.options().setInteger(opt::Video_Format, 1); // file name + index
    services.options().setInteger(opt::Video_Type, 1);   // png
    // With no playlists at all, Snapshot has no entry to work from.
    ASSERT_EQ(services.playlists().deleteAll(), EditResult::Done);
    ASSERT_EQ(services.playlists().count(), 0);

    // Played directly, not from a playlist.
    ASSERT_TRUE(player.playFile(clip));
    ASSERT_TRUE(test::waitFor([&] { return player.position() > 300; }, 5000));
    {
        // The catcher records each message box shown while it lives. Exactly one must appear,
        // asking to add to a playlist, and no file may be written.
        test::MessageBoxCatcher boxes;
        s.app->mainWindow().perform(Command::Snapshot);
        ASSERT_EQ(boxes.seen().size(), 1);
        EXPECT_TRUE(boxes.seen().first().startsWith("Add to playlist|")) << boxes.seen().first().toStdString();
    }
    EXPECT_TRUE(filesBelow(folder).isEmpty());
    // The video menu's snapshot writes straight into the folder, with no playlist needed.
    s.app->mainWindow().perform(Command::VideoSnapshot);
    const QStringList plain = filesBelow(folder);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_FALSE(plain.first().contains('/')) << "no entry plays: the snapshot folder itself";
    EXPECT_TRUE(plain.first().endsWith(".png"));
    EXPECT_FALSE(QImage(folder + "/" + plain.first()).isNull());
    player.stop();

    // A new playlist gets the clip as entry 0, which is played from there, so Snapshot now has an
    // entry to name the folder after.
    services.playlists().createPlaylist();
    services.adder().addFile(clip);
    ASSERT_TRUE(services.playEntry(0, 0));
    ASSERT_TRUE(test::waitFor([&] { return player.position() > 300; }, 5000));
    s.app->snapshot().setCreateFoldersFromFileNames(true);
    s.app->mainWindow().perform(Command::Snapshot);
    // With format 1, the first picture is named after the file with index 0, inside a folder named
    // after the file.
    EXPECT_TRUE(filesBelow(folder).contains("clip.mkv/clip.mkv_0.png")) << texts(filesBelow(folder).join(' '));
    EXPECT_FALSE(QImage(folder + "/clip.mkv/clip.mkv_0.png").isNull());
    player.stop();
}

TEST(Application, APlaylistStillLoadingHoldsTheHandOverAndTheStartUpPlay)
{
    // Two kept playlists; the second, selected one is large.
    QDir(paths::playlistsFolder()).removeRecursively();
    // Both the playlists folder and the options file are cleared, so only what this test saves is
    // read at start.
    QFile::remove(paths::optionsFile());
    const QStringList tones = folderOfTones();
    {
        PlaylistSet kept;
        kept.createPlaylist("Small");
        kept.addEntry(TrackInfo::forFile(tones[2]));
        kept.createPlaylist("Large");
        // The large playlist starts with a real tone, followed by 50 000 paths that do not exist.
        std::vector<TrackInfo> infos{TrackInfo::forFile(tones[0])};
        for (int i = 0; i < 50000; ++i)
            infos.push_back(TrackInfo::forFile(QStringLiteral("/music/%1.mp3").arg(i)));
        kept.addEntries(1, infos);
        // save(…, true) writes the set into the folder the player reads its playlists from.
        ASSERT_TRUE(PlaylistStore(paths::playlistsFolder()).save(kept, true));
    }
    {
        // Options are written on their own before the player exists: play at start, with the audio
        // engine on.
        Options options(paths::optionsFile(), {});
        options.setFlag(opt::Playback_PlayOnS, true);
        options.setFlag(opt::Audio_UseBASS, true);
        ASSERT_TRUE(options.save());
    }
    SingleInstance instance(QStringLiteral("e2e-load-%1").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(instance.acquire());
    // tones[1] is the file handed over at start.
    auto app = std::make_unique<Application>(instance, QStringList{tones[1]});
    app->services().player().setOutputOverride(0);
    app->start();
    PlaylistSet &set = app->services().playlists();

    // The window is up with both tabs before any playlist is in.
    EXPECT_TRUE(app->mainWindow().isVisible());
    // The window is up and both playlists exist while both are still loading; the selected one is
    // index 1.
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.current(), 1);
    EXPECT_TRUE(set.isLoading(0));
    EXPECT_TRUE(set.isLoading(1));
    // The start-up Play waits while the list loads.
    EXPECT_FALSE(app->services().player().isActive()) << "nothing to play yet";

    // Once in, the start-up Play starts its first entry and the handed-over
    // file follows its entries.
    ASSERT_TRUE(test::waitFor([&] { return app->services().player().isActive(); }));
    // The start-up Play begins the selected list's first entry, tones[0].
    EXPECT_EQ(app->services().player().playingFile(), tones[0]);
    EXPECT_EQ(set.at(1).playingIndex, 0);
    // 1 + 50 000 entries plus the handed file, which is appended last at index 50 001.
    ASSERT_EQ(set.entryCount(1), 50002);
    EXPECT_EQ(set.field(1, 50001, Field::Path), tones[1]);
    EXPECT_EQ(set.entryCount(0), 1);
    EXPECT_EQ(set.at(0).name, "Small");
    app->shutdown();
}

TEST(Application, PressingATabPlaysItsPlaylistWhenAsked)
{
    // Each value of the option gets a fresh session.
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "TabPress on" : "TabPress off");
        Session s;
        s.app->services().options().setFlag(opt::Playlist_TabPress, option);
        PlaylistSet &set = s.app->services().playlists();
        Player &player = s.app->services().player();
        // Creating a playlist in code selects it without a tab press, so nothing plays yet.
        set.createPlaylist("Empty");
        auto *tabs = s.app->mainWindow().findChild<QTabBar *>("TabControl1");
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->count(), 2);
        ASSERT_EQ(set.current(), 1);
        EXPECT_FALSE(player.isActive()) << "selecting a new playlist in code is no tab press";

        // A real mouse click at the centre of the first tab.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        EXPECT_EQ(set.current(), 0);
        // With the option on, the press plays that playlist from its first entry.
        EXPECT_EQ(player.isActive(), option);
        if (option) {
            EXPECT_EQ(player.playingFile(), folderOfTones()[0]);
            EXPECT_EQ(set.playingPlaylist(), 0);
            EXPECT_EQ(set.at(0).playingIndex, 0);
        }
        // An empty playlist has nothing to play: what plays goes on.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // The empty list becomes current while play goes on in playlist 0.
        EXPECT_EQ(set.current(), 1);
        EXPECT_EQ(player.isActive(), option);
        if (option) {
            EXPECT_EQ(set.playingPlaylist(), 0);
        }
    }
}

namespace {
// Watches the splash window from outside: when it showed and went, and
// whether the main window was on screen at each moment.
struct SplashWatch : QObject {
    // shown and hidden mark the first Show and the first Hide after it. mainVisibleAtShow starts
    // true and mainVisibleAtHide false, the opposite of what the test expects, so an event that
    // never comes fails the checks. splash is a QPointer and turns null when the window is
    // deleted.
    bool shown = false, hidden = false;
    bool mainVisibleAtShow = true, mainVisibleAtHide = false;
    QSize size;
    bool showsLogo = false;
    QPointer<QWidget> splash;
    static bool mainVisible()
    {
        // The main window is TForm1; true when it is a visible top-level widget.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "TForm1" && w->isVisible())
                return true;
        return false;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the splash window, TForm30, is looked at, and returning false everywhere lets every
        // event through to its target.
        if (watched->objectName() != "TForm30" || !watched->isWidgetType())
            return false;
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            splash = static_cast<QWidget *>(watched);
            mainVisibleAtShow = mainVisible();
            // The size and the logo search need a QSplashScreen. The scan stops at the first pixel
            // with blue above 180 and red below 90.
            if (auto *screen = qobject_cast<QSplashScreen *>(watched)) {
                const QImage image = screen->pixmap().toImage();
                size = image.size();
                // The logo's blue button is somewhere on it.
                for (int y = 0; y < image.height() && !showsLogo; ++y)
                    for (int x = 0; x < image.width() && !showsLogo; ++x) {
                        const QColor c = image.pixelColor(x, y);
                        showsLogo = c.blue() > 180 && c.red() < 90;
                    }
            }
        } else if (event->type() == QEvent::Hide && shown && !hidden) {
            // Only the first Hide after the first Show counts.
            hidden = true;
            mainVisibleAtHide = mainVisible();
        }
        return false;
    }
};
} // namespace

TEST(Application, TheSplashWindowStandsInUntilTheMainWindowShows)
{
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "Spscreen on" : "Spscreen off");
        SplashWatch watch;
        // The filter is installed on the whole application before the session starts the player,
        // so the splash's first Show is caught. It is removed once the constructor returns.
        qApp->installEventFilter(&watch);
        {
            Session s(true, [option](Options &o) { o.setFlag(opt::Interface_Spscreen, option); });
            qApp->removeEventFilter(&watch);
            EXPECT_TRUE(s.app->mainWindow().isVisible());
            EXPECT_EQ(watch.shown, option);
            if (option) {
                EXPECT_FALSE(watch.mainVisibleAtShow) << "it shows while the player starts";
                // 243 × 120 is the expected size of the splash pixmap.
                EXPECT_EQ(watch.size, QSize(243, 120));
                EXPECT_TRUE(watch.showsLogo);
                EXPECT_TRUE(watch.hidden);
                EXPECT_TRUE(watch.mainVisibleAtHide) << "it goes once the main window is there";
                // Not only hidden: the QPointer going null shows the widget was deleted.
                EXPECT_TRUE(test::waitFor([&] { return watch.splash.isNull(); }, 5000)) << "and is gone for good";
            }
        }
        qApp->removeEventFilter(&watch);
    }
}

TEST(Application, TheWheelOverTheVolumeSlidersTakesVolumeSteps)
{
    Session s;
    Options &options = s.app->services().options();
    Transport &transport = s.app->services().transport();
    // With sensitivity 2 the level tops out at 200, and each 120-unit notch moves it by the step
    // of 7.
    options.setInteger(opt::System_VolSens, 2);
    options.setInteger(opt::System_VolStep, 7);
    QSlider *popup = nullptr, *compact = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        // The window check makes sure the TrackBar1 taken is the one inside TForm20.
        if (w->objectName() == "TrackBar1" && w->window()->objectName() == "TForm20")
            popup = qobject_cast<QSlider *>(w);
        if (w->objectName() == "VolumeBar")
            compact = qobject_cast<QSlider *>(w);
    }
    ASSERT_TRUE(popup && compact);
    // Builds a wheel event with the given vertical angle delta and sends it straight to the
    // slider.
    auto turn = [](QSlider *slider, int delta) {
        QWheelEvent wheel(QPointF(slider->rect().center()), QPointF(slider->mapToGlobal(slider->rect().center())),
                          QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
    };
    for (QSlider *slider : {popup, compact}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        // Each slider starts from 100.
        transport.setLevel(100);
        turn(slider, 120);
        EXPECT_EQ(transport.level(), 107);
        // Two notches down: 107 − 14 = 93.
        turn(slider, -240);
        EXPECT_EQ(transport.level(), 93);
        turn(slider, 60); // half a notch: nothing yet
        EXPECT_EQ(transport.level(), 93);
        // Two half notches add up to one: 93 + 7 = 100.
        turn(slider, 60);
        EXPECT_EQ(transport.level(), 100);
        transport.setLevel(197);
        // 197 + 7 would be 204, but the level stops at 200.
        turn(slider, 120);
        EXPECT_EQ(transport.level(), 200) << "the top is sensitivity x 100";
        // The level is also stored in the options.
        EXPECT_EQ(options.integer(opt::Positions_Volume), 200);
    }
}

TEST(Application, MinimizingPausesAVideoAndRestoringResumesItAsSet)
{
    const struct {
        // Each case sets pause-on-minimize and resume-on-restore, and states whether the player
        // must be paused while minimized and playing afterwards.
        bool pause, resume;
        bool pausedWhileMinimized, playingAfter;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mPause " << c.pause << ", rPlay " << c.resume);
        // Playercore plays everything: the item is a video engine's.
        Session s(true, [&c](Options &o) {
            // With the audio engine off, the tone plays through the video engine, which is what
            // the minimize options act on.
            o.setFlag(opt::Audio_UseBASS, false);
            o.setFlag(opt::Video_mPause, c.pause);
            o.setFlag(opt::Video_rPlay, c.resume);
        });
        Player &player = s.app->services().player();
        // The static makes the file once across all cases, and 30 seconds outlasts the minimize
        // and restore.
        static const QString longTone = [] {
            const QString path = test::freshDir("e2e-long") + "/long.wav";
            EXPECT_TRUE(test::makeTone(path, 30.0, 440));
            return path;
        }();
        // Appended after the three tones, as entry 3.
        s.app->services().adder().addFile(longTone);
        ASSERT_EQ(s.app->services().playlists().entryCount(0), 4);
        ASSERT_TRUE(s.app->services().playEntry(0, 3));
        // A non-null player.video() shows that the video engine is the one playing.
        ASSERT_TRUE(test::waitFor([&] { return player.isActive() && player.video() && player.position() > 0; }));
        MainWindow &w = s.app->mainWindow();

        w.showMinimized();
        // The Pause command's checked state must match the player's paused state.
        EXPECT_TRUE(test::waitFor([&] { return player.isPaused() == c.pausedWhileMinimized; }, 3000));
        EXPECT_EQ(s.app->services().commands().isChecked(Command::Pause), c.pausedWhileMinimized);
        w.showNormal();
        ASSERT_TRUE(test::waitFor([&] { return !w.isMinimized(); }, 3000));
        // isPaused differs from playingAfter exactly when the player is in the expected state.
        EXPECT_TRUE(test::waitFor([&] { return player.isPaused() != c.playingAfter; }, 3000));
        EXPECT_TRUE(player.isActive());
    }
}

TEST(Application, ToolTipsShowOnlyWithShowHint)
{
    Session s;
    QWidget *button = nullptr;
    // Takes the first visible main-window control that carries a tip.
    for (QWidget *w : s.app->mainWindow().findChildren<QWidget *>())
        if (w->isVisible() && !w->toolTip().isEmpty()) {
            button = w;
            break;
        }
    ASSERT_TRUE(button) << "a control of the main window with a tool tip";
    // Sends a ToolTip help event at the control's centre straight to it.
    auto ask = [button] {
        const QPoint at = button->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &help);
    };
    s.app->services().options().setFlag(opt::Interface_Hint, false);
    ask();
    // One pass of events gives a tip the chance to show, so none appearing means the hint was
    // refused.
    QCoreApplication::processEvents();
    EXPECT_FALSE(QToolTip::isVisible());
    s.app->services().options().setFlag(opt::Interface_Hint, true);
    ask();
    EXPECT_TRUE(test::waitFor([] { return QToolTip::isVisible(); }, 3000));
    QToolTip::hideText();
}

TEST(Application, TheTrayIconStandsInForTheMinimizedWindowWhenSet)
{
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "ShowWM on" : "ShowWM off");
        Session s(true, [option](Options &o) { o.setFlag(opt::Tray_ShowWM, option); });
        TrayIcon &tray = s.app->nowPlaying().tray();
        MainWindow &w = s.app->mainWindow();
        // The tray icon starts hidden.
        ASSERT_FALSE(tray.isVisible());
        w.showMinimized();
        // Minimizing shows the icon only with the option on.
        EXPECT_EQ(tray.isVisible(), option);
        w.showNormal();
        ASSERT_TRUE(test::waitFor([&] { return !w.isMinimized(); }, 3000));
        EXPECT_FALSE(tray.isVisible()) << "back with the window";
    }
}

namespace {
// A desktop's tray as far as the player can tell: a window of our own owns
// the tray's X selection. Nothing is docked into it, but the icon counts as
// shown. The window is made outside Qt, so that Qt's tray watch alone hears
// of its end.
class TrayHost {
public:
    TrayHost()
    {
        // Without the X11 interface the host does nothing, and its destructor has no window to
        // remove.
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return;
        m_connection = x11->connection();
        // The tray selection for screen 0; whoever owns it counts as the tray.
        const QByteArray name = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (!atom)
            return;
        m_selection = atom->atom;
        // xcb replies are allocated with malloc and must be freed by the caller.
        std::free(atom);
        // A desktop's own tray is left alone: it serves as well.
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        // A failed reply counts as having no owner.
        const bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        if (owned)
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // A 1 × 1 input-only window on the root, never mapped, made only to own the selection.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        // Flushed so the X server records the ownership before Qt is asked whether a tray exists.
        xcb_flush(m_connection);
    }
    ~TrayHost()
    {
        if (!m_window)
            return;
        // Destroying the window ends its ownership of the selection, and the wait gives Qt up to 3
        // seconds to notice the tray is gone.
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        test::waitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 3000);
    }
    // Copying is deleted because each host owns one X window that must be destroyed only once.
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
};
} // namespace

// "Autohide window" on a running player, with a tray and without one. With
// none a hidden window could not be brought back: it stays minimized in the
// task bar.
TEST(Application, AutohideTakesTheMinimizedPlayerToTheTrayOrLeavesItInTheTaskBar)
{
    // On a desktop with a tray of its own the case without one cannot be made.
    const bool desktopTray = QSystemTrayIcon::isSystemTrayAvailable();
    // The case without a tray runs first, and only when the desktop has no tray of its own.
    for (const bool trayExists : {false, true}) {
        if (!trayExists && desktopTray)
            continue;
        SCOPED_TRACE(trayExists ? "with a tray" : "without a tray");
        std::optional<TrayHost> host;
        // Emplaced only with a tray. The optional is destroyed at the end of each iteration, which
        // removes the tray before the next case.
        if (trayExists)
            host.emplace();
        // Qt learns of the tray asynchronously, so the session starts only once Qt's answer
        // matches the case.
        ASSERT_TRUE(test::waitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable() == trayExists; }, 3000));
        Session s(true, [](Options &o) { o.setFlag(opt::Tray_Autohide, true); });
        TrayIcon &tray = s.app->nowPlaying().tray();
        MainWindow &w = s.app->mainWindow();
        ASSERT_TRUE(w.isVisible());
        ASSERT_FALSE(tray.isVisible());
        w.showMinimized();
        EXPECT_EQ(tray.isVisible(), trayExists);
        if (trayExists) {
            // With a tray, minimizing hides the window.
            EXPECT_TRUE(test::waitFor([&] { return !w.isVisible(); }, 3000));
        } else {
            // Without a tray, a pass of events must not hide the window: it stays visible,
            // minimized.
            QCoreApplication::processEvents();
            EXPECT_TRUE(w.isVisible());
        }
        // Restoring from the tray brings the window back shown and normal in both cases.
        tray.perform(TrayAction::Restore, false);
        ASSERT_TRUE(test::waitFor([&] { return w.isVisible() && !w.isMinimized(); }, 3000));
        EXPECT_FALSE(tray.isVisible()) << "it goes with the window back";
    }
}

// "Minimize to tray at startup": the player starts with only its icon (or,
// with no tray, minimized), the splash window still comes and goes, and the
// tray's "Restore" brings the window.
TEST(Application, MinimizeToTrayAtStartupKeepsTheWindowAwayUntilRestored)
{
    const bool desktopTray = QSystemTrayIcon::isSystemTrayAvailable();
    // Four combinations of tray and splash window; the ones without a tray are skipped on a
    // desktop that has its own.
    for (const bool trayExists : {false, true})
        for (const bool splash : {false, true}) {
            if (!trayExists && desktopTray)
                continue;
            SCOPED_TRACE(trayExists ? "with a tray" : "without a tray");
            SCOPED_TRACE(splash ? "with the splash window" : "without it");
            std::optional<TrayHost> host;
            if (trayExists)
                host.emplace();
            ASSERT_TRUE(test::waitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable() == trayExists; }, 3000));
            // The splash watch covers only the session's start.
            SplashWatch watch;
            qApp->installEventFilter(&watch);
            Session s(true, [splash](Options &o) {
                o.setFlag(opt::Tray_ToTray, true);
                o.setFlag(opt::Interface_Spscreen, splash);
            });
            qApp->removeEventFilter(&watch);
            TrayIcon &tray = s.app->nowPlaying().tray();
            MainWindow &w = s.app->mainWindow();
            EXPECT_TRUE(w.isMinimized());
            // The minimized window stays shown only when there is no tray to hold it.
            EXPECT_EQ(w.isVisible(), !trayExists);
            EXPECT_EQ(tray.isVisible(), trayExists);
            EXPECT_EQ(watch.shown, splash);
            EXPECT_EQ(watch.hidden, splash);
            if (splash) {
                EXPECT_TRUE(test::waitFor([&] { return watch.splash.isNull(); }, 5000)) << "gone for good";
            }
            if (!trayExists) {
                // Without a tray, the minimized window must be exposed before it is restored.
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            }

            tray.perform(TrayAction::Restore, false);
            ASSERT_TRUE(test::waitFor([&] { return w.isVisible() && !w.isMinimized(); }, 3000));
            EXPECT_FALSE(tray.isVisible());
            // The handed-over tones are in the list in every case.
            EXPECT_EQ(s.app->services().playlists().entryCount(0), 3);
        }
}

// From the tray to the small panel and on to the main window: the window
// that started in the tray comes back normal, not minimized.
TEST(Application, ThePlayerStartedInTheTrayReachesItsWindowThroughTheSmallPanel)
{
    // The host gives Qt a tray even on a desktop without one.
    TrayHost host;
    ASSERT_TRUE(test::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000));
    Session s(true, [](Options &o) { o.setFlag(opt::Tray_ToTray, true); });
    TrayIcon &tray = s.app->nowPlaying().tray();
    MainWindow &w = s.app->mainWindow();
    CompactWindow &compact = s.app->nowPlaying().compact();
    ASSERT_FALSE(w.isVisible());
    // The tray's small-panel action brings up the compact window.
    tray.smallPanelAction()->trigger();
    ASSERT_TRUE(compact.isVisible());
    // The signal is emitted directly, as the panel's request for the main window.
    emit compact.mainWindowRequested();
    ASSERT_TRUE(test::waitFor([&] { return w.isVisible() && !w.isMinimized(); }, 3000));
    EXPECT_FALSE(tray.isVisible());
}

// Closed while it was still in the tray, the player keeps the window's place
// and its panes as they were: a window never shown has no sizes of its own.
TEST(Application, APlayerClosedFromTheTrayKeepsItsWindowsPlace)
{
    TrayHost host;
    ASSERT_TRUE(test::waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000));
    // The main window's position, size, pane sizes and panel sizes.
    const OptionKey keys[] = {opt::Positions_Top, opt::Positions_Left, opt::Positions_Width, opt::Positions_Height,
                              opt::Positions_P1,  opt::Positions_P2,   opt::View_PanelH,    opt::View_PanelW};
    // Size and pane sizes are stored before start, and the player starts in the tray, so the main
    // window is never shown.
    Session s(true, [](Options &o) {
        o.setFlag(opt::Tray_ToTray, true);
        o.setInteger(opt::Positions_Width, 900);
        o.setInteger(opt::Positions_Height, 640);
        o.setInteger(opt::Positions_P1, 230);
        o.setInteger(opt::Positions_P2, 150);
    });
    ASSERT_FALSE(s.app->mainWindow().isVisible());
    Options &options = s.app->services().options();
    std::vector<int> before;
    for (OptionKey k : keys)
        before.push_back(options.integer(k));
    // Shutdown must succeed, and each key must read the same afterwards; a failure is tagged with
    // the key's name.
    ASSERT_TRUE(s.app->shutdown());
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(options.integer(keys[i]), before[i]) << keys[i].key;
}

TEST(Application, TheMainWindowsTransparencyFollowsItsSettingsAndActivation)
{
    Session s;
    MainWindow &w = s.app->mainWindow();
    Options &options = s.app->services().options();
    // A transparency of 0 is fully opaque.
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0) << "0 is opaque";
    options.setInteger(opt::Interface_Transparency, 51);
    // (255 − 51) / 255 = 204 / 255 ≈ 0.8.
    EXPECT_NEAR(w.windowOpacity(), 204.0 / 255, 0.01);

    // A second window takes activation away from the player.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    options.setFlag(opt::Interface_TranspDis, true);
    // The disable flag only has an effect while the main window is active.
    EXPECT_NEAR(w.windowOpacity(), 204.0 / 255, 0.01) << "not active: still transparent";
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Activation changes reach the opacity asynchronously, so the new value is waited for.
    EXPECT_TRUE(test::waitFor([&] { return qFuzzyCompare(w.windowOpacity(), 1.0); }, 3000)) << "active: opaque";
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(test::waitFor([&] { return std::abs(w.windowOpacity() - 204.0 / 255) < 0.01; }, 3000));
    options.setInteger(opt::Interface_Transparency, 255);
    // 255 is fully transparent, giving opacity 0.
    EXPECT_NEAR(w.windowOpacity(), 0.0, 0.01);
}

TEST(Application, TheSettingsWindowOpensFixedAboveThePlayerAndCentredOnIt)
{
    Session s;
    // The player is moved before the settings window is first opened.
    s.app->mainWindow().move(120, 90);
    s.app->services().commands().perform(Command::Settings);
    QWidget *settings = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "TForm3")
            settings = w;
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    // A fixed size: the minimum and maximum are equal.
    EXPECT_EQ(settings->size(), QSize(606, 542));
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize());
    EXPECT_TRUE(settings->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Opened again after the player moved, it comes up over the player.
    settings->close();
    // The second move places the player elsewhere, so the settings window must follow it rather
    // than keep its first place.
    s.app->mainWindow().move(420, 260);
    // The window system applies the move asynchronously, so the wait makes sure the player is at
    // its new place before the window is reopened.
    ASSERT_TRUE(test::waitFor([&] { return s.app->mainWindow().pos() == QPoint(420, 260); }));
    s.app->services().commands().perform(Command::Settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    // The frame centres of the two windows may differ by at most 4 pixels in x and y together.
    const QPoint offset = settings->frameGeometry().center() - s.app->mainWindow().frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    settings->close();
}
