// The file commands through the dispatcher, with the services alone: real
// files moved, copied and trashed on disk, real programs started, a stand-in
// file manager on a bus of the test's own.
#include "app/CommandDispatcher.h"
#include "app/FileOperations.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavlo;

namespace {

// Answers as the test says, and keeps what the user would have read.
struct ScriptedPrompts final : UserPrompts {
    QStringList errors, refusals, asked;
    QString folder, file, filter;
    // The answer every confirm gets.
    bool yes = true;
    void refuse(const QString &text) override { refusals << text; }
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &question) override
    {
        asked << question;
        return yes;
    }
    QString chooseFolder(const QString &caption) override
    {
        asked << caption;
        return folder;
    }
    // Keeps the filter offered by the file chooser, so a test can check which extensions were
    // allowed.
    QString chooseFile(const QString &caption, const QString &offered) override
    {
        asked << caption;
        filter = offered;
        return file;
    }
};

// A program that writes each argument it was given, each ended by a zero byte.
QString argumentWriter(const QString &path, const QString &out)
{
    // printf repeats '%s\0' once for each argument. It writes to "<out>.part" and then renames, so
    // `out` only appears once it is complete, and a wait on its existence never reads half a file.
    test::writeAll(path, QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"%1.part\" && mv \"%1.part\" \"%1\"\n")
                             .arg(out)
                             .toUtf8());
    // Read, write and execute for the owner only, enough for the script to run.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The bytes argumentWriter is expected to leave: each argument in UTF-8 followed by a zero byte,
// e.g. {"a","b"} gives "a\0b\0".
QByteArray zeroEnded(const QStringList &args)
{
    QByteArray out;
    for (const QString &a : args)
        out += a.toUtf8() + '\0';
    return out;
}

// An http address, not a file. The file commands pass over entries like it.
const QString kAddress = QStringLiteral("http://127.0.0.1:1/stream.mp3");

class FileOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes the saved playlists folder, so each test's Services starts without playlists
        // left over from an earlier test.
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s->setPrompts(&prompts);
        dir = test::freshDir("file operations");
        ASSERT_TRUE(test::makeTone(dir + "/tone.wav", 0.2, 440));
        s->playlists().createPlaylist();
    }
    // Prompts are unhooked before Services is destroyed, so nothing reaches them during teardown.
    void TearDown() override
    {
        s->setPrompts(nullptr);
        s.reset();
    }

    PlaylistSet &set() { return s->playlists(); }
    // The index of the displayed playlist.
    int list() { return set().current(); }
    // A copy of the tone under `name` (folders made as needed), added to the displayed playlist.
    QString add(const QString &name)
    {
        const QString path = dir + u'/' + name;
        // Makes subfolders such as "from/" or "sub folder/" before the copy.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::copy(dir + "/tone.wav", path));
        EXPECT_EQ(s->adder().addFile(path), 1);
        return path;
    }
    void addAddress() { set().addEntry(TrackInfo::forFile(kAddress)); }
    QStringList paths(int playlist)
    {
        QStringList out;
        for (int i = 0; i < set().entryCount(playlist); ++i)
            out << set().field(playlist, i, Field::Path);
        return out;
    }
    // What Remove Dead Items would take out: entries whose path is nothing on disk.
    QStringList dead(int playlist)
    {
        QStringList out;
        for (const QString &p : paths(playlist))
            if (p != kAddress && !QFileInfo::exists(p))
                out << p;
        return out;
    }
    bool perform(Command c) { return s->commands().perform(c); }
    bool finished()
    {
        // Waits up to 30 s for the transfer to end; false on timeout.
        return test::waitFor([&] { return !s->fileOperations().isTransferring(); }, 30000);
    }

    ScriptedPrompts prompts;
    std::unique_ptr<Services> s;
    QString dir;
};

} // namespace

