/*
 * Tests that drive HandOverReceiver::handle with hand-over messages, each holding a code, a list
 * of arguments and the sender's working folder, against one Player fixture. The fixture wires
 * Options, a PlaylistSet, a FileAdder and the receiver together, and reads results back through
 * its names and paths helpers. Files go straight into a playlist, while folders and drives start a
 * scan in the background. The folder tests therefore wait for the adder's scanner to stop before
 * they read entries. Options flags switch how the receiver works: send-to a named playlist,
 * raising the window, and refusing duplicate paths.
 */
#include "app/HandOverReceiver.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tavlo;

namespace {
// Members are built in declaration order, so options and set must stay above adder and receiver,
// which take references to them; reordering would hand over references to objects not yet built.
struct Player {
    Options options{test::freshDir("opts") + "/options.ini", {}};
    PlaylistSet set;
    FileAdder adder{set, options};
    HandOverReceiver receiver{set, options, adder};

    // Playlist names in set order, for comparing the whole set at once.
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < set.count(); ++i)
            out << set.at(i).name;
        return out;
    }
    // Every entry's stored Path in the given playlist, in entry order.
    QStringList paths(int playlist) const
    {
        QStringList out;
        for (int i = 0; i < set.entryCount(playlist); ++i)
            out << set.field(playlist, i, Field::Path);
        return out;
    }
};

// Three files with media extensions, one plain text file that scans must skip, and one file in a
// subfolder whose name contains a dot; each holds the single byte "x".
QString mediaFolder()
{
    const QString dir = test::freshDir("media");
    test::writeAll(dir + "/b.mp3", "x");
    test::writeAll(dir + "/a.flac", "x");
    test::writeAll(dir + "/notes.txt", "x");
    test::writeAll(dir + "/sub.dir/c.ogg", "x");
    return dir;
}
} // namespace

TEST(HandOverReceiver, AFileGoesToTheCurrentPlaylistOrANewOne)
{
    Player p;
    const QString dir = mediaFolder();
    // The relative name is resolved against the third field, the sender's folder, so the entry
    // holds dir + "/b.mp3".
    p.receiver.handle({HandOverCode::File, {"b.mp3"}, dir}); // relative to the sender's folder
    EXPECT_EQ(p.names(), QStringList{"Playlist 1"});
    EXPECT_EQ(p.paths(0), QStringList{dir + "/b.mp3"});

    // Things that are not files add nothing.
    p.receiver.handle({HandOverCode::File, {"RELOAD"}, dir});
    // A bare word with no such file, a missing path and the folder itself each leave the single
    // entry from above untouched.
    p.receiver.handle({HandOverCode::File, {dir + "/missing.mp3"}, dir});
    p.receiver.handle({HandOverCode::File, {dir}, dir});
    EXPECT_EQ(p.set.entryCount(0), 1);

    // Several files opened at once all arrive, in order.
    p.receiver.handle({HandOverCode::File, {"a.flac", "sub.dir/c.ogg"}, dir});
    EXPECT_EQ(p.paths(0), (QStringList{dir + "/b.mp3", dir + "/a.flac", dir + "/sub.dir/c.ogg"}));
}

// A stream address is kept as it is, not taken for a file under the
// sender's folder, and keeps its place among the files.
TEST(HandOverReceiver, AnAddressBecomesAnEntryInItsPlace)
{
    Player p;
    const QString dir = mediaFolder();
    // Addresses and relative names are mixed in one message to check both kinds keep their given
    // order.
    p.receiver.handle({HandOverCode::File, {"b.mp3", "http://127.0.0.1:8000/live/", "https://h/x.ogg", "a.flac"}, dir});
    EXPECT_EQ(p.paths(0), (QStringList{dir + "/b.mp3", "http://127.0.0.1:8000/live/", "https://h/x.ogg",
                                       dir + "/a.flac"}));
    EXPECT_EQ(p.set.field(0, 1, Field::Title), "http://127.0.0.1:8000/live/") << "no last part: the address";
    EXPECT_EQ(p.set.field(0, 2, Field::Title), "x.ogg");
}

TEST(HandOverReceiver, SendToNamedPlaylist)
{
    Player p;
    const QString dir = mediaFolder();
    // With send-to on, files go to a playlist named "[Newplaylist]", which is appended after the
    // existing playlists when absent.
    p.options.setFlag(opt::Associations_SendTo, true);
    p.set.createPlaylist("Other");
    p.receiver.handle({HandOverCode::File, {dir + "/b.mp3"}, dir});
    EXPECT_EQ(p.names(), (QStringList{"Other", "[Newplaylist]"}));
    EXPECT_EQ(p.paths(1), QStringList{dir + "/b.mp3"});

    // Selecting another playlist first shows that the receiver switches the current playlist back
    // to the named one.
    p.set.selectPlaylist(0);
    p.receiver.handle({HandOverCode::File, {dir + "/a.flac"}, dir});
    EXPECT_EQ(p.set.count(), 2); // found by its exact name, not created again
    EXPECT_EQ(p.set.current(), 1);
    EXPECT_EQ(p.set.entryCount(1), 2);
}

