// Folder scans in the background: what a walk finds, in which order, through
// which filters, and how it ends.
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// A player's playlists with a scanner working on them.
struct Scans {
    QString dir = test::freshDir("tree"); // what gets scanned
    Options options{test::freshDir("options") + "/options.ini", {}};
    PlaylistSet set;
    FileAdder adder{set, options};
    FolderScanner &scanner = adder.scanner();
    std::vector<std::pair<int, bool>> finished; // (added, aborted) of each scan

    Scans()
    {
        set.createPlaylist("One");
        QObject::connect(&scanner, &FolderScanner::finished,
                         [this](int added, bool aborted) { finished.emplace_back(added, aborted); });
    }

    bool waitIdle() { return test::waitFor([&] { return !scanner.isRunning(); }, 60000); }

    QStringList column(Field f, int playlist = 0) const
    {
        QStringList out;
        for (int i = 0; i < set.entryCount(playlist); ++i)
            out << set.field(playlist, i, f);
        return out;
    }
    // Paths relative to the scanned folder.
    QStringList paths(int playlist = 0) const
    {
        QStringList out;
        for (const QString &p : column(Field::Path, playlist))
            out << (p.startsWith(dir + "/") ? p.mid(dir.size() + 1) : p);
        return out;
    }
    // Files the MPEG, WAV, FLAC and Ogg readers give an entry whatever they hold.
    void touch(const QStringList &names, int size = 1000)
    {
        for (const QString &n : names)
            test::writeAll(dir + "/" + n, QByteArray(size, '\x11'));
    }
};

bool tagTitle(const QString &path, const QString &title)
{
    return test::runTool("/usr/bin/python3",
                         {"-c",
                          "import sys\nfrom mutagen import id3\nt = id3.ID3()\n"
                          "t.add(id3.TIT2(encoding=3, text=sys.argv[2]))\nt.save(sys.argv[1])",
                          path, title});
}

} // namespace

TEST(FolderScanner, WalksTheTreeInNameOrder)
{
    Scans s;
    s.touch({"B.mp3", "a.wav", "c/z.ogg", "c/y/x.flac", "D.flac", "F.MP3", ".hidden.mp3", "notes.txt", "cover.jpg",
             "unmeasurable.mkv", "$Recycle.Bin/binned.mp3", "RECYCLER/old.mp3", "e/f/g/deep.mp3"});
    QDir().mkpath(s.dir + "/empty");
    // A link back to the top: the walk must not go round.
    ASSERT_TRUE(QFile::link(s.dir, s.dir + "/c/y/up"));

    s.adder.addFolder(s.dir);
    EXPECT_TRUE(s.set.isBusy());
    ASSERT_TRUE(s.waitIdle());
    EXPECT_FALSE(s.set.isBusy());
    EXPECT_EQ(texts(s.paths()), texts(QStringList({".hidden.mp3", "a.wav", "B.mp3", "c/y/x.flac", "c/z.ogg",
                                                   "D.flac", "e/f/g/deep.mp3", "F.MP3"})));
    ASSERT_EQ(s.finished, (std::vector<std::pair<int, bool>>{{8, false}}));
    EXPECT_EQ(s.scanner.count(), 8);

    // Without subfolders only the files at the top.
    ScanRequest top;
    top.folder = s.dir;
    top.includeSubfolders = false;
    s.scanner.start(top);
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(texts(s.paths().mid(8)), texts(QStringList({".hidden.mp3", "a.wav", "B.mp3", "D.flac", "F.MP3"})));
}