TEST_F(FileOperationsTest, MovedEntriesPointToTheirFilesInTheNewFolderEvenWhenTheListChangedMeanwhile)
{
    // Rows are 0 a, 1 b, 2 the address, 3 c. Selecting {0, 2, 3} picks a, the address and c, and
    // leaves b out.
    const QString a = add("from/a song.wav"), b = add("from/b.wav");
    addAddress();
    const QString c = add("from/c.wav");
    const QString to = dir + "/to ü";
    QDir().mkpath(to);
    // A different c.wav is already in the target, so moving c must fail rather than overwrite it.
    test::writeAll(to + "/c.wav", "already here");
    s->selection().selectRows({0, 2, 3});

    // An empty folder is what a cancelled chooser returns.
    prompts.folder = QString();
    EXPECT_TRUE(perform(Command::MoveFilesTo));
    EXPECT_FALSE(s->fileOperations().isTransferring()) << "no folder picked, nothing moves";
    EXPECT_EQ(paths(list()), (QStringList{a, b, kAddress, c}));

    prompts.folder = to;
    QStringList started;
    QObject::connect(&s->fileOperations(), &FileOperations::transferStarted,
                     [&](const QString &caption, int files) { started << caption + u'/' + QString::number(files); });
    ASSERT_TRUE(perform(Command::MoveFilesTo));
    // While the files travel, an entry comes in above them and a new tab before theirs.
    set().setAddToStart(true);
    const QString early = add("early.wav");
    set().setAddToStart(false);
    const int other = set().createPlaylist();
    ASSERT_TRUE(set().movePlaylist(other, 0));
    ASSERT_TRUE(finished());

    // The count is 2, a and c; the address is not counted.
    EXPECT_EQ(started, QStringList{"Moving files to " + to + "/2"}) << "the address is no file";
    // a now points into the target. b was not selected, and c stays where it was because its move
    // failed.
    EXPECT_EQ(paths(1), (QStringList{early, to + "/a song.wav", b, kAddress, c}));
    EXPECT_TRUE(dead(1).isEmpty()) << dead(1).join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(test::readAll(to + "/c.wav"), "already here") << "never overwritten";
    EXPECT_TRUE(QFile::exists(c));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(c)) << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.errors[0].contains(to)) << prompts.errors[0].toStdString();
}

TEST_F(FileOperationsTest, MovingThePlayingFilePlaysOnUndisturbed)
{
    const QString playing = dir + "/playing.wav";
    ASSERT_TRUE(test::makeTone(playing, 4.0, 330));
    ASSERT_EQ(s->adder().addFile(playing), 1);
    // The engine option is turned on before the player engine is enabled.
    s->options().setFlag(opt::Audio_UseBASS, true);
    ASSERT_TRUE(s->player().setAudioEngineEnabled(true));
    s->player().setOutputOverride(0);
    s->selection().selectRow(0);
    ASSERT_TRUE(perform(Command::Play));
    // Waits until playback is active and the position has moved past 0.
    ASSERT_TRUE(test::waitFor([&] { return s->player().isActive() && s->player().position() > 0; }));

    prompts.folder = test::freshDir("playing moved");
    ASSERT_TRUE(perform(Command::MoveFilesTo));
    ASSERT_TRUE(finished());
    EXPECT_EQ(paths(list()), QStringList{prompts.folder + "/playing.wav"});
    // The entry keeps its playing mark at row 0 after its path changes.
    EXPECT_EQ(set().at(list()).playingIndex, 0);
    const qint64 after = s->player().position();
    // Checks that the position goes on rising, by more than 300 past the reading taken after the
    // move.
    EXPECT_TRUE(test::waitFor([&] { return s->player().position() > after + 300; }))
        << "still playing from where it was";
    EXPECT_TRUE(s->player().isActive());
    EXPECT_TRUE(prompts.errors.isEmpty());
    s->player().stop();
}

