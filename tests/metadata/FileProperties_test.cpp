// The File Info window's properties: MediaInfo's values of generated files,
// the size row, the clipboard text, and reads that overlap.
#include "metadata/FileProperties.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavlo;
namespace fp = tavlo::file_properties;

// A size is bytes divided by 1,048,576, rounded to two places with a thousands separator. So
// 20,000,001 gives 19.073, shown as 19.07; 5,242,879 gives 4.999999, shown as 5.00; and
// 2,000,000,000 gives 1,907.349, shown as 1,907.35.
TEST(FileProperties, SizeRowShowsMegabytesWithTwoDecimalsAndTheExactCount)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "0.00 MB (0 bytes)"},
        {20'000'001, "19.07 MB (20000001 bytes)"},
        {1'048'576, "1.00 MB (1048576 bytes)"},
        {5'242'879, "5.00 MB (5242879 bytes)"}, // rounded, not cut
        {2'000'000'000, "1,907.35 MB (2000000000 bytes)"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(fp::sizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(FileProperties, AFileMediaInfoCannotReadKeepsOnlyItsSize)
{
    const QString dir = test::freshDir("props-unreadable");
    QFile big(dir + "/zeros.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // resize grows the file to 20,000,001 zero bytes that MediaInfo cannot make sense of.
    ASSERT_TRUE(big.resize(20'000'001));
    big.close();
    for (const QString &path : {big.fileName(), dir + "/missing.mp3"}) {
        const QStringList values = fp::read(path);
        ASSERT_EQ(values.size(), fp::kRows);
        // A missing file reports a size of 0 rather than an error.
        EXPECT_EQ(values[0], path == big.fileName() ? "19.07 MB (20000001 bytes)" : "0.00 MB (0 bytes)");
        for (int i = 1; i < fp::kRows; ++i)
            EXPECT_EQ(values[i].trimmed(), QString()) << "row " << i << " of " << path.toStdString();
    }
}

TEST(FileProperties, AnMp3FillsTheAudioRowsOnly)
{
    const QString path = test::freshDir("props-mp3") + "/tone.mp3";
    ASSERT_TRUE(test::makeTone(path, 3.0, 440, 44100, 2));
    const QStringList v = fp::read(path);
    ASSERT_EQ(v.size(), fp::kRows);
    // Row 0 matches sizeText of the file's size on disk.
    EXPECT_EQ(v[0], fp::sizeText(QFile(path).size()));
    // A streamed VBR file has no header with its length: MediaInfo gives none.
    EXPECT_EQ(v[3], "44100");
    EXPECT_EQ(v[5], "2 channels");
    EXPECT_EQ(v[8], "MPEG Audio Layer 3") << "format and profile, joined";
    EXPECT_EQ(v[9], "Variable");
    // Rows from kFirstVideoRow on belong to the video group and stay empty for an audio-only file.
    for (int i = fp::kFirstVideoRow; i < fp::kRows; ++i)
        EXPECT_EQ(v[i], QString()) << "row " << i;
}

TEST(FileProperties, AVideoFillsBothGroups)
{
    const QString path = test::freshDir("props-video") + "/clip.mp4";
    // ffmpeg joins a 320 by 240, 25 frames-a-second test picture and a 48 kHz sine, both 2 seconds
    // long, into MPEG-4 Visual video and AAC audio.
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                                         "-c:v", "mpeg4", "-c:a", "aac", "-shortest", "-y", path}));
    const QStringList v = fp::read(path);
    ASSERT_EQ(v.size(), fp::kRows);
    // Values that depend on the encoder's exact output are checked by prefix or suffix only.
    EXPECT_TRUE(v[1].startsWith("00:00:0")) << texts(v[1]);
    EXPECT_TRUE(v[2].endsWith("kb/s")) << texts(v[2]);
    EXPECT_EQ(v[3], "48000");
    EXPECT_TRUE(v[8].startsWith("AAC")) << texts(v[8]);
    EXPECT_EQ(v[10], "MPEG-4 Visual");
    EXPECT_EQ(v[13], "320 pixels");
    EXPECT_EQ(v[14], "240 pixels");
    EXPECT_TRUE(v[15].startsWith("00:00:02")) << texts(v[15]);
    // 320 by 240 reduces to 4:3.
    EXPECT_EQ(v[16], "4:3");
    EXPECT_TRUE(v[17].startsWith("25.000 FPS")) << texts(v[17]);
    EXPECT_EQ(v[20], "50");
    EXPECT_TRUE(v[21].startsWith("Lavc")) << texts(v[21]);
}

TEST(FileProperties, ClipboardTextListsBothGroupsWithABlankLineBetween)
{
    const QStringList captions = fp::captions();
    QStringList values;
    for (int i = 0; i < fp::kRows; ++i)
        values << QString::number(i);
    const QString text = fp::clipboardText(captions, values);
    const QStringList lines = text.split('\n');
    // The text splits into 27 pieces: the audio header, 10 audio rows, a blank line, the video
    // header, 13 video rows and the empty piece after the final line break. So the 23 rows split
    // 10 and 13 between the groups.
    ASSERT_EQ(lines.size(), 1 + 10 + 1 + 1 + 13 + 1); // the last line break leaves an empty tail
    EXPECT_EQ(lines[0], "Audio Stream");
    // Each row is its caption, a space and its value; the value here is the row's index.
    EXPECT_EQ(lines[1], "File size 0");
    EXPECT_EQ(lines[10], "BitRate Mode 9");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "Video Stream");
    EXPECT_EQ(lines[13], "Format 10");
    EXPECT_EQ(lines[25], "Stream Size 22");
    EXPECT_TRUE(text.endsWith("Stream Size 22\n"));
    EXPECT_EQ(fp::rowText("Sample rate", "44100"), "Sample rate 44100");
}

TEST(FileDetailsReader, OnlyTheNewestOfOverlappingRequestsIsAnnounced)
{
    const QString dir = test::freshDir("props-reader");
    ASSERT_TRUE(test::makeTone(dir + "/a.flac", 1.0, 440));
    ASSERT_TRUE(test::makeTone(dir + "/b.mp3", 1.0, 440));
    FileDetailsReader reader;
    QStringList announced;
    // ready carries the path, the rows and the tags read from the file, and every announcement
    // must have a full set of rows.
    QObject::connect(&reader, &FileDetailsReader::ready, [&](const QString &path, const QStringList &values,
                                                             const TagsOnFile &tags) {
        announced << path;
        EXPECT_EQ(values.size(), fp::kRows);
        EXPECT_EQ(tags.format, TagFormat::Id3v2);
    });
    reader.request(dir + "/a.flac");
    // The second request comes before the first can finish, and only its result may be announced.
    reader.request(dir + "/b.mp3");
    ASSERT_TRUE(test::waitFor([&] { return !announced.isEmpty(); }));
    EXPECT_EQ(announced, QStringList{dir + "/b.mp3"});
}