TEST(HandOverReceiver, AFolderBecomesANewNumberedPlaylist)
{
    Player p;
    const QString dir = mediaFolder();
    for (int i = 0; i < 3; ++i)
        p.set.createPlaylist(QStringLiteral("Mine %1").arg(i));
    QSignalSpy started(&p.receiver, &HandOverReceiver::scanStarted);
    // The second argument and the root sender folder come with the folder code; the new playlist
    // is numbered from the playlist count, so three existing playlists give "Playlist 4".
    p.receiver.handle({HandOverCode::FolderAsPlaylist, {dir, "/F"}, "/"});
    ASSERT_EQ(p.set.count(), 4);
    EXPECT_EQ(p.set.at(3).name, "Playlist 4");
    EXPECT_EQ(p.set.current(), 3);
    EXPECT_EQ(started.count(), 1);
    // The scan runs in the background; the playlist cannot be deleted meanwhile.
    ASSERT_TRUE(test::waitFor([&] { return !p.adder.scanner().isRunning(); }));
    // Name order, each subfolder where it comes; other kinds are left out.
    EXPECT_EQ(p.paths(3), (QStringList{dir + "/a.flac", dir + "/b.mp3", dir + "/sub.dir/c.ogg"}));
    // The set stays busy while the scan fills the playlist and is free again once the scanner
    // stops.
    EXPECT_FALSE(p.set.isBusy());

    // With no playlist at all, the first one is made before the folder's own.
    Player empty;
    // The drive code with a trailing slash on the path still yields the same three entries as the
    // folder.
    empty.receiver.handle({HandOverCode::DriveAsPlaylist, {dir + "/", "/MF"}, "/"});
    ASSERT_TRUE(test::waitFor([&] { return !empty.adder.scanner().isRunning(); }));
    EXPECT_EQ(empty.names(), (QStringList{"Playlist 1", "Playlist 2"}));
    EXPECT_EQ(empty.set.entryCount(1), 3);
}

TEST(HandOverReceiver, ClearAndFrontAndCd)
{
    Player p;
    const QString dir = mediaFolder();
    p.receiver.handle({HandOverCode::File, {dir + "/b.mp3"}, dir});
    QSignalSpy raise(&p.receiver, &HandOverReceiver::raiseRequested);
    QSignalSpy cd(&p.receiver, &HandOverReceiver::audioCdRequested);

    // Clearing empties the current playlist; with the to-front flag still off, no raise is asked
    // for.
    p.receiver.handle({HandOverCode::ClearPlaylist, {}, dir});
    EXPECT_EQ(p.set.entryCount(0), 0);
    EXPECT_EQ(raise.count(), 0);

    p.options.setFlag(opt::Associations_ToFront, true);
    // With to-front on, one CD message both asks for a raise and passes the device path as the
    // signal's first argument.
    p.receiver.handle({HandOverCode::AudioCd, {"/media/cdrom"}, dir});
    EXPECT_EQ(raise.count(), 1);
    ASSERT_EQ(cd.count(), 1);
    EXPECT_EQ(cd.at(0).at(0).toString(), "/media/cdrom");
}

TEST(HandOverReceiver, DuplicateOptionRefusesTheSamePath)
{
    Player p;
    const QString dir = mediaFolder();
    p.receiver.handle({HandOverCode::File, {dir + "/b.mp3"}, dir});
    // Without the duplicate option the same path is added twice.
    p.receiver.handle({HandOverCode::File, {dir + "/b.mp3"}, dir});
    EXPECT_EQ(p.set.entryCount(0), 2);
    p.options.setFlag(opt::Playlist_DotAD, true);
    p.receiver.handle({HandOverCode::File, {dir + "/b.mp3"}, dir});
    EXPECT_EQ(p.set.entryCount(0), 2);
}

TEST(HandOverReceiver, ANameThatIsNotUtf8IsReportedNotDropped)
{
    Player p;
    const QString dir = mediaFolder();
    // The byte 0xe9 on its own is not valid UTF-8; the file is created through POSIX open so the
    // raw bytes reach the disk unchanged.
    const QByteArray raw = QFile::encodeName(dir) + "/caf\xe9.mp3";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    QStringList notices;
    QObject::connect(&p.adder, &FileAdder::notice, [&](const QString &text) { notices << text; });
    // A second start's arguments arrive decoded as Qt decodes every name.
    p.receiver.handle({HandOverCode::File, {QFile::decodeName(raw), "b.mp3"}, dir});
    EXPECT_EQ(p.paths(0), QStringList{dir + "/b.mp3"});
    // The bad name is counted in one notice rather than dropped silently, while the valid b.mp3 in
    // the same message is still added.
    EXPECT_EQ(notices, QStringList{"Not added: 1 file whose name is not valid UTF-8 or holds a line break"});
}