TEST_F(FileOperationsTest, CopyToCopiesTheBytesAndLeavesTheEntriesAlone)
{
    const QString a = add("a.wav"), b = add("b.wav");
    const QString to = test::freshDir("copy target");
    // b.wav in the target already holds other bytes, so only a can be copied. The failure for b
    // gives the one error that names it.
    test::writeAll(to + "/b.wav", "other b");
    s->selection().selectAllRows();
    prompts.folder = to;
    ASSERT_TRUE(perform(Command::CopyFilesTo));
    ASSERT_TRUE(finished());
    EXPECT_EQ(paths(list()), (QStringList{a, b}));
    EXPECT_EQ(test::readAll(to + "/a.wav"), test::readAll(a));
    EXPECT_EQ(test::readAll(to + "/b.wav"), "other b");
    EXPECT_TRUE(QFile::exists(a));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(b));
}

TEST_F(FileOperationsTest, DeleteAsksThenTrashesTheFilesAndRemovesTheirEntriesOnly)
{
    // Empties the trash, so the checks below cannot be met by files left from earlier runs.
    QDir(trashFolder()).removeRecursively();
    const QString a = add("a.wav"), b = add("b.wav");
    addAddress();
    const QString c = add("c.wav");

    // A blocked list is refused before anything is asked.
    set().toggleBlocked(list());
    // The selection holds a, the address and c. The question below counts 2 files, because the
    // address is not one.
    s->selection().selectRows({0, 2, 3});
    EXPECT_TRUE(perform(Command::DeleteFiles));
    EXPECT_EQ(prompts.refusals, QStringList{"Playlist is blocked"});
    EXPECT_TRUE(prompts.asked.isEmpty());
    set().toggleBlocked(list());

    prompts.yes = false;
    EXPECT_TRUE(perform(Command::DeleteFiles));
    EXPECT_EQ(prompts.asked, QStringList{"Move 2 file(s) to the trash?"});
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_EQ(set().entryCount(list()), 4);

    prompts.yes = true;
    EXPECT_TRUE(perform(Command::DeleteFiles));
    // The address was selected too, but only the entries of trashed files go, so it stays beside
    // the unselected b.
    EXPECT_EQ(paths(list()), (QStringList{b, kAddress}));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(c));
    // The trash keeps the file under files/ and its record under info/ as <name>.trashinfo.
    EXPECT_TRUE(QFile::exists(trashFolder() + "/files/a.wav"));
    EXPECT_TRUE(QFile::exists(trashFolder() + "/info/c.wav.trashinfo"));
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(FileOperationsTest, AFileTheTrashCannotTakeKeepsItsEntryAndTheUserIsTold)
{
    struct stat sandbox, shm;
    // Compares the device ids of the sandbox and /dev/shm, and skips the test when either stat
    // fails or both share a device.
    if (::stat(QFile::encodeName(test::sandbox()).constData(), &sandbox) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        sandbox.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system here";
    QTemporaryDir far(QStringLiteral("/dev/shm/tavlo-trash-XXXXXX"));
    ASSERT_TRUE(far.isValid());
    const QString a = add("a.wav");
    // far.wav sits on the second file system, and the QTemporaryDir removes it when the test ends.
    ASSERT_TRUE(QFile::copy(a, far.path() + "/far.wav"));
    ASSERT_EQ(s->adder().addFile(far.path() + "/far.wav"), 1);
    s->selection().selectAllRows();
    EXPECT_TRUE(perform(Command::DeleteFiles));
    // a was trashed and its entry removed; far.wav stays, and so does its entry.
    EXPECT_EQ(paths(list()), QStringList{far.path() + "/far.wav"});
    EXPECT_TRUE(QFile::exists(far.path() + "/far.wav"));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(far.path() + "/far.wav")) << prompts.errors[0].toStdString();
}