TEST(FolderScanner, ModesFilterByKindSizeAndList)
{
    Scans s;
    const QString wav = test::freshDir("source") + "/tone.wav";
    ASSERT_TRUE(test::makeTone(wav, 7, 440));
    // MPEG files just under and just over 100 KB, each with its own title.
    for (const auto &[name, size] : {std::pair{"big.mp3", 101 * 1024}, std::pair{"small.mp3", 99 * 1024}}) {
        const QString path = s.dir + "/" + name;
        ASSERT_TRUE(test::runTool("lame", {"--quiet", "-b", "128", wav, path}));
        ASSERT_TRUE(tagTitle(path, QString(name).section('.', 0, 0)));
        ASSERT_GT(QFileInfo(path).size(), size);
        ASSERT_TRUE(QFile::resize(path, size));
    }
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=3.5",
                                         "-c:v", "mpeg2video", "-b:v", "400k", s.dir + "/clip.mkv"}));
    ASSERT_GT(QFileInfo(s.dir + "/clip.mkv").size(), 100 * 1024);
    test::writeAll(s.dir + "/notes.txt", QByteArray(200 * 1024, 'x'));
    test::writeAll(s.dir + "/tiny.txt", "x");

    struct Row {
        int mode;
        qint64 minimum;
        QString list;
        QStringList expected;
    };
    const qint64 k100 = 100 * 1024;
    const Row rows[] = {
        {ScanRequest::AllSupported, k100, "", {"big.mp3", "clip.mkv", "small.mp3"}},
        {ScanRequest::Video, k100, "", {"clip.mkv"}},
        {ScanRequest::Audio, k100, "", {"big.mp3"}},
        {ScanRequest::Audio, 0, "", {"big.mp3", "small.mp3"}},
        {ScanRequest::Custom, k100, "txt", {"notes.txt"}},
        {ScanRequest::Custom, 0, "*.txt; *.MKV", {"clip.mkv", "notes.txt", "tiny.txt"}},
        {ScanRequest::Custom, 0, "mp3; flac", {"big.mp3", "small.mp3"}},
        {ScanRequest::Custom, 0, "tx; mp", {}},
    };
    int before = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(QString("mode %1, minimum %2, list \"%3\"").arg(r.mode).arg(r.minimum).arg(r.list).toStdString());
        ScanRequest request;
        request.folder = s.dir;
        request.mode = r.mode;
        request.minimumSize = r.minimum;
        request.customList = r.list;
        s.scanner.start(request);
        ASSERT_TRUE(s.waitIdle());
        EXPECT_EQ(texts(s.paths().mid(before)), texts(r.expected));
        before = s.set.entryCount(0);
    }

    // What each kind of entry shows.
    const Playlist &p = s.set.at(0);
    auto entry = [&](const QString &name) {
        for (int i = 0; i < p.entryCount(); ++i)
            if (p.field(i, Field::FileName) == name)
                return p.entryFields(i);
        return QStringList();
    };
    EXPECT_EQ(texts(entry("notes.txt")),
              texts(QStringList({"notes.txt", entry("notes.txt").value(1), "-", "-", "-", "-", "-", "-", "0 kbps",
                                 "notes.txt", s.dir + "/notes.txt", "txt"})));
    EXPECT_EQ(texts(entry("big.mp3").value(int(Field::Title))), texts("big"));
    EXPECT_EQ(texts(entry("clip.mkv").value(int(Field::Title))), texts("clip.mkv"));
    EXPECT_NE(entry("clip.mkv").value(int(Field::Bitrate)), "0 kbps");
}

TEST(FolderScanner, FileOnBothListsWithoutPictureIsMeasuredAsAudio)
{
    // "asf" is on the video and the audio list; this one holds sound alone.
    Scans s;
    s.options.setText(opt::Associations_vExt, "*.asf; *.avi; *.mkv");
    s.options.setText(opt::Associations_aExt, "*.asf; *.mp3; *.flac");
    const QString path = s.dir + "/sound.asf";
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=5.5", "-c:a", "wmav2",
                                         "-b:a", "128k", path}));
    ScanRequest request;
    request.folder = s.dir;
    s.scanner.start(request);
    ASSERT_TRUE(s.waitIdle());
    ASSERT_EQ(s.set.entryCount(0), 1);
    EXPECT_EQ(texts(s.set.field(0, 0, Field::Title)), texts("sound.asf"));
    EXPECT_EQ(texts(s.set.field(0, 0, Field::Duration)), texts("00:05"));
    EXPECT_EQ(texts(s.set.field(0, 0, Field::Bitrate)), texts("128 kbps"));
}

