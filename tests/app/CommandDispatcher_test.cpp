// Commands performed with no window: the dispatcher's own rules, then the
// player's services alone driving the real audio engine on generated files.
#include "app/CommandDispatcher.h"
#include "app/PlaybackClock.h"
#include "app/PlaybackCommands.h"
#include "app/PlaylistSelection.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "platform/Trash.h"
#include "playback/Player.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace tavlo;

TEST(CommandDispatcher, ACommandRunsOnlyWhileItHasAHandlerAndIsEnabled)
{
    CommandDispatcher d;
    QSignalSpy enabled(&d, &CommandDispatcher::enabledChanged);
    int runs = 0;
    EXPECT_FALSE(d.isEnabled(Command::Next));
    EXPECT_FALSE(d.perform(Command::Next)); // not built yet: nothing happens
    d.setHandler(Command::Next, [&] { ++runs; });
    EXPECT_TRUE(d.perform(Command::Next));
    d.setEnabled(Command::Next, false);
    EXPECT_FALSE(d.perform(Command::Next));
    d.setEnabled(Command::Next, true);
    EXPECT_TRUE(d.run(Command::Next));
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(enabled.count(), 3); // on, off, on: one notice per change
    EXPECT_EQ(enabled.at(1).at(1).toBool(), false);
}

TEST(CommandDispatcher, ChecksFollowTheirGroups)
{
    CommandDispatcher d;
    for (Command c : {Command::RepeatAll, Command::ShuffleAlbums, Command::LayoutLDual, Command::LayoutTLeft,
                      Command::Mute, Command::Play})
        d.setHandler(c, [] {});
    // An optional group: at most one, and a second perform unchecks.
    d.perform(Command::RepeatAll);
    d.perform(Command::ShuffleAlbums);
    EXPECT_FALSE(d.isChecked(Command::RepeatAll));
    EXPECT_EQ(checkedPlayMode(d), PlayMode::ShuffleAlbums);
    d.perform(Command::ShuffleAlbums);
    EXPECT_EQ(checkedPlayMode(d), PlayMode::Sequential);
    // A radio group: exactly one once chosen; performing the checked one keeps it.
    d.perform(Command::LayoutLDual);
    d.perform(Command::LayoutTLeft);
    d.perform(Command::LayoutTLeft);
    EXPECT_TRUE(d.isChecked(Command::LayoutTLeft));
    EXPECT_FALSE(d.isChecked(Command::LayoutLDual));
    d.setChecked(Command::LayoutTLeft, false);
    EXPECT_TRUE(d.isChecked(Command::LayoutTLeft));
    // A check of its own toggles; a command without one never shows checked.
    d.perform(Command::Mute);
    EXPECT_TRUE(d.isChecked(Command::Mute));
    d.perform(Command::Play);
    EXPECT_FALSE(d.isChecked(Command::Play));
}

namespace {
QStringList tones()
{
    static const QString dir = test::freshDir("headless-tones");
    QStringList paths;
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        const QString path = dir + "/" + QString::fromLatin1(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(test::makeTone(path, 5.0, 440));
        }
        paths << path;
    }
    return paths;
}

QString playing(Services &s)
{
    return s.player().isActive() ? QFileInfo(s.player().playingFile()).fileName() : QString();
}
} // namespace

