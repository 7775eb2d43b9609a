// Blu-ray folders: libbluray reads a hand-made BDMV tree, the main title is
// chosen and read as one stream, and the video engine plays and seeks it.
#include "video/Bluray.h"
#include "video/Playercore.h"

#include "support/BluRayFolder.h"
#include "support/TestUtil.h"

#include <gst/gst.h>

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace tavlo;

namespace {

// Three clips; the short playlist comes first, so only a real choice finds
// the long one, whose two clips play in order.
const test::BluRayFolder &disc()
{
    // Built once and shared by every test here. Clips 0 and 1 last two seconds each and clip 2 one
    // second. Playlist 0 holds clip 2 alone, and playlist 1 holds clips 0 then 1, so the title
    // should be playlist 1 at four seconds.
    static const test::BluRayFolder folder = test::makeBluRayFolder(
        test::freshDir(QStringLiteral("bluray-disc")), {{2.0, 440}, {2.0, 880}, {1.0, 660}}, {{2}, {0, 1}});
    return folder;
}

// Reads the title straight through from `from`, advancing by whatever each read returned, until a
// read gives 0 (the end) or less. A negative result is flagged as a test failure, and the bytes
// gathered so far are returned either way.
QByteArray readTitle(bluray::Disc &d, quint64 from, int chunk)
{
    QByteArray all;
    std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
    for (quint64 at = from;;) {
        const int n = d.read(at, buffer.data(), chunk);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << "read error at " << at;
            return all;
        }
        all.append(reinterpret_cast<const char *>(buffer.data()), n);
        at += quint64(n);
    }
}

// Both sinks are fakesinks that show and play nothing, but with sync=true they still consume
// buffers at clock pace, so positions advance in real time as the waits below expect.
PlayercoreSettings headless()
{
    PlayercoreSettings s;
    s.videoSinkOverride = QStringLiteral("fakesink sync=true");
    s.audioSinkOverride = QStringLiteral("fakesink sync=true");
    return s;
}

} // namespace