TEST(FolderScanner, KnownFilesAreLeftOut)
{
    Scans s;
    s.touch({"a.mp3", "b.mp3", "sub/c.mp3"});
    ScanRequest request;
    request.folder = s.dir;
    request.skipKnownFiles = true;
    // The second scan is queued behind the first and sees what it added.
    s.scanner.start(request);
    s.scanner.start(request);
    ASSERT_TRUE(s.waitIdle());
    ASSERT_TRUE(test::waitFor([&] { return s.finished.size() == 2 && !s.scanner.isRunning(); }));
    EXPECT_EQ(texts(s.paths()), texts(QStringList({"a.mp3", "b.mp3", "sub/c.mp3"})));
    EXPECT_EQ(s.finished, (std::vector<std::pair<int, bool>>{{3, false}, {0, false}}));

    // Without the option a second scan adds everything again.
    request.skipKnownFiles = false;
    s.scanner.start(request);
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(s.set.entryCount(0), 6);

    // The duplicate option does the same for Add Folder, also for files added one by one.
    Scans t;
    t.options.setFlag(opt::Playlist_DotAD, true);
    t.touch({"a.mp3", "b.mp3", "sub/c.mp3"});
    ASSERT_EQ(t.adder.addFile(t.dir + "/b.mp3"), 1);
    t.adder.addFolder(t.dir);
    ASSERT_TRUE(t.waitIdle());
    t.adder.addFolder(t.dir);
    ASSERT_TRUE(t.waitIdle());
    EXPECT_EQ(texts(t.paths()), texts(QStringList({"b.mp3", "a.mp3", "sub/c.mp3"})));
}

TEST(FolderScanner, AbortEndsTheWholeScanAndKeepsWhatWasAdded)
{
    Scans s;
    // Ten folders, each with its files three levels down.
    QStringList all;
    for (int d = 0; d < 10; ++d)
        for (int f = 0; f < 400; ++f)
            all << QString("d%1/sub/deeper/f%2.mp3").arg(d).arg(f, 3, 10, QLatin1Char('0'));
    s.touch(all, 200);
    s.touch({"later/other.mp3"});
    QObject::connect(&s.scanner, &FolderScanner::countChanged, [&](int count) {
        if (count > 0)
            s.scanner.abort();
    });

    ScanRequest request;
    request.folder = s.dir;
    request.mode = ScanRequest::Audio;
    s.scanner.start(request);
    ScanRequest queued;
    queued.folder = s.dir + "/later";
    s.scanner.start(queued);
    ASSERT_TRUE(s.waitIdle());
    // The queued scan does not start either.
    test::waitFor([] { return false; }, 300);
    EXPECT_FALSE(s.scanner.isRunning());

    ASSERT_EQ(s.finished.size(), 1u);
    const auto [added, aborted] = s.finished.front();
    EXPECT_TRUE(aborted);
    EXPECT_GT(added, 0);
    EXPECT_LT(added, int(all.size())) << "the scan went on after the abort";
    EXPECT_EQ(s.set.entryCount(0), added);
    EXPECT_EQ(s.scanner.count(), added);
    all.sort(); // names sort the same with or without case here
    EXPECT_EQ(texts(s.paths()), texts(all.mid(0, added))) << "the entries found before the abort stay, in order";
    EXPECT_FALSE(s.set.isBusy());
}