TEST_F(FileOperationsTest, ConvertersGetExactlyThePathsAndAreOffWhileNoneIsSet)
{
    // Rows become 0 a (audio), 1 the address, 2 clip "two".mkv (an entry only, with no file on
    // disk), 3 b.
    const QString a = add("one song.wav");
    addAddress();
    set().addEntry(TrackInfo::forFile(dir + "/clip \"two\".mkv"));
    const QString b = add("b.wav");
    const QString audioOut = dir + "/audio args", videoOut = dir + "/video args";

    for (Command c : {Command::ConvertPlaylist, Command::ConvertSelected}) {
        EXPECT_FALSE(s->commands().isEnabled(c));
        EXPECT_FALSE(perform(c));
    }
    // Setting the video converter alone is enough to enable ConvertSelected.
    s->options().setText(opt::Playback_VConv, argumentWriter(dir + "/video conv.sh", videoOut));
    EXPECT_TRUE(s->commands().isEnabled(Command::ConvertSelected));
    s->options().setText(opt::Playback_AConv, argumentWriter(dir + "/audio conv.sh", audioOut));

    // The first selected entry is audio: the audio converter gets the selected files.
    s->selection().selectRows({0, 1, 2});
    ASSERT_TRUE(perform(Command::ConvertSelected));
    ASSERT_TRUE(test::waitFor([&] { return QFile::exists(audioOut); }));
    // The address is dropped. The clip path is passed whole as one argument, quotes included, even
    // though no such file exists.
    EXPECT_EQ(test::readAll(audioOut), zeroEnded({a, dir + "/clip \"two\".mkv"}));

    // The first selected entry is a video: the video converter gets every file of the list.
    s->selection().selectRows({2, 3});
    ASSERT_TRUE(perform(Command::ConvertPlaylist));
    ASSERT_TRUE(test::waitFor([&] { return QFile::exists(videoOut); }));
    EXPECT_EQ(test::readAll(videoOut), zeroEnded({a, dir + "/clip \"two\".mkv", b}));
    EXPECT_TRUE(prompts.errors.isEmpty());

    // Only the audio converter set: a video is refused with a reason; a program that is not there is said.
    s->options().setText(opt::Playback_VConv, QString());
    // The selection is still {2, 3}, led by a video, and with no video converter this gives the
    // first error.
    EXPECT_TRUE(perform(Command::ConvertSelected));
    // The audio converter now names a program that does not exist. Row 0 is audio, so running it
    // gives the second error, which carries that path.
    s->options().setText(opt::Playback_AConv, dir + "/no such converter");
    s->selection().selectRow(0);
    EXPECT_TRUE(perform(Command::ConvertSelected));
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[0].contains("video converter")) << prompts.errors[0].toStdString();
    EXPECT_TRUE(prompts.errors[1].contains(dir + "/no such converter")) << prompts.errors[1].toStdString();

    s->options().setText(opt::Playback_AConv, QString());
    // With both converters empty, ConvertPlaylist is disabled again.
    EXPECT_FALSE(s->commands().isEnabled(Command::ConvertPlaylist));
}

TEST_F(FileOperationsTest, ReplaceWithFileReadsTheFileIntoTheFirstSelectedEntrysPlace)
{
    const QString a = add("a.wav"), b = add("b.wav"), c = add("c.wav");
    const QString replacement = dir + "/the replacement.flac";
    ASSERT_TRUE(test::makeTone(replacement, 2.2, 660));
    const QString notMedia = dir + "/notes.txt";
    test::writeAll(notMedia, "no sound here");
    prompts.file = replacement;

    // Nothing is selected, so no file is asked for.
    EXPECT_TRUE(perform(Command::ReplaceWithFile));
    EXPECT_TRUE(prompts.asked.isEmpty()) << "nothing selected: nothing asked";

    // Row 1 (b) is the first selected entry, so it is the one replaced.
    s->selection().selectRows({1, 2});
    set().toggleBlocked(list());
    EXPECT_TRUE(perform(Command::ReplaceWithFile));
    EXPECT_EQ(prompts.refusals, QStringList{"Playlist is blocked"});
    EXPECT_TRUE(prompts.asked.isEmpty());
    set().toggleBlocked(list());

    // A file that is no media leaves every entry as it was and gives one error.
    prompts.file = notMedia;
    EXPECT_TRUE(perform(Command::ReplaceWithFile));
    EXPECT_EQ(paths(list()), (QStringList{a, b, c}));
    EXPECT_EQ(prompts.errors.size(), 1);

    prompts.file = replacement;
    // The entry's number is noted first, because the replacement must keep it.
    const QString number = set().field(list(), 1, Field::NumT);
    EXPECT_TRUE(perform(Command::ReplaceWithFile));
    EXPECT_TRUE(prompts.filter.contains("*.flac")) << prompts.filter.toStdString();
    EXPECT_EQ(paths(list()), (QStringList{a, replacement, c}));
    // The 2.2 s tone shows as "00:02".
    EXPECT_EQ(set().field(list(), 1, Field::Duration), "00:02");
    EXPECT_EQ(set().field(list(), 1, Field::Ext), "flac");
    EXPECT_EQ(set().field(list(), 1, Field::NumT), number);
}