// The whole table of transport commands through the dispatcher, with the
// services alone: no main window, and no widget made along the way.
TEST(HeadlessCommands, TransportCommandsDriveTheRealPlayer)
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    const auto widgetsBefore = QApplication::allWidgets().size();
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s.options().setFlag(opt::Audio_UseBASS, true);
    ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
    s.player().setOutputOverride(0);
    s.playlists().createPlaylist();
    for (const QString &path : tones())
        s.adder().addFile(path);
    ASSERT_EQ(s.playlists().entryCount(0), 3);
    CommandDispatcher &d = s.commands();

    const struct {
        Command command;
        std::function<bool()> done;
        const char *what;
    } steps[] = {
        {Command::Play, [&] { return playing(s) == "a.wav"; }, "Play starts the first entry"},
        {Command::Next, [&] { return playing(s) == "b.wav"; }, "Next advances"},
        {Command::Pause, [&] { return s.player().isPaused() && d.isChecked(Command::Pause); }, "Pause pauses"},
        {Command::Pause, [&] { return !s.player().isPaused() && !d.isChecked(Command::Pause); }, "and resumes"},
        {Command::Previous, [&] { return playing(s) == "a.wav"; }, "Previous goes back"},
        {Command::EndOfList, [&] { return playing(s) == "c.wav"; }, "End of list plays the last entry"},
        {Command::Mute, [&] { return d.isChecked(Command::Mute) && s.options().flag(opt::Options_Mute); }, "Mute"},
        {Command::Mute, [&] { return !d.isChecked(Command::Mute); }, "and back"},
        {Command::Stop, [&] { return !s.player().isActive(); }, "Stop stops"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(d.perform(step.command));
        EXPECT_TRUE(test::waitFor(step.done, 5000));
    }
    // Commands without a handler with no window stay off and change nothing.
    EXPECT_FALSE(d.perform(Command::Fullscreen));
    EXPECT_FALSE(s.player().isActive());
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
}

namespace {
// An HTTP server that takes requests and never answers them: an address
// stays opening until the player gives it up. Each first request for a name
// performs the command given for it, while that address is still opening.
struct SlowServer {
    QTcpServer server;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    std::map<QString, std::function<void()>> onRequest;

    SlowServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                held.emplace_back(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QString line = QString::fromLatin1(socket->peek(200)).section(u' ', 1, 1);
                    const auto it = onRequest.find(line.section(u'/', -1));
                    if (it == onRequest.end())
                        return;
                    QTimer::singleShot(0, socket, it->second);
                    onRequest.erase(it);
                });
            }
        });
    }
    QString address(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(name);
    }
};
} // namespace