TEST(FolderScanner, EntriesGoToThePlaylistTheScanStartedFor)
{
    Scans s;
    s.set.createPlaylist("Two");
    s.set.createPlaylist("Three");
    s.set.selectPlaylist(0);
    s.touch({"a.mp3", "b.mp3"});
    ScanRequest request;
    request.folder = s.dir;
    s.scanner.start(request);
    // Meanwhile the user looks at another tab and moves the scanned one.
    s.set.selectPlaylist(2);
    ASSERT_TRUE(s.set.moveRight(0));
    ASSERT_EQ(texts(s.set.at(1).name), texts("One"));
    EXPECT_TRUE(s.set.isBusy());
    EXPECT_EQ(s.set.deletePlaylist(2), EditResult::Busy);
    ASSERT_TRUE(s.waitIdle());

    EXPECT_EQ(texts(s.paths(1)), texts(QStringList({"a.mp3", "b.mp3"})));
    EXPECT_EQ(s.set.entryCount(0), 0);
    EXPECT_EQ(s.set.entryCount(2), 0);
    EXPECT_EQ(s.set.current(), 2);
    EXPECT_FALSE(s.set.isBusy());
    EXPECT_EQ(s.set.deletePlaylist(2), EditResult::Done);
}

// At exit the event loop is over: what the scans find must still reach the playlists.
TEST(FolderScanner, FinishTakesInEveryQueuedScanWithoutTheEventLoop)
{
    Scans s;
    s.touch({"a.mp3", "b.mp3", "sub/c.mp3"});
    const QString other = test::freshDir("tree-other");
    test::writeAll(other + "/d.mp3", QByteArray(1000, '\x11'));
    ScanRequest first;
    first.folder = s.dir;
    ScanRequest second;
    second.folder = other;
    s.scanner.start(first);
    s.scanner.start(second);
    s.scanner.finish();
    EXPECT_FALSE(s.scanner.isRunning());
    EXPECT_EQ(texts(s.paths()), texts(QStringList({"a.mp3", "b.mp3", "sub/c.mp3", other + "/d.mp3"})));
    ASSERT_EQ(s.finished.size(), 2u);
    EXPECT_FALSE(s.finished[1].second);
    EXPECT_FALSE(s.set.isBusy());
}

TEST(FolderScanner, NamesNoPlaylistCanKeepAreReportedAndTheRestAdded)
{
    Scans s;
    s.touch({"good.mp3", "sub/inner.mp3"});
    // Names written as raw bytes, as another system or an old disk may hold them.
    const QByteArray top = QFile::encodeName(s.dir);
    ASSERT_EQ(::mkdir((top + "/folder\xfe").constData(), 0755), 0);
    for (const QByteArray &name : {QByteArray("/bad\xff.mp3"), QByteArray("/Latin-1 caf\xe9.flac"),
                                   QByteArray("/notes\xff.txt"), QByteArray("/folder\xfe/inside.mp3"),
                                   QByteArray("/two\nlines.mp3")}) {
        const int fd = ::open((top + name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << name.constData();
        ASSERT_EQ(::write(fd, QByteArray(1000, '\x11').constData(), 1000), 1000);
        ::close(fd);
    }
    ASSERT_EQ(QDir(s.dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3)
        << "the names Qt cannot hold are not listed";

    QStringList notices;
    QObject::connect(&s.adder, &FileAdder::notice, [&](const QString &text) { notices << text; });
    s.adder.addFolder(s.dir);
    ASSERT_TRUE(s.waitIdle());
    EXPECT_EQ(texts(s.paths()), texts(QStringList({"good.mp3", "sub/inner.mp3"})));
    // The text file would have given nothing with any name: it is not counted.
    EXPECT_EQ(texts(notices), texts(QStringList({"Not added: 3 files whose names are not valid UTF-8 or hold a line break; "
                                                 "1 folder whose name is not valid UTF-8"})));

    // Handed over on its own, the file with a line break is named in the notice too.
    notices.clear();
    EXPECT_EQ(s.adder.addFile(s.dir + QStringLiteral("/two\nlines.mp3")), 0);
    EXPECT_EQ(notices, QStringList{"Not added: 1 file whose name is not valid UTF-8 or holds a line break"});
}
