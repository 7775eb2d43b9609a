#include "playlists/CueSheet.h"
#include "support/TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <limits>

using namespace tavlo;

TEST(CueSheet, ReadsTracksByTokens)
{
    const QString dir = test::freshDir("cue");
    test::writeAll(dir + "/album.cue",
                   "REM GENRE Rock\r\n"
                   "PERFORMER \"The Band\"\r\n"
                   "TITLE \"Live at the Hall\"\r\n"
                   "FILE \"side a.flac\" WAVE\r\n"
                   "  TRACK 01 AUDIO\r\n"
                   "    TITLE \"Opening\"\r\n"
                   "    INDEX 01 00:00:00\r\n"
                   "  TRACK 2 AUDIO\r\n"          // no leading zero
                   "    INDEX 00 03:58:10\r\n"     // pre-gap: not the start
                   "    INDEX 01 04:02:74\r\n"
                   "FILE sideb.wav WAVE\n"          // unquoted, LF only
                   "\tTRACK 03 AUDIO\n"
                   "\t\tPERFORMER Guest\n"
                   "\t\tINDEX 01   101:07:00\n");    // over 99 minutes
    const auto sheet = readCueSheet(dir + "/album.cue");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->performer, "The Band");
    EXPECT_EQ(sheet->title, "Live at the Hall");
    EXPECT_EQ(sheet->firstFile, dir + "/side a.flac");
    ASSERT_EQ(sheet->tracks.size(), 3u);

    const struct {
        int number;
        qint64 start;
        const char *file;
    } expected[] = {{1, 0, "/side a.flac"}, {2, 242, "/side a.flac"}, {3, 101 * 60 + 7, "/sideb.wav"}};
    for (const auto &e : expected) {
        const CueTrack *t = sheet->track(e.number);
        ASSERT_NE(t, nullptr) << e.number;
        EXPECT_EQ(t->startSeconds, e.start) << e.number;
        EXPECT_EQ(t->file, dir + QString::fromLatin1(e.file)) << e.number;
    }
    EXPECT_EQ(sheet->track(1)->title, "Opening");
    EXPECT_EQ(sheet->track(3)->performer, "Guest");
    EXPECT_EQ(sheet->track(4), nullptr);
    EXPECT_FALSE(readCueSheet(dir + "/missing.cue"));
}

// A name that starts with ':' is a file beside the sheet, not a Qt resource.
TEST(CueSheet, FileNamesResolveBesideTheSheet)
{
    const QString dir = test::freshDir("cue-colon");
    test::writeAll(dir + "/album.cue", "FILE \":side a.wav\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n");
    const auto sheet = readCueSheet(dir + "/album.cue");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->firstFile, dir + "/:side a.wav");
    ASSERT_EQ(sheet->tracks.size(), 1u);
    EXPECT_EQ(sheet->tracks[0].file, dir + "/:side a.wav");
}

TEST(CueSheet, Times)
{
    EXPECT_EQ(cueTimeSeconds("00:00:00"), 0);
    EXPECT_EQ(cueTimeSeconds("04:02:74"), 242);
    EXPECT_EQ(cueTimeSeconds("120:00:00"), 7200);
    EXPECT_EQ(cueTimeSeconds("4:02"), -1);
    EXPECT_EQ(cueTimeSeconds("aa:bb:cc"), -1);
    // Too many minutes to count in seconds is no time either.
    EXPECT_EQ(cueTimeSeconds("999999999999999999:00:00"), -1);
    EXPECT_EQ(cueTimeSeconds("153722867280912930:08:00"), -1);
    EXPECT_EQ(cueTimeSeconds("153722867280912930:07:00"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(cueTokens(R"(  FILE "a b.wav"  WAVE)"), (std::vector<QString>{"FILE", "a b.wav", "WAVE"}));
}

// "Normalize Cue Sheet": a sheet naming album.wav beside album.flac plays the
// flac; what stands in is the first file by name that starts with the base
// name and a dot, and only when its own base name is exactly the same.
TEST(CueSheet, NormalisingFindsTheFileWithTheSameBaseName)
{
    const struct {
        const char *name;
        QStringList files; // beside the sheet album.cue
        bool normalise;
        const char *expected; // the file the tracks play
    } cases[] = {
        {"another extension", {"album.flac"}, true, "album.flac"},
        {"option off", {"album.flac"}, false, "album.wav"},
        {"the named file exists", {"album.wav", "album.flac"}, true, "album.wav"},
        {"first by name wins", {"album.ogg", "album.aiff", "album.flac"}, true, "album.aiff"},
        {"a case difference does not match", {"ALBUM.flac"}, true, "album.wav"},
        {"the first by name differs in case", {"ALBUM.flac", "album.flac"}, true, "album.wav"},
        {"the first by name has a longer base", {"album.1.flac", "album.flac"}, true, "album.wav"},
        {"another sheet is no audio", {"album.CUE", "album.mp3"}, true, "album.mp3"},
        {"nothing beside it", {"other.flac", "albums.flac"}, true, "album.wav"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = test::freshDir(QStringLiteral("cue-normalise"));
        for (const QString &f : c.files)
            test::writeAll(dir + u'/' + f, "audio");
        test::writeAll(dir + "/album.cue", "REM COMMENT \"x\"\r\n"
                                           "FILE \"album.wav\" WAVE\r\n"
                                           "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                           "  TRACK 02 AUDIO\r\n    INDEX 01 01:00:00\r\n");
        const auto sheet = readCueSheet(dir + "/album.cue", {c.normalise});
        ASSERT_TRUE(sheet);
        const QString expected = dir + u'/' + QLatin1String(c.expected);
        EXPECT_EQ(sheet->firstFile, expected);
        ASSERT_EQ(sheet->tracks.size(), 2u);
        EXPECT_EQ(sheet->tracks[0].file, expected);
        EXPECT_EQ(sheet->tracks[1].file, expected);
    }
}

// The name comes from the first line that starts with FILE, between its
// quotes; a missing file in a folder of its own is looked for there.
TEST(CueSheet, NormalisingLooksBesideTheNamedFile)
{
    const QString dir = test::freshDir(QStringLiteral("cue-normalise-folder"));
    QDir(dir).mkdir("disc");
    test::writeAll(dir + "/disc/take two.ape", "audio");
    test::writeAll(dir + "/take two.flac", "audio");
    test::writeAll(dir + "/album.cue", "FILE \"disc/take two.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const auto sheet = readCueSheet(dir + "/album.cue", {true});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->firstFile, dir + "/disc/take two.ape");
    EXPECT_EQ(cueStandInFile(dir + "/none.wav", dir + "/album.cue"), QString());
}