// Requests made while an address is still opening: the last one wins, and
// the open that gave way touches neither the item that followed nor the marks.
TEST(HeadlessCommands, TheLastRequestMadeWhileAnItemOpensIsWhatPlays)
{
    const QString wav = tones().at(1);
    const struct {
        const char *what;
        QStringList slow;                       // addresses first in the playlist, then the WAV
        std::vector<Command> duringOpens;       // performed while each address opens
        QString playing;                        // what plays in the end ("" nothing)
        int mark;                               // the playing mark in the end
    } cases[] = {
        {"Next while the address opens", {"slow1.mkv"}, {Command::Next}, "b.wav", 1},
        {"Next, and Next again while the next address opens", {"slow1.mkv", "slow2.mkv"},
         {Command::Next, Command::Next}, "b.wav", 2},
        {"Stop while the address opens", {"slow1.mkv"}, {Command::Stop}, "", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s.options().setFlag(opt::Audio_UseBASS, true);
        ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
        s.player().setOutputOverride(0);
        s.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        SlowServer server;
        std::vector<TrackInfo> infos;
        for (int i = 0; i < c.slow.size(); ++i) {
            infos.push_back(TrackInfo::forFile(server.address(c.slow[i])));
            const Command command = c.duringOpens.at(size_t(i));
            server.onRequest[c.slow[i]] = [&s, command] { s.commands().perform(command); };
        }
        infos.push_back(TrackInfo::forFile(wav));
        s.playlists().addEntries(s.playlists().createPlaylist(), infos);

        s.commands().perform(Command::Play); // returns once the first address gave way
        EXPECT_TRUE(server.onRequest.empty()) << "every address was asked for while it opened";
        EXPECT_EQ(playing(s), c.playing);
        EXPECT_EQ(s.playlists().at(0).playingIndex, c.mark);
        if (c.playing.isEmpty()) {
            EXPECT_FALSE(s.clock().isRunning());
            continue;
        }
        // It goes on playing well past the moment the old open gave up.
        EXPECT_TRUE(test::waitFor([&] { return !s.player().isActive() || s.player().position() >= 1500; }, 10000));
        EXPECT_EQ(playing(s), c.playing);
        EXPECT_TRUE(s.clock().isRunning());
        s.player().stop();
    }
}

// A queued item plays between playlist entries: it is announced and
// logged as itself, and the entry it followed as itself.
TEST(HeadlessCommands, AQueuedItemIsAnnouncedAndLoggedAsItself)
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    QDir().mkpath(paths::dataFolder());
    const QString history = paths::dataFolder() + "/playbackhistory.txt";
    QFile::remove(history);
    const QString dir = test::freshDir("queued-history");
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s.options().setFlag(opt::Audio_UseBASS, true);
    s.options().setFlag(opt::System_pLog, true);
    ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
    s.player().setOutputOverride(0);
    std::vector<TrackInfo> infos;
    for (const char *name : {"first", "second", "queued"}) {
        const QString path = dir + "/" + name + ".wav";
        ASSERT_TRUE(test::makeTone(path, 1.0, 440));
        TrackInfo t = TrackInfo::forFile(path);
        t.title = QString::fromLatin1(name).toUpper();
        t.artist = "Band";
        t.album = "Record";
        t.durationSeconds = 1;
        infos.push_back(t);
    }
    const int list = s.playlists().createPlaylist();
    s.playlists().addEntries(list, infos);

    s.selection().selectRow(0);
    s.commands().perform(Command::Play);
    ASSERT_TRUE(s.playingTrack());
    EXPECT_EQ(s.playingTrack()->title, "FIRST");
    s.queue().appendEntries(s.playlists(), list, {2}); // Play itself would take the queue first
    // The end of the first entry plays the queued item; the mark stays on the entry.
    ASSERT_TRUE(test::waitFor([&] { return playing(s) == "queued.wav"; }, 10000));
    EXPECT_EQ(s.playlists().at(list).playingIndex, 0);
    ASSERT_TRUE(s.playingTrack());
    EXPECT_EQ(s.playingTrack()->title, "QUEUED");
    EXPECT_EQ(s.playingTrack()->playlist, s.playlists().at(list).name);
    ASSERT_TRUE(test::waitFor([&] { return playing(s) == "second.wav"; }, 10000));
    EXPECT_EQ(s.playingTrack()->title, "SECOND");
    s.player().stop();
    EXPECT_FALSE(s.playingTrack());

    const QStringList lines = QString::fromUtf8(test::readAll(history)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("] Band - [Record] - FIRST [00:01]")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("] Band - [Record] - QUEUED [00:01]")) << lines[1].toStdString();
}