TEST(Bluray, IndexFilesAreKnownByTheirPlace)
{
    const struct {
        const char *path;
        bool index;
    } cases[] = {
        {"/media/film/BDMV/index.bdmv", true},
        {"/media/film/bdmv/index.bdmv", true},
        {"file:///media/film/Bdmv/index.bdmv", true},
        {"/media/film/index.bdmv", false},
        {"/media/film/BDMV/MovieObject.bdmv", false},
        {"/media/film/VIDEO/index.bdmv", false},
        {"/media/film/BDMV/STREAM/00000.m2ts", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bluray::isIndexFile(QString::fromLatin1(c.path)), c.index) << c.path;
    EXPECT_EQ(bluray::discFolder(QStringLiteral("/media/film/BDMV/index.bdmv")), QStringLiteral("/media/film"));
    EXPECT_EQ(bluray::discFolder(QStringLiteral("file:///media/film/BDMV/index.bdmv")), QStringLiteral("/media/film"));
}

TEST(Bluray, TheLongestPlaylistIsTheTitleAndItsClipsReadInOrder)
{
    const test::BluRayFolder &folder = disc();
    ASSERT_FALSE(folder.root.isEmpty()) << "ffmpeg could not make the clips";
    QString problem;
    const std::unique_ptr<bluray::Disc> d = bluray::Disc::open(folder.root, problem);
    ASSERT_NE(d, nullptr) << problem.toStdString();
    const bluray::Title &title = d->title();
    // Playlist 1 wins because it runs four seconds against playlist 0's one, even though it is
    // listed second.
    EXPECT_EQ(title.playlist, 1);
    EXPECT_EQ(title.clips, (QStringList{"00000", "00001"}));
    // 2.0 + 2.0 seconds gives 4000 ms, and the libbluray duration may be off by at most 2 ms.
    const qint64 expectedMs = qint64((folder.clipSeconds[0] + folder.clipSeconds[1]) * 1000);
    EXPECT_NEAR(double(title.durationMs), double(expectedMs), 2.0);

    const QByteArray joined = folder.clips[0] + folder.clips[1];
    // The title's size is the two clip files' sizes added together, with nothing between or around
    // them.
    EXPECT_EQ(title.bytes, quint64(joined.size()));
    const QByteArray read = readTitle(*d, 0, 50'000);
    ASSERT_EQ(read.size(), joined.size());
    EXPECT_TRUE(read == joined) << "the title's bytes are not the clips' bytes in order";

    // Reads anywhere, forwards and back, give all the bytes that are there, across
    // the clips' joint too; odd offsets lie between libbluray's access points.
    std::vector<unsigned char> buffer(10'000);
    // Each offset tests a different case. Size − 777 must return just 777 bytes. Offset 1 is the
    // near start. Clip 0's size + 4321 lies inside the second clip. 200'001 is an odd mid offset.
    // Clip 0's size − 100 straddles the joint. Offset 0 seeks back to the start after later reads.
    for (quint64 at : {quint64(joined.size()) - 777, quint64(1), quint64(folder.clips[0].size()) + 4321,
                       quint64(200'001), quint64(folder.clips[0].size()) - 100, quint64(0)}) {
        const int n = d->read(at, buffer.data(), int(buffer.size()));
        // The expected count is min(10000, bytes left). For example, at size − 777 only 777 bytes
        // can come back.
        EXPECT_EQ(n, int(std::min<quint64>(buffer.size(), joined.size() - at))) << at;
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(buffer.data()), n) == joined.mid(qsizetype(at), n))
            << "bytes at " << at;
    }
    // A read at exactly the end returns 0, the end mark that readTitle stops on.
    EXPECT_EQ(d->read(joined.size(), buffer.data(), 100), 0);
}

TEST(Bluray, UnplayableFoldersSayWhy)
{
    const test::BluRayFolder &good = disc();
    ASSERT_FALSE(good.root.isEmpty());

    // An index and movie objects, but no playlist.
    const QString empty = test::freshDir(QStringLiteral("bluray-empty"));
    // The PLAYLIST folder exists but stays empty.
    QDir().mkpath(empty + QStringLiteral("/BDMV/PLAYLIST"));
    QFile::copy(good.root + QStringLiteral("/BDMV/index.bdmv"), empty + QStringLiteral("/BDMV/index.bdmv"));
    QFile::copy(good.root + QStringLiteral("/BDMV/MovieObject.bdmv"),
                empty + QStringLiteral("/BDMV/MovieObject.bdmv"));

    // A playlist whose clip is missing.
    const QString clipless = test::freshDir(QStringLiteral("bluray-clipless"));
    ASSERT_TRUE(test::runTool(QStringLiteral("cp"), {"-r", good.root + QStringLiteral("/BDMV"), clipless}));
    // Every clip file is deleted, so the copied playlists name clips that are not there.
    for (const QString &name : QDir(clipless + QStringLiteral("/BDMV/STREAM")).entryList(QDir::Files))
        QFile::remove(clipless + QStringLiteral("/BDMV/STREAM/") + name);

    // The good tree with the key files of an encrypted disc.
    test::BluRayFolder encrypted = good;
    encrypted.root = test::freshDir(QStringLiteral("bluray-encrypted"));
    ASSERT_TRUE(test::runTool(QStringLiteral("cp"), {"-r", good.root + QStringLiteral("/BDMV"), encrypted.root}));
    test::markAacsEncrypted(encrypted);

    const struct {
        QString root;
        QString problem;
    } cases[] = {
        {empty, bluray::Disc::noTitleText()},
        {clipless, bluray::Disc::noTitleText()},
        {encrypted.root, bluray::Disc::encryptedText()},
    };
    // Each broken tree must fail to open and fill `problem` with the matching user-facing text.
    for (const auto &c : cases) {
        QString problem;
        EXPECT_EQ(bluray::Disc::open(c.root, problem), nullptr) << c.root.toStdString();
        EXPECT_EQ(problem, c.problem) << c.root.toStdString();
    }
}

TEST(Bluray, TheVideoEnginePlaysAndSeeksTheTitle)
{
    const test::BluRayFolder &folder = disc();
    ASSERT_FALSE(folder.root.isEmpty());
    Playercore core;
    QSignalSpy warnings(&core, &Playercore::warning);
    QSignalSpy renderFailures(&core, &Playercore::renderFailed);
    // The engine is given the index file, not the folder. If opening fails, the first warning's
    // text is printed.
    ASSERT_TRUE(core.open(folder.index(), false, headless())) << warnings.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(core.isVideo());
    EXPECT_TRUE(core.hasVideo());
    EXPECT_EQ(core.videoSize(), QSize(320, 240));
    EXPECT_TRUE(renderFailures.isEmpty());

    const double titleMs = (folder.clipSeconds[0] + folder.clipSeconds[1]) * 1000;
    EXPECT_NEAR(double(core.length()), titleMs, 100.0);
    // The stream's time starts where its first clock reference is, a little before its first frame.
    const qint64 start = core.position();
    EXPECT_LT(start, 1000);
    // Playback must advance at least 300 ms past the start within ten seconds.
    ASSERT_TRUE(test::waitFor([&] { return core.position() > start + 300; }, 10000));
    EXPECT_EQ(core.state(), PlaybackEngine::State::Playing);

    // Into the second clip, and back into the first; paused, the place it
    // lands on holds still to be read.
    core.pause();
    ASSERT_TRUE(test::waitFor([&] { return core.state() == PlaybackEngine::State::Paused; }, 10000));
    // With two-second clips, 3000 ms lies in the second clip and 1200 ms lies back in the first.
    for (qint64 target : {qint64(3000), qint64(1200)}) {
        ASSERT_TRUE(core.seek(target));
        gint64 ns = -1;
        EXPECT_TRUE(test::waitFor(
            [&] {
                // The pipeline is queried directly in nanoseconds. Dividing by GST_MSECOND gives
                // milliseconds, and a landing within 100 ms of the target counts.
                return gst_element_query_position(core.pipeline(), GST_FORMAT_TIME, &ns) &&
                       std::abs(ns / GST_MSECOND - target) < 100;
            },
            10000))
            << "the seek to " << target << " did not land; at " << ns / GST_MSECOND;
    }
    core.playOrResume();
    const qint64 landed = core.position();
    EXPECT_TRUE(test::waitFor([&] { return core.position() > landed + 200; }, 10000));
    // Playback then runs on until pollEndOfMedia reports the end of the title.
    EXPECT_TRUE(test::waitFor([&] { return core.pollEndOfMedia(); }, 15000));

    // Stopped mid-title, the disc is let go; Play opens it again from the start.
    core.seek(2000);
    // Stopping drops the whole pipeline, so the next play has to reopen the disc. The mid-title
    // seek just before shows that the old place is not kept.
    core.stop();
    EXPECT_EQ(core.pipeline(), nullptr);
    core.playOrResume();
    ASSERT_EQ(core.state(), PlaybackEngine::State::Playing);
    EXPECT_LT(core.position(), 1000);
    // No warning was raised at any point during the run.
    EXPECT_TRUE(warnings.isEmpty());
}

TEST(Bluray, AFolderWithoutATitleIsToldInWords)
{
    const test::BluRayFolder &good = disc();
    ASSERT_FALSE(good.root.isEmpty());
    const QString root = test::freshDir(QStringLiteral("bluray-notitle"));
    // This tree has only the index and an empty PLAYLIST folder, with no movie objects or clips.
    QDir().mkpath(root + QStringLiteral("/BDMV/PLAYLIST"));
    QFile::copy(good.index(), root + QStringLiteral("/BDMV/index.bdmv"));

    Playercore core;
    QSignalSpy warnings(&core, &Playercore::warning);
    QSignalSpy renderFailures(&core, &Playercore::renderFailed);
    // The failure must surface as exactly one warning carrying noTitleText, with no render failure
    // and no pipeline left behind.
    EXPECT_FALSE(core.open(root + QStringLiteral("/BDMV/index.bdmv"), false, headless()));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(), bluray::Disc::noTitleText());
    EXPECT_TRUE(renderFailures.isEmpty());
    EXPECT_EQ(core.pipeline(), nullptr);
    EXPECT_EQ(core.state(), PlaybackEngine::State::Stopped);
}
