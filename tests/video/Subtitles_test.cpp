/*
 * Exercises SubtitleTrack, which loads SubRip-style cues from a file and reports the text showing
 * at a position, and findSubtitleFile, which looks for a subtitle file beside a video. The helpers
 * write bytes to a file in a fresh directory, load it, and compare textAt against expected text at
 * listed milliseconds, with an offset in seconds. The cases cover cue bounds, overlaps, ordering,
 * malformed blocks, looser formats, encodings and line ends, offsets, unreadable input, and the
 * rules for matching a file to a video's name.
 */
#include "video/Subtitles.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

struct At {
    // The expected text is "" where no cue is on.
    qint64 ms;
    QString text;
};

// The offset is in seconds and is passed as is to every textAt call.
void expectShown(const SubtitleTrack &track, const QList<At> &at, int offset = 0)
{
    for (const At &a : at)
        EXPECT_EQ(track.textAt(a.ms, offset), a.text)
            << "at " << a.ms << " ms, offset " << offset;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = test::freshDir(QStringLiteral("subs")) + u'/' + name;
    test::writeAll(path, bytes);
    return path;
}

SubtitleTrack loadText(const QString &text)
{
    // The helper writes the text as UTF-8. On a failed load it returns an empty track, so the
    // remaining expectations still run and report.
    const auto track = SubtitleTrack::load(writeFile(QStringLiteral("t.srt"), text.toUtf8()));
    EXPECT_TRUE(track.has_value());
    return track.value_or(SubtitleTrack{});
}

} // namespace