// A video that is no playlist's entry has nothing after or before it: Next
// and Previous stop it rather than leave it playing without its clock.
TEST(HeadlessCommands, NextOrPreviousWithNothingToPlayStopsAVideo)
{
    const QString dir = test::freshDir("headless-video");
    const QString clip = dir + "/clip.mkv";
    ASSERT_TRUE(test::gstLaunch(QStringLiteral("videotestsrc num-buffers=250 ! video/x-raw,width=160,height=120,framerate=25/1 "
                                               "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                                    .arg(clip)));
    for (Command command : {Command::Next, Command::Previous}) {
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        ASSERT_TRUE(s.player().playFile(clip));
        ASSERT_TRUE(s.player().video());
        ASSERT_TRUE(s.clock().isRunning());
        s.commands().perform(command);
        EXPECT_FALSE(s.player().isActive()) << (command == Command::Next ? "Next" : "Previous");
        EXPECT_FALSE(s.clock().isRunning());
    }
}

TEST(HeadlessCommands, PlaylistCommandsWorkOnThePlainSelection)
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    const auto widgetsBefore = QApplication::allWidgets().size();
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    CommandDispatcher &d = s.commands();
    d.perform(Command::NewPlaylist);
    d.perform(Command::NewPlaylist);
    ASSERT_EQ(s.playlists().count(), 2);
    EXPECT_EQ(s.playlists().current(), 1);
    d.perform(Command::PreviousPlaylist);
    EXPECT_EQ(s.playlists().current(), 0);
    for (const QString &path : tones())
        s.adder().addFile(path);
    // The queue takes the selected rows; Play then starts from the queue.
    d.perform(Command::SelectAll);
    EXPECT_EQ(s.selection().selectedRows(), (QList<int>{0, 1, 2}));
    s.selection().selectRow(2);
    d.perform(Command::AddToQueue);
    ASSERT_EQ(s.queue().count(), 1);
    EXPECT_EQ(QFileInfo(s.queue().items().front().path).fileName(), "c.wav");
    d.perform(Command::BlockPlaylist);
    d.perform(Command::ClearAll); // refused: blocked (told on the error stream)
    EXPECT_EQ(s.playlists().entryCount(0), 3);
    d.perform(Command::BlockPlaylist);
    d.perform(Command::ClearAll);
    EXPECT_EQ(s.playlists().entryCount(0), 0);
    d.perform(Command::DeletePlaylist);
    EXPECT_EQ(s.playlists().count(), 1);
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);
}

TEST(HeadlessCommands, AfterPlaybackGoesBackToDoNothingAndLeavesOtherChecksAlone)
{
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    CommandDispatcher &d = s.commands();
    EXPECT_TRUE(d.isChecked(Command::AfterNothing));
    EXPECT_TRUE(d.isChecked(Command::TimeElapsed));
    d.perform(Command::TimeRemaining);
    d.perform(Command::AfterHibernate);
    EXPECT_EQ(s.clock().afterPlayback(), AfterPlayback::Hibernate);
    EXPECT_FALSE(d.isChecked(Command::AfterNothing));
    // What the clock does as a hibernating item ends: the choice is spent.
    s.clock().setAfterPlayback(AfterPlayback::DoNothing);
    emit s.clock().afterPlaybackRequested(AfterPlayback::DoNothing);
    EXPECT_TRUE(d.isChecked(Command::AfterNothing));
    EXPECT_TRUE(d.isChecked(Command::TimeRemaining));
    EXPECT_TRUE(s.clock().showsRemaining());
}

// On Top "While playing" keeps the main window above the others from the
// start of an item, on either engine, until Stop or the playlist running past
// its end; "Always" keeps it there whatever plays.
TEST(HeadlessCommands, OnTopWhilePlayingFollowsPlayback)
{
    const QString dir = test::freshDir("headless-on-top");
    for (const char *name : {"one.wav", "two.wav"})
        ASSERT_TRUE(test::makeTone(dir + "/" + QString::fromLatin1(name), 1.0, 440));
    for (bool audioEngine : {true, false}) {
        SCOPED_TRACE(audioEngine ? "audio engine" : "video engine");
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s.player().setOutputOverride(0);
        s.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        if (audioEngine) {
            s.options().setFlag(opt::Audio_UseBASS, true);
            ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
        }
        s.playlists().createPlaylist();
        s.adder().addFile(dir + "/one.wav");
        s.adder().addFile(dir + "/two.wav");
        CommandDispatcher &d = s.commands();
        const PlaybackCommands &p = s.playbackCommands();
        QSignalSpy changes(&p, &PlaybackCommands::keepsOnTopChanged);

        EXPECT_TRUE(d.perform(Command::OnTopWhilePlaying));
        EXPECT_TRUE(d.isChecked(Command::OnTopWhilePlaying));
        EXPECT_FALSE(p.keepsOnTop()) << "nothing plays yet";
        d.perform(Command::Play);
        ASSERT_TRUE(s.player().isActive());
        EXPECT_EQ(s.player().video() != nullptr, !audioEngine);
        EXPECT_TRUE(p.keepsOnTop());
        d.perform(Command::Stop);
        EXPECT_FALSE(p.keepsOnTop()) << "Stop";

        d.perform(Command::Play);
        EXPECT_TRUE(p.keepsOnTop());
        ASSERT_TRUE(test::waitFor([&] { return !s.player().isActive(); }, 15000));
        EXPECT_FALSE(p.keepsOnTop()) << "the playlist ran past its end";
        EXPECT_EQ(changes.size(), 4);

        d.perform(Command::AlwaysOnTop);
        EXPECT_TRUE(p.keepsOnTop());
        d.perform(Command::Play);
        d.perform(Command::Stop);
        EXPECT_TRUE(p.keepsOnTop()) << "Always holds through Stop";
        d.perform(Command::AlwaysOnTop);
        EXPECT_FALSE(p.keepsOnTop());

        d.perform(Command::OnTopWhilePlaying);
        d.perform(Command::Play);
        EXPECT_FALSE(p.keepsOnTop()) << "unchecked, a start changes nothing";
        d.perform(Command::Stop);
    }
}

// "Show now playing list": the next track brings its playlist to the front.
TEST(HeadlessCommands, TheNextTrackShowsItsPlaylistWhenSet)
{
    const QString dir = test::freshDir("headless-show-playing");
    ASSERT_TRUE(test::makeTone(dir + "/one.wav", 0.5, 440));
    ASSERT_TRUE(test::makeTone(dir + "/two.wav", 0.5, 440));
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show ? "Spl on" : "Spl off");
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s.options().setFlag(opt::Audio_UseBASS, true);
        ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
        s.player().setOutputOverride(0);
        s.options().setFlag(opt::Playlist_Spl, show);
        s.playlists().createPlaylist();
        s.adder().addFile(dir + "/one.wav");
        s.adder().addFile(dir + "/two.wav");
        ASSERT_TRUE(s.commands().perform(Command::Play));
        ASSERT_EQ(playing(s), "one.wav");
        s.playlists().createPlaylist("Other"); // the user turns to another list
        ASSERT_EQ(s.playlists().current(), 1);
        ASSERT_TRUE(test::waitFor([&] { return playing(s) == "two.wav"; }, 10000));
        EXPECT_EQ(s.playlists().current(), show ? 0 : 1);
        s.commands().perform(Command::Stop);
    }
}

