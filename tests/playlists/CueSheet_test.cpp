#include "playlists/CueSheet.h"
#include "support/TestUtil.h"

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