TEST(SubtitleTrack, ShowsWhatIsOnAtEachPosition)
{
    struct Case {
        const char *name;
        QString file;
        QList<At> at;
    };
    // The rules shown: a cue's start is inclusive and its end exclusive (1499 gives "", 1500 gives
    // "Hello", 3250 gives ""). Overlapping cues are joined with newlines in start order, and cues
    // are sorted by start. A bad digit, minutes of 61, a reversed span, a zero-length span or an
    // empty text makes its block skipped. "2.5" means 2500 ms, text after the times is ignored,
    // and trailing spaces are trimmed while leading ones stay.
    const QList<Case> cases = {
        {"milliseconds bound each cue; nothing stays after its end",
         "1\n00:00:01,500 --> 00:00:03,250\nHello\n\n2\n00:00:04,000 --> 00:00:06,000\nWorld\n\n",
         {{0, ""}, {1499, ""}, {1500, "Hello"}, {3249, "Hello"}, {3250, ""}, {3999, ""},
          {4000, "World"}, {5999, "World"}, {6000, ""}, {99'000, ""}}},
        {"every text line, in order",
         "1\n00:00:01,000 --> 00:00:02,000\nOne\nTwo\nThree\nFour\n\n",
         {{1000, "One\nTwo\nThree\nFour"}}},
        {"a last cue without a line end is kept, even in a file of three lines",
         "7\n00:00:01,000 --> 00:00:02,000\nOnly",
         {{1500, "Only"}}},
        {"the next cue starts at the end of the last: it wins from its first millisecond",
         "1\n00:00:10,000 --> 00:00:12,000\nA\n\n2\n00:00:12,000 --> 00:00:14,000\nB\n",
         {{11'999, "A"}, {12'000, "B"}, {14'000, ""}}},
        {"overlapping cues are shown together, the earlier one on top",
         "1\n00:00:01,000 --> 00:00:05,000\nLong\n\n2\n00:00:03,000 --> 00:00:04,000\nShort\n",
         {{2000, "Long"}, {3000, "Long\nShort"}, {4000, "Long"}, {5000, ""}}},
        {"a long cue stays on under later short ones",
         "1\n00:00:00,000 --> 00:01:00,000\nSign\n\n2\n00:00:10,000 --> 00:00:11,000\nx\n\n"
         "3\n00:00:20,000 --> 00:00:21,000\ny\n",
         {{15'000, "Sign"}, {20'500, "Sign\ny"}, {59'999, "Sign"}, {60'000, ""}}},
        {"cues out of file order are sorted by start",
         "2\n00:00:10,000 --> 00:00:11,000\nLater\n\n1\n00:00:02,000 --> 00:00:03,000\nFirst\n",
         {{2500, "First"}, {10'500, "Later"}}},
        {"a span shorter than a second is kept",
         "1\n00:00:05,100 --> 00:00:05,900\nBlink\n",
         {{5099, ""}, {5500, "Blink"}, {5900, ""}}},
        {"a number inside the text is text, not a cue of its own",
         "1\n00:00:10,000 --> 00:00:12,000\nThe year was\n1984\n\n2\nbroken\nText\n",
         {{11'000, "The year was\n1984"}, {12'500, ""}, {13'000, ""}}},
        {"a number as the whole text does not copy the cue's times onto the next lines",
         "1\n00:00:10,000 --> 00:00:12,000\n42\n\nstray line\n\n",
         {{11'000, "42"}, {12'000, ""}}},
        {"malformed blocks are skipped, the next cue is not",
         "1\n00:00:0x,000 --> 00:00:02,000\nBad stamp\n"
         "2\n00:00:03,000 --> 00:00:04,000\nGood after bad\n\n"
         "3\n00:61:00,000 --> 00:62:00,000\nBad minutes\n\n"
         "4\n00:00:09,000 --> 00:00:08,000\nBackwards\n\n"
         "5\n00:00:10,000 --> 00:00:10,000\nEmpty span\n\n"
         "6\n00:00:11,000 --> 00:00:12,000\n\n"
         "garbage\n\n"
         "7\n00:00:13,000 --> 00:00:14,000\nStill here\n",
         {{1500, ""}, {3500, "Good after bad"}, {8500, ""}, {10'000, ""}, {11'500, ""},
          {13'500, "Still here"}}},
        {"cues without a blank line between them",
         "1\n00:00:01,000 --> 00:00:02,000\nFirst\n2\n00:00:03,000 --> 00:00:04,000\nSecond\n",
         {{1500, "First"}, {3500, "Second"}}},
        {"no index line, '.' for ',', short fractions, a position hint, hours past 99",
         "00:00:01.250 --> 00:00:02.5 X1:10 X2:20\nDots\n\n"
         "123:00:00,000 --> 123:00:01,000\nLate\n",
         {{1249, ""}, {1250, "Dots"}, {2499, "Dots"}, {2500, ""},
          {123LL * 3600'000 + 500, "Late"}}},
        {"blank lines of spaces separate cues; trailing spaces are trimmed",
         "1\n00:00:01,000 --> 00:00:02,000\nA  \n   \n2\n00:00:03,000 --> 00:00:04,000\n  B\n",
         {{1500, "A"}, {3500, "  B"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE adds the case name to every failure reported inside expectShown.
        expectShown(loadText(c.file), c.at);
    }
}

TEST(SubtitleTrack, ReadsEveryEncodingAndLineEnd)
{
    // Three text lines, non-ASCII text, and a last cue without a line end.
    const QStringList lines = {
        "1", "00:00:01,000 --> 00:00:02,000", "Grüße, Zoë", "二行目", "third", "",
        "2", "00:00:03,000 --> 00:00:04,000", "Fin"};
    // At 4000 ms the last cue has just ended, so nothing shows.
    const QList<At> at = {{1500, "Grüße, Zoë\n二行目\nthird"}, {3500, "Fin"}, {4000, ""}};

    // Encodes the text and puts the given byte-order mark in front of it.
    auto encoded = [](const QString &text, QStringConverter::Encoding enc, const QByteArray &bom) {
        QStringEncoder e(enc);
        return bom + QByteArray(e.encode(text));
    };
    struct Encoding {
        const char *name;
        std::function<QByteArray(const QString &)> encode;
    };
    const QList<Encoding> encodings = {
        {"UTF-8", [&](const QString &t) { return t.toUtf8(); }},
        {"UTF-8 BOM", [&](const QString &t) { return encoded(t, QStringConverter::Utf8, "\xEF\xBB\xBF"); }},
        {"UTF-16LE BOM", [&](const QString &t) { return encoded(t, QStringConverter::Utf16LE, "\xFF\xFE"); }},
        {"UTF-16BE BOM", [&](const QString &t) { return encoded(t, QStringConverter::Utf16BE, "\xFE\xFF"); }},
    };
    for (const Encoding &enc : encodings) {
        for (const char *eol : {"\n", "\r\n", "\r"}) {
            // eol[0] == '\n' means LF; otherwise a second character means CRLF; a lone '\r' means
            // CR.
            SCOPED_TRACE(std::string(enc.name) + (eol[0] == '\n' ? " LF" : eol[1] ? " CRLF" : " CR"));
            // join puts no separator after the last line, so the last cue always ends without a
            // line end.
            const auto track = SubtitleTrack::load(writeFile("e.srt", enc.encode(lines.join(eol))));
            ASSERT_TRUE(track);
            ASSERT_EQ(track->cues().size(), 2);
            expectShown(*track, at);
        }
    }

    // An 8-bit file from an old editor still loads.
    const auto legacy = SubtitleTrack::load(
        writeFile("legacy.txt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nCaf\xE9\r\n"));
    // The byte 0xE9 on its own is not valid UTF-8, yet it must read as é, which is its value in
    // Latin-1.
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->textAt(1500, 0), QString::fromUtf8("Café"));
}

// Editors that pad with no-break spaces (0xA0 in an 8-bit file): padding
// around a time line counts as space, as it does around text and blank lines.
TEST(SubtitleTrack, NoBreakSpacesAroundATimeLine)
{
    const auto track = SubtitleTrack::load(writeFile(
        "padded.srt", "1\r\n00:00:01,000 --> 00:00:02,000\xA0\xA0\r\nOne\xA0\r\n\r\n"
                      "2\r\n\xA0" "00:00:03,000 --> 00:00:04,000\xA0\r\nTwo\r\n"));
    ASSERT_TRUE(track);
    ASSERT_EQ(track->cues().size(), 2);
    expectShown(*track, {{1500, "One"}, {3500, "Two"}});
}

TEST(SubtitleTrack, OffsetMovesEveryCueLaterOrEarlier)
{
    const SubtitleTrack track = loadText(
        "1\n00:00:10,000 --> 00:00:12,000\nTen\n\n2\n00:30:00,000 --> 00:30:01,000\nHalf hour\n");
    struct Case {
        int offset;
        QList<At> at;
    };
    // The offset in seconds shifts every cue. +2 moves the 10 to 12 s cue to 12 to 14 s, and -1800
    // moves the half-hour cue to 0 to 1 s. With +1800, "Ten" sits at 1810 s and "Half hour" at
    // 3600 to 3601 s.
    const QList<Case> cases = {
        {0, {{9999, ""}, {10'000, "Ten"}, {12'000, ""}}},
        {+2, {{10'000, ""}, {11'999, ""}, {12'000, "Ten"}, {13'999, "Ten"}, {14'000, ""}}},
        {-3, {{6999, ""}, {7000, "Ten"}, {8999, "Ten"}, {9000, ""}}},
        {-1800, {{0, "Half hour"}, {999, "Half hour"}, {1000, ""}}},
        {+1800, {{1810'000, "Ten"}, {10'000, ""}, {3600'500, "Half hour"}}},
    };
    for (const Case &c : cases)
        expectShown(track, c.at, c.offset);
}

TEST(SubtitleTrack, LoadsNothingFromAFileItCannotRead)
{
    // A missing file and a directory both give no track.
    EXPECT_FALSE(SubtitleTrack::load(test::freshDir("nosubs") + "/missing.srt"));
    EXPECT_FALSE(SubtitleTrack::load(test::freshDir("nosubs")));

    // Readable but not subtitles: loaded, with nothing to show.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("just\nsome\nnotes\nhere\n"),
                                    QByteArray("\xEF\xBB\xBF")}) {
        // Empty bytes, plain notes and a lone UTF-8 byte-order mark all load as a track with no
        // cues.
        const auto track = SubtitleTrack::load(writeFile("notes.txt", bytes));
        ASSERT_TRUE(track);
        EXPECT_TRUE(track->isEmpty());
        EXPECT_EQ(track->textAt(0, 0), "");
    }
}

TEST(SubtitleFile, FindsTheFileWithTheVideosName)
{
    struct Case {
        const char *name;
        QStringList files;
        QString video;
        QString found; // empty: none
    };
    // The rules shown: .srt comes before .txt, and only the last suffix of the video's name is
    // replaced. The suffix matches in any case, but an exact-case match wins, while the base name
    // must match its case. Directories are ignored, and wildcard characters match only themselves.
    const QList<Case> cases = {
        {"srt before txt", {"movie.mkv", "movie.srt", "movie.txt"}, "movie.mkv", "movie.srt"},
        {"txt when there is no srt", {"movie.mkv", "movie.txt"}, "movie.mkv", "movie.txt"},
        {"none", {"movie.mkv", "other.srt", "movie.mkv.srt"}, "movie.mkv", ""},
        {"only the last suffix is replaced", {"my.film.2019.avi", "my.srt", "my.film.2019.srt"},
         "my.film.2019.avi", "my.film.2019.srt"},
        {"suffix in capitals", {"clip.mp4", "clip.SRT", "clip.txt"}, "clip.mp4", "clip.SRT"},
        {"exact case first", {"clip.mp4", "clip.Srt", "clip.srt"}, "clip.mp4", "clip.srt"},
        {"the base name keeps its case", {"Clip.mp4", "clip.srt"}, "Clip.mp4", ""},
        {"a folder is not a file", {"clip.mp4", "clip.srt/"}, "clip.mp4", ""},
        {"wildcards in the name are plain characters", {"a[1]*.mp4", "ab.srt", "a[1]*.srt"},
         "a[1]*.mp4", "a[1]*.srt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = test::freshDir("find");
        for (const QString &f : c.files) {
            // A trailing slash marks an entry to create as a directory instead of a file.
            if (f.endsWith(u'/'))
                QDir(dir).mkpath(f);
            else
                test::writeAll(dir + u'/' + f, "1\n");
        }
        // The expected result is the full path in the same directory, or a null QString when no
        // file should be found.
        EXPECT_EQ(findSubtitleFile(dir + u'/' + c.video),
                  c.found.isEmpty() ? QString() : dir + u'/' + c.found);
    }
}