// "Resume playback from last position after stop": Play after Stop starts the
// stopped entry where Stop left it; once another entry played, each starts
// from its beginning.
TEST(HeadlessCommands, PlayAfterStopResumesTheStoppedEntry)
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s.player().setOutputOverride(0);
    s.options().setFlag(opt::Audio_UseBASS, true);
    ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
    s.player().setResumeAfterStop(true);
    s.playlists().createPlaylist();
    for (const QString &path : tones())
        s.adder().addFile(path);
    CommandDispatcher &d = s.commands();
    auto stopAt = [&](qint64 ms) {
        s.player().seek(ms);
        ASSERT_TRUE(test::waitFor([&] { return s.player().position() >= ms; }, 5000));
        d.perform(Command::Stop);
        ASSERT_FALSE(s.player().isActive());
    };

    d.perform(Command::Play);
    ASSERT_EQ(playing(s), "a.wav");
    stopAt(3000);
    d.perform(Command::Play);
    ASSERT_EQ(playing(s), "a.wav");
    EXPECT_GE(s.player().position(), 3000);

    d.perform(Command::Next);
    ASSERT_EQ(playing(s), "b.wav");
    EXPECT_LT(s.player().position(), 2000);
    stopAt(3000);
    d.perform(Command::Play); // the selected row: the first entry
    ASSERT_EQ(playing(s), "a.wav");
    EXPECT_LT(s.player().position(), 2000);
    d.perform(Command::Next);
    ASSERT_EQ(playing(s), "b.wav");
    EXPECT_LT(s.player().position(), 2000) << "its place went when another entry played";
    d.perform(Command::Stop);
}

