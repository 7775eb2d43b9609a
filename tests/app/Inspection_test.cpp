// The inspection modes of the real program: what `tavlo --print-info` and
// `tavlo --scan` print, with no display, no other player and no stored data.
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Exit code, or -1 when the program crashed or timed out, with its output split apart for
// comparison.
struct Result {
    int code = -1;
    QStringList lines; // stdout, one per entry
    QString errors;
};

// Runs the program in a bare environment: no display, and data, settings and
// runtime folders of its own that must stay empty.
class Inspector {
public:
    // Display variables are removed, so the program must run headless; each XDG folder is fresh
    // and open to the owner only.
    Inspector()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            m_env.remove(name);
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = test::freshDir(name);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_env.insert(name, dir);
            // Kept so every run can check afterwards that nothing was written there.
            m_private << dir;
        }
        // A plain C locale, as under cron: names beyond ASCII must still work.
        m_env.insert("LC_ALL", "C");
        m_env.remove("LANG");
    }

    // Runs the program in cwd, so relative arguments resolve there; after 60 s it kills the
    // program, records a failure and returns a Result with code -1 and no lines.
    Result run(const QStringList &args, const QString &cwd)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(cwd);
        p.start(TAVLO_BINARY, args);
        Result r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "no end: " << args.join(' ').toStdString();
            return r;
        }
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Output is decoded as UTF-8 whatever the C locale says, and empty lines are dropped.
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        r.errors = QString::fromUtf8(p.readAllStandardError());
        // Inspection must not write anything to the data, config or runtime folders, so each is
        // checked after every run.
        for (const QString &dir : m_private)
            EXPECT_TRUE(QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                << dir.toStdString() << " was written to";
        return r;
    }

private:
    QProcessEnvironment m_env;
    QStringList m_private;
};

// One printed entry: its twelve fields joined by tabs.
QString line(const QStringList &fields)
{
    return fields.join('\t');
}

} // namespace

TEST(Inspection, PrintInfoPrintsTheEntriesOfEachPath)
{
    const QString dir = test::freshDir("print");
    const QString wav = test::freshDir("source") + "/tone.wav";
    // The clip's name is beyond ASCII to test it under the C locale set by Inspector.
    const QString song = dir + "/song.mp3", clip = dir + QString::fromUtf8("/Żółw.mkv");
    ASSERT_TRUE(test::makeTone(wav, 3.5, 440));
    ASSERT_TRUE(test::runTool("lame", {"--quiet", "-b", "128", wav, song}));
    // The title holds a tab, which would break the tab-separated line; the expected title below
    // has a space in its place.
    ASSERT_TRUE(test::runTool("/usr/bin/python3", {"-c",
                                                   "import sys\nfrom mutagen import id3\nt = id3.ID3()\n"
                                                   "t.add(id3.TIT2(encoding=3, text='Tab\\there'))\n"
                                                   "t.add(id3.TPE1(encoding=3, text='Artist'))\n"
                                                   "t.save(sys.argv[1])",
                                                   song}));
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=3.5",
                                         "-c:v", "mpeg2video", "-b:v", "400k", clip}));
    // The list holds one relative entry and one absolute entry.
    test::writeAll(dir + "/list.m3u", "#EXTM3U\n#EXTINF:3,Artist - Tab\nsong.mp3\n" + clip.toUtf8() + "\n");
    // The rate counts the audio, not the tag mutagen put in front of it.
    const QByteArray head = test::readAll(song).left(10);
    ASSERT_TRUE(head.startsWith("ID3"));
    // ID3v2 stores its size in four bytes of seven bits each, plus the 10-byte header: bytes 0, 0,
    // 2, 1 give 2 << 7 | 1 = 257, so the tag takes 267 bytes.
    const qint64 tagSize = 10 + ((qint64(head[6]) & 0x7f) << 21 | (qint64(head[7]) & 0x7f) << 14
                                 | (qint64(head[8]) & 0x7f) << 7 | (qint64(head[9]) & 0x7f));
    const qint64 songSize = QFileInfo(song).size() - tagSize;
    QProcess mi;
    mi.start("mediainfo", {"--Inform=Video;%BitRate%", clip});
    ASSERT_TRUE(mi.waitForFinished(30000));
    // mediainfo reports bits per second; dividing by 1000 and truncating gives kbps.
    const qint64 clipRate = qint64(mi.readAllStandardOutput().trimmed().toDouble() / 1000);
    ASSERT_GT(clipRate, 0);

    // The rate is audio bytes × 8 over 3 whole seconds over 1000, that is bytes / 375, rounded
    // down to even: 56,000 bytes give 149.3, so 149, then 148.
    const QStringList songFields{"Tab here", "1", "Artist", "", "", "", "00:03", "",
                                 QString::number((songSize / 375) & ~1) + " kbps", "song.mp3", song, "mp3"};
    // The clip has no tags, so its tag fields print "-", where the tagged song prints empty
    // fields.
    QStringList clipFields{QString::fromUtf8("Żółw.mkv"), "4", "-", "-", "-", "-", "00:03", "-",
                           QString::number(clipRate) + " kbps", QString::fromUtf8("Żółw.mkv"), clip, "mkv"};
    Inspector inspector;
    // The second field numbers entries across all paths in order: the song is 1, the list's two
    // entries 2 and 3, the clip 4.
    const Result r = inspector.run({"--print-info", "song.mp3", "list.m3u", QString::fromUtf8("Żółw.mkv")}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(texts(r.errors), texts(""));
    QStringList listed = songFields;
    // The list's first entry is the same song file, so only its number differs.
    listed[1] = "2";
    QStringList listedClip = clipFields;
    listedClip[1] = "3";
    EXPECT_EQ(texts(r.lines), texts(QStringList({line(songFields), line(listed), line(listedClip), line(clipFields)})));
}