namespace {

// Stands in for a file manager on the bus; told to, it refuses.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The uris of each ShowItems call, one list per call.
    QList<QStringList> shown;
    QStringList startupIds;
    bool refuse = false;

public slots:
    // Exported through ExportScriptableSlots. When `refuse` is set, the call is still recorded,
    // but the caller gets a D-Bus error back.
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown << uris;
        startupIds << startupId;
        if (refuse)
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
    }
};

} // namespace

TEST_F(FileOperationsTest, FileLocationAsksTheFileManagerOnTheBusOrOpensTheFolder)
{
    // A private bus, with separately named connections for the fake service and for the client
    // FileOperations uses.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    const QString serviceName = QStringLiteral("fm-service"), clientName = QStringLiteral("fm-client");
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), serviceName);
    ASSERT_TRUE(service.isConnected());
    FakeFileManager fake;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    // FileOperations talks to the file manager over the client connection on this bus.
    s->fileOperations().setFileManager(
        std::make_unique<FileManager>(QDBusConnection::connectToBus(bus.address(), clientName)));

    addAddress();
    const QString file = add("sub folder/Mötley & 100%.wav");
    // The address in row 0 is selected as well, yet only the file's URL is sent.
    s->selection().selectRows({0, 1});
    ASSERT_TRUE(perform(Command::FileLocation));
    ASSERT_TRUE(test::waitFor([&] { return !fake.shown.isEmpty(); }));
    const QString url = QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
    EXPECT_EQ(fake.shown, QList<QStringList>{{url}});
    // Spaces become %20 and ö becomes %C3%B6, the percent sign becomes %25, and & stays as it is.
    EXPECT_TRUE(url.contains("sub%20folder/M%C3%B6tley%20&%20100%25.wav")) << url.toStdString();
    EXPECT_EQ(fake.startupIds, QStringList{QString()});

    // A file manager that refuses, and none on the bus: the desktop's opener opens the folder.
    const QString bin = test::freshDir("fake bin");
    const QString out = dir + "/opened";
    // A fake xdg-open, put first on PATH, records the folder it is asked to open.
    argumentWriter(bin + "/xdg-open", out);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    fake.refuse = true;
    // First the service holds the name but refuses, then the name is released. Both times the
    // opener gets the file's folder as one argument.
    for (const bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "refused" : "no owner");
        if (!owned) {
            EXPECT_TRUE(service.unregisterService("org.freedesktop.FileManager1"));
        }
        QFile::remove(out);
        EXPECT_TRUE(perform(Command::FileLocation));
        EXPECT_TRUE(test::waitFor([&] { return QFile::exists(out); }));
        EXPECT_EQ(test::readAll(out), zeroEnded({dir + "/sub folder"}));
    }
    qputenv("PATH", path);
    // The two calls are the one shown above and the refused one. Once the name is gone, the fake
    // is not called.
    EXPECT_EQ(fake.shown.size(), 2) << "asked once more, then no longer there";
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();

    // Swaps in a FileManager built with no arguments before both bus connections are closed by
    // name.
    s->fileOperations().setFileManager(std::make_unique<FileManager>());
    QDBusConnection::disconnectFromBus(clientName);
    QDBusConnection::disconnectFromBus(serviceName);
}

#include "FileOperations_test.moc"