namespace {
// Answers every question as told and keeps what it was asked and told.
struct AnsweringPrompts final : UserPrompts {
    bool answer = true;
    QStringList asked, told;
    void refuse(const QString &text) override { told << text; }
    void error(const QString &text, const QString &) override { told << text; }
    bool confirm(const QString &question) override
    {
        asked << question;
        return answer;
    }
};

QStringList names(Services &s)
{
    QStringList out;
    for (int i = 0; i < s.playlists().entryCount(0); ++i)
        out << s.playlists().field(0, i, Field::FileName);
    return out;
}
} // namespace

TEST(HeadlessCommands, DeleteSelectedRemovesAsToldAndTrashesFilesOnlyWhenAsked)
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    const QString dir = test::freshDir("delete-selected");
    QStringList files;
    for (const char *name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
        files << dir + "/" + QLatin1String(name);
        ASSERT_TRUE(test::makeTone(files.back(), 0.3, 440));
    }
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    AnsweringPrompts prompts;
    s.setPrompts(&prompts);
    CommandDispatcher &d = s.commands();
    d.perform(Command::NewPlaylist);
    ASSERT_EQ(s.adder().addFiles(files), 5);
    PlaylistSet &set = s.playlists();

    // Asked first and declined: nothing goes.
    s.options().setFlag(opt::Interface_ConfirmD, true);
    prompts.answer = false;
    set.setPlayingIndex(0, 1);
    s.selection().selectRow(0);
    d.perform(Command::DeleteSelected);
    EXPECT_EQ(prompts.asked, QStringList{"Do You really want to delete the selected file(s)?"});
    EXPECT_EQ(names(s).size(), 5);

    // Answered yes: the entries go, the playing mark keeps its number.
    prompts.answer = true;
    d.perform(Command::DeleteSelected);
    EXPECT_EQ(names(s), (QStringList{"b.wav", "c.wav", "d.wav", "e.wav"}));
    EXPECT_EQ(set.at(0).playingIndex, 1);
    EXPECT_TRUE(s.selection().selectedRows().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(files[0])) << "only the entry went";

    // A blocked playlist refuses.
    s.options().setFlag(opt::Interface_ConfirmD, false);
    d.perform(Command::BlockPlaylist);
    s.selection().selectRow(0);
    d.perform(Command::DeleteSelected);
    EXPECT_EQ(names(s).size(), 4);
    d.perform(Command::BlockPlaylist);

    // With the files: declined leaves both; accepted moves them to the trash.
    s.options().setFlag(opt::System_DelFF, true);
    prompts.answer = false;
    s.selection().selectRow(1); // c.wav
    d.perform(Command::DeleteSelected);
    EXPECT_EQ(names(s).size(), 4);
    EXPECT_TRUE(QFileInfo::exists(files[2]));
    prompts.answer = true;
    d.perform(Command::DeleteSelected);
    EXPECT_EQ(names(s), (QStringList{"b.wav", "d.wav", "e.wav"}));
    EXPECT_FALSE(QFileInfo::exists(files[2]));
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/files/c.wav"))
        << "recoverable from the desktop's trash";
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/info/c.wav.trashinfo"));

    // "Stop playback when current file is deleted".
    s.options().setFlag(opt::System_DelFF, false);
    s.options().setFlag(opt::Playlist_Spd, true);
    set.selectPlaylist(0);
    s.selection().selectRow(0);
    d.perform(Command::Play);
    ASSERT_TRUE(test::waitFor([&] { return s.player().isActive(); }));
    s.selection().selectRow(0);
    d.perform(Command::DeleteSelected);
    EXPECT_TRUE(test::waitFor([&] { return !s.player().isActive(); }));
    EXPECT_EQ(names(s), (QStringList{"d.wav", "e.wav"}));
}