TEST(Inspection, ScanPrintsEverySupportedFileInScanOrder)
{
    const QString one = test::freshDir("scan-one"), two = test::freshDir("scan-two");
    // Files of 100 bytes of 0x11 hold no real audio; notes.txt must not appear in the scan.
    for (const char *name : {"b.mp3", "sub/c.flac", "notes.txt", "sub/deeper/d.ogg"})
        test::writeAll(one + "/" + name, QByteArray(100, '\x11'));
    test::writeAll(two + "/e.mp3", QByteArray(100, '\x11'));
    // A WAV header that says 10 s at 176,400 bytes a second.
    QByteArray wav("RIFF\xc4\xea\x1a\x00" "WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00"
                   "\x10\xb1\x02\x00\x04\x00\x10\x00" "data\xa0\xea\x1a\x00",
                   44);
    test::writeAll(one + "/A.wav", wav);

    Inspector inspector;
    const Result r = inspector.run({"--scan", one, two}, one);
    EXPECT_EQ(r.code, 0);
    QStringList paths, numbers;
    for (const QString &l : r.lines) {
        const QStringList fields = l.split('\t');
        ASSERT_EQ(fields.size(), 12) << l.toStdString();
        numbers << fields[1];
        paths << fields[10];
    }
    // Each folder's files come before its subfolders, and the second folder follows the first;
    // numbers keep counting across both folders.
    EXPECT_EQ(texts(paths), texts(QStringList({one + "/A.wav", one + "/b.mp3", one + "/sub/c.flac",
                                               one + "/sub/deeper/d.ogg", two + "/e.mp3"})));
    EXPECT_EQ(texts(numbers), texts(QStringList({"1", "2", "3", "4", "5"})));
    ASSERT_EQ(r.lines.size(), 5);
    // 176,400 bytes a second × 8 / 1000 is 1411.2, printed as 1411 kbps; the length comes from the
    // header, not the file size.
    EXPECT_EQ(texts(r.lines[0]), texts(line({"A.wav", "1", "-", "-", "-", "-", "00:10", "-", "1411 kbps", "A.wav",
                                             one + "/A.wav", "wav"})));
}

TEST(Inspection, MissingPathsFailWithAMessage)
{
    const QString dir = test::freshDir("missing");
    test::writeAll(dir + "/there.wav", QByteArray(100, '\x11'));
    Inspector inspector;

    // A missing path makes the exit code 1 and is named on stderr.
    const Result info = inspector.run({"--print-info", "nowhere.mp3", "there.wav"}, dir);
    EXPECT_EQ(info.code, 1);
    EXPECT_TRUE(info.errors.contains("nowhere.mp3")) << info.errors.toStdString();
    ASSERT_EQ(info.lines.size(), 1) << "the paths that exist are still printed";
    EXPECT_TRUE(info.lines[0].startsWith("there.wav\t1\t"));

    const Result scan = inspector.run({"--scan", dir + "/nofolder"}, dir);
    EXPECT_EQ(scan.code, 1);
    EXPECT_TRUE(scan.errors.contains("nofolder")) << scan.errors.toStdString();
    EXPECT_TRUE(scan.lines.isEmpty());

    // --scan with no folder is an error with a message and no output.
    const Result bare = inspector.run({"--scan"}, dir);
    EXPECT_NE(bare.code, 0);
    EXPECT_FALSE(bare.errors.isEmpty());
    EXPECT_TRUE(bare.lines.isEmpty());
}

TEST(Inspection, PrintInfoOfAFolderPrintsWhatAddingItAdds)
{
    // Adding a folder, or a cue sheet over several files, scans the folder.
    const QString dir = test::freshDir("folder");
    test::writeAll(dir + "/a.mp3", QByteArray(100, '\x11'));
    test::writeAll(dir + "/sub/b.flac", QByteArray(100, '\x11'));
    test::writeAll(dir + "/disc.cue", "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                      "FILE \"sub/b.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    Inspector inspector;
    // Both the folder and the cue sheet must list the same two files, the subfolder's file
    // included.
    for (const QString &path : {dir, dir + "/disc.cue"}) {
        SCOPED_TRACE(path.toStdString());
        const Result r = inspector.run({"--print-info", path}, dir);
        EXPECT_EQ(r.code, 0);
        QStringList paths;
        for (const QString &l : r.lines)
            paths << l.section('\t', 10, 10);
        EXPECT_EQ(texts(paths), texts(QStringList({dir + "/a.mp3", dir + "/sub/b.flac"})));
    }
}
