/*
 * Tests the WavPack tag and stream-info reader and writer against files made by outside tools.
 * GStreamer renders a sine WAV and the wavpack CLI packs it; wvtag, wvunpack and a Python mutagen
 * script then check independently what was written. Helpers build APEv2 tags and ID3v1 blocks byte
 * by byte, so the reader also meets layouts and damage the CLI never produces. Write tests end by
 * having wvunpack verify the audio, and often by listing the folder to show no temporary file
 * remains. Failure cases hold the code to one rule: a save that fails leaves the file
 * byte-identical.
 */
#include "metadata/WavpackTags.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>


using namespace tavlo;

namespace {

// Result of a captured run: ok is true only when the process finished in time, exited normally and
// returned 0, while out holds its standard output either way.
struct ToolRun {
    bool ok = false;
    QByteArray out;
};

ToolRun runCaptured(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ToolRun run;
    // Waits at most 60 seconds. A timeout, a crash or a non-zero exit all give ok false, but
    // whatever stdout was produced is still returned.
    run.ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    run.out = p.readAllStandardOutput();
    return run;
}

// A 16-bit sine WAV from GStreamer packed by the wavpack CLI. `frames` must be
// a multiple of 441.
QString makeWv(const QString &dir, const QString &name, int frames, int channels = 2,
               const QStringList &packArgs = {})
{
    const QString wav = dir + "/" + name + ".wav";
    const QString wv = dir + "/" + name + ".wv";
    // Each buffer holds 441 samples, so frames/441 buffers give exactly frames samples per
    // channel. For example, 441000 gives 1000 buffers, ten seconds at 44100 Hz; a count that is
    // not a multiple of 441 would be cut short by the integer division.
    const bool made = test::gstLaunch(
        QStringLiteral("audiotestsrc wave=sine freq=440 volume=0.5 samplesperbuffer=441 num-buffers=%1 "
                       "! audio/x-raw,format=S16LE,rate=44100,channels=%2 ! wavenc ! filesink location=\"%3\"")
            .arg(frames / 441)
            .arg(channels)
            .arg(wav));
    // An empty path tells callers that making the file failed, and every caller asserts on that.
    // packArgs go before the input file.
    if (!made || !test::runTool("wavpack", QStringList{"-q", "-y"} + packArgs + QStringList{wav, "-o", wv}))
        return {};
    // Only the .wv, plus any file the pack arguments add, stays in the folder, which the
    // folder-listing checks in later tests rely on.
    QFile::remove(wav);
    return wv;
}

// Each field becomes its own -w Name=Value argument, all in one wvtag call. Returns whether wvtag
// exited 0.
bool wvtagWrite(const QString &wv, const QStringList &fields)
{
    QStringList args{"-q", "--no-utf8-convert"};
    for (const QString &f : fields)
        args << "-w" << f;
    return test::runTool("wvtag", args << wv);
}

// The stored bytes of one item, as the reference tool extracts them.
QByteArray wvtagValue(const QString &wv, const QString &name)
{
    // The result is the raw output of wvtag -x. It is empty when the item is absent, and also when
    // the tool fails, because runCaptured's ok flag is ignored here.
    return runCaptured("wvtag", {"-q", "-x", name, wv}).out;
}

QString wvtagList(const QString &wv)
{
    // The listing text, which tests match with regular expressions for the item count and for each
    // item name.
    return QString::fromUtf8(runCaptured("wvtag", {"-q", "-l", wv}).out);
}

bool audioVerifies(const QString &wv)
{
    // Used after every write to show that rewriting the tag left the audio blocks decodable.
    return test::runTool("wvunpack", {"-q", "-v", wv});
}

QByteArray le32(quint32 v)
{
    // Four little-endian bytes: every integer field of the APEv2 tags built below uses this
    // layout.
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// An APEv2 tag with header and footer, built byte by byte.
QByteArray apeTag(const QList<QPair<QByteArray, QByteArray>> &items)
{
    // Each item is its value length, a zero word, the key, a NUL and the value. For example, key
    // Title with value Fine takes 4+4+5+1+4 = 18 bytes.
    QByteArray body;
    for (const auto &[key, value] : items)
        body += le32(quint32(value.size())) + le32(0) + key + '\0' + value;
    auto frame = [&](quint32 flags) {
        // Both frames are 32 bytes: 8 of magic, five 4-byte words, then 8 zero bytes. The size
        // word counts the items plus one 32-byte frame, so the 18-byte body above gives 50.
        return QByteArray("APETAGEX") + le32(2000) + le32(quint32(body.size() + 32)) + le32(quint32(items.size()))
               + le32(flags) + QByteArray(8, '\0');
    };
    // Header first and footer last; they differ only in the flags word, and the items sit between
    // them.
    return frame(0xA0000000u) + body + frame(0x80000000u);
}

QStringList folderEntries(const QString &dir)
{
    // Hidden and system entries are included so that a leftover temporary file of any name shows
    // up. Sorting by name makes the list comparable with a fixed expectation.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(WavpackTags, ReadsTagsAndFiguresOfACliFile)
{
    const QString dir = test::freshDir("wv-read");
    const QString wv = makeWv(dir, "ten", 441000);
    ASSERT_FALSE(wv.isEmpty());
    // Two of the values are non-ASCII, and the track is stored as "7/12".
    ASSERT_TRUE(wvtagWrite(wv, {"Title=Zwölf Töne", "Artist=Артист", "Album=An Album", "Year=1999",
                                "Genre=Ambient", "Track=7/12", "Comment=first line"}));

    const WavpackRead read = readWavpack(wv);
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.tag.title, QString::fromUtf8("Zwölf Töne"));
    EXPECT_EQ(read.tag.artist, QString::fromUtf8("Артист"));
    EXPECT_EQ(read.tag.album, "An Album");
    EXPECT_EQ(read.tag.year, "1999");
    EXPECT_EQ(read.tag.genre, "Ambient");
    EXPECT_EQ(read.tag.track, "7/12");
    EXPECT_EQ(read.tag.comment, "first line");

    EXPECT_EQ(read.info.sampleRate, 44100);
    EXPECT_EQ(read.info.bitsPerSample, 16);
    EXPECT_EQ(read.info.channels, 2);
    EXPECT_EQ(read.info.sampleCount, 441000);
    // 441000 samples at 44100 Hz give exactly 10 seconds.
    EXPECT_EQ(read.info.durationSeconds, 10);
    // The whole file over its ten seconds.
    EXPECT_NEAR(read.info.averageBitrate, QFileInfo(wv).size() * 8 / 10, 1);

    // The single-purpose entry points and the in-memory one agree.
    const WavpackTag tag = readWavpackTags(wv);
    EXPECT_EQ(tag.title, read.tag.title);
    EXPECT_EQ(tag.comment, read.tag.comment);
    EXPECT_EQ(readWavpackInfo(wv).durationSeconds, 10);
    // readWavpackData parses an in-memory copy of the same bytes, so its results, bitrate
    // included, must match the file-based read.
    const WavpackRead fromBytes = readWavpackData(test::readAll(wv));
    EXPECT_TRUE(fromBytes.opened);
    EXPECT_EQ(fromBytes.tag.artist, read.tag.artist);
    EXPECT_EQ(fromBytes.tag.track, read.tag.track);
    EXPECT_EQ(fromBytes.info.sampleCount, 441000);
    EXPECT_EQ(fromBytes.info.averageBitrate, read.info.averageBitrate);
}

TEST(WavpackTags, LongAndMultiValueItemsAreReadWhole)
{
    const QString dir = test::freshDir("wv-long");
    // The tag is appended after the audio with keys in letter cases other than the reader's own
    // names.
    const QString wv = makeWv(dir, "long", 4410, 1);
    ASSERT_FALSE(wv.isEmpty());
    QString longComment;
    // 200 pieces like "ß17 ", where ß takes two UTF-8 bytes, push the value past 1000 bytes, as
    // the next assertion guards.
    for (int i = 0; i < 200; ++i)
        longComment += QString::fromUtf8("ß%1 ").arg(i);
    ASSERT_GT(longComment.toUtf8().size(), 1000);
    // Item names match regardless of case, as the format says.
    QFile f(wv);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The artist value holds two strings split by a NUL byte, seven bytes in all. The reader must
    // join them as "One; Two".
    f.write(apeTag({{"COMMENT", longComment.toUtf8()}, {"artist", QByteArray("One\0Two", 7)}, {"Year", "\xE9t\xE9"}}));
    f.close();

    const WavpackRead read = readWavpack(wv);
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.tag.comment, longComment);
    EXPECT_EQ(read.tag.artist, "One; Two");
    // Bytes that are not UTF-8 are taken as Windows-1252.
    EXPECT_EQ(read.tag.year, QString::fromUtf8("été"));
    EXPECT_EQ(read.info.sampleCount, 4410);
}

TEST(WavpackTags, Id3v1OnlyFileIsReadAndTakesAnApeTagOnWrite)
{
    const QString dir = test::freshDir("wv-id3");
    const QString wv = makeWv(dir, "old", 4410, 1);
    ASSERT_FALSE(wv.isEmpty());
    QByteArray id3 = "TAG";
    auto field = [](const QByteArray &text, int width) { return text + QByteArray(width - text.size(), '\0'); };
    // Fixed-width ID3v1 layout: TAG, 30-byte title, artist and album, a 4-byte year, a 28-byte
    // comment, a zero byte, the track byte 5 that comes back as "5", and a final byte this test
    // does not check.
    id3 += field("Old Title", 30) + field("Old Artist", 30) + field("Old Album", 30) + "1987"
           + field("note", 28) + '\0' + char(5) + char(17);
    // 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128, the fixed block size.
    ASSERT_EQ(id3.size(), 128);
    QFile f(wv);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(id3);
    f.close();

    WavpackRead read = readWavpack(wv);
    EXPECT_EQ(read.tag.title, "Old Title");
    EXPECT_EQ(read.tag.artist, "Old Artist");
    EXPECT_EQ(read.tag.album, "Old Album");
    EXPECT_EQ(read.tag.year, "1987");
    EXPECT_EQ(read.tag.comment, "note");
    EXPECT_EQ(read.tag.track, "5");

    // On a file with only ID3v1, the write must add an APEv2 tag that wvtag can read, and the
    // reader must then return the new title rather than the ID3v1 one.
    ASSERT_TRUE(writeWavpackItem(wv, WavpackTitle, "New Title"));
    EXPECT_EQ(wvtagValue(wv, "Title"), "New Title");
    EXPECT_EQ(readWavpack(wv).tag.title, "New Title");
    EXPECT_TRUE(audioVerifies(wv));
}

TEST(WavpackTags, WrittenItemsAreReadByTheReferenceTools)
{
    const QString dir = test::freshDir("wv-write");
    const QString wv = makeWv(dir, "w", 44100);
    ASSERT_FALSE(wv.isEmpty());
    // Encoder is not among the items written below, so it shows that unrelated items survive the
    // rewrite.
    ASSERT_TRUE(wvtagWrite(wv, {"Title=old", "Encoder=kept"}));

    const QList<QPair<int, QString>> items{
        {WavpackTitle, QString::fromUtf8("Tίτλος ♫")}, {WavpackArtist, "Artist"},
        {WavpackAlbum, QString::fromUtf8("Альбом")},   {WavpackComment, QString(600, u'c')},
        {WavpackYear, "2024"},                         {WavpackTrack, "3"},
        {WavpackDisc, "1/2"},                          {WavpackGenre, "Jazz"},
        {WavpackComposer, QString::fromUtf8("Dvořák")}};
    // Nine items, each stored under its own wavpackItemName key. They include a 600-character
    // comment and non-Latin text.
    ASSERT_TRUE(writeWavpackItems(wv, items));

    for (const auto &[index, value] : items)
        EXPECT_EQ(wvtagValue(wv, wavpackItemName(index)), value.toUtf8()) << index;
    EXPECT_EQ(wvtagValue(wv, "Encoder"), "kept");
    EXPECT_TRUE(audioVerifies(wv));

    const WavpackTag tag = readWavpackTags(wv);
    EXPECT_EQ(tag.title, items[0].second);
    EXPECT_EQ(tag.album, items[2].second);
    EXPECT_EQ(tag.comment, items[3].second);
    EXPECT_EQ(tag.genre, "Jazz");
    EXPECT_EQ(readWavpackInfo(wv).sampleCount, 44100);
}

TEST(WavpackTags, SavingAgainKeepsOneItemPerName)
{
    const QString dir = test::freshDir("wv-twice");
    const QString wv = makeWv(dir, "t", 44100);
    ASSERT_FALSE(wv.isEmpty());
    // Another tagger's spelling of a name is the same item.
    ASSERT_TRUE(wvtagWrite(wv, {"TITLE=shouted"}));

    auto save = [&](const QString &suffix) {
        return writeWavpackItems(wv, {{WavpackTitle, "Title" + suffix},
                                      {WavpackArtist, "Artist" + suffix},
                                      {WavpackAlbum, "Album" + suffix},
                                      {WavpackYear, "Year" + suffix},
                                      {WavpackGenre, "Genre" + suffix},
                                      {WavpackTrack, "Track" + suffix},
                                      {WavpackComment, "Comment" + suffix}});
    };
    // A long save followed by a short one makes the tag shrink, which must leave neither stale
    // bytes nor duplicate items.
    ASSERT_TRUE(save(" first, a rather long value"));
    ASSERT_TRUE(save(" 2"));

    const QString list = wvtagList(wv);
    // wvtag reports the item count. Exactly 7 means the capitalised TITLE was merged into Title
    // rather than kept beside it.
    EXPECT_TRUE(list.contains(QRegularExpression("APEv2 tag items:\\s+7\\b"))) << list.toStdString();
    for (const char *name : {"Title", "Artist", "Album", "Year", "Genre", "Track", "Comment"}) {
        // Matched at line start and without regard to case, so a leftover "TITLE:" line would also
        // be counted and fail the check for exactly one.
        const QRegularExpression line(QStringLiteral("^%1:").arg(name),
                                      QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        EXPECT_EQ(list.count(line), 1) << name;
        EXPECT_EQ(wvtagValue(wv, name), QByteArray(name) + " 2");
    }
    EXPECT_TRUE(audioVerifies(wv));

    // A name given twice in one save keeps its last value.
    ASSERT_TRUE(writeWavpackItems(wv, {{WavpackTitle, "first"}, {WavpackTitle, "Title 2"}}));
    EXPECT_EQ(wvtagValue(wv, "Title"), "Title 2");

    // An empty value removes the item rather than leaving an invisible one.
    ASSERT_TRUE(writeWavpackItem(wv, WavpackComment, QString()));
    // Removing an item that is already gone must still succeed. The count then goes from 7 to 6.
    ASSERT_TRUE(writeWavpackItem(wv, WavpackComment, QString()));
    EXPECT_TRUE(wvtagList(wv).contains(QRegularExpression("APEv2 tag items:\\s+6\\b")));
    EXPECT_TRUE(readWavpackTags(wv).comment.isEmpty());
    EXPECT_EQ(readWavpackTags(wv).title, "Title 2");
}

TEST(WavpackTags, CorrectionFileIsReadButNeverChanged)
{
    const QString dir = test::freshDir("wv-hybrid");
    // These pack arguments make wavpack write a .wvc correction file beside the main file,
    // asserted just below. Saving tags must change only the main file.
    const QString wv = makeWv(dir, "h", 88200, 2, {"-b3", "-c"});
    ASSERT_FALSE(wv.isEmpty());
    const QString wvc = wv + "c";
    ASSERT_TRUE(QFileInfo::exists(wvc));
    const QByteArray wvcBefore = test::readAll(wvc);

    const WavpackRead read = readWavpack(wv);
    ASSERT_TRUE(read.opened);
    // 88200 samples at 44100 Hz are 2 seconds.
    EXPECT_EQ(read.info.durationSeconds, 2);
    // The bitrate counts the main file only.
    EXPECT_NEAR(read.info.averageBitrate, QFileInfo(wv).size() * 8 / 2, 1);

    ASSERT_TRUE(writeWavpackItems(wv, {{WavpackTitle, "Hybrid"}, {WavpackTrack, "9"}}));
    // The correction file must stay byte-identical after the save.
    EXPECT_EQ(test::readAll(wvc), wvcBefore);
    EXPECT_EQ(wvtagValue(wv, "Title"), "Hybrid");
    // Lossless verification needs both files to still fit together.
    EXPECT_TRUE(audioVerifies(wv));
    // The correction file's bytes go in as the second argument, and the new track number must
    // still come back.
    EXPECT_EQ(readWavpackData(test::readAll(wv), test::readAll(wvc)).tag.track, "9");
}

TEST(WavpackTags, DsdFileGetsFiguresAndTags)
{
    const QString dir = test::freshDir("wv-dsd");
    // A DSF file of 173 blocks of 4096 bytes per channel: 5,668,864 one-bit
    // samples at 2.8224 MHz, just over two seconds.
    const int blocks = 173, blockSize = 4096, channels = 2;
    // Every data byte is the same value; the size is 173 × 4096 × 2 = 1,417,216 bytes.
    const QByteArray data(blocks * blockSize * channels, char(0x69));
    auto le64 = [](quint64 v) {
        QByteArray b(8, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The fmt chunk is 52 bytes: 4 for the id, 8 for the size, six 4-byte words, the 8-byte sample
    // count 173 × 4096 × 8 = 5,668,864, the block size and a zero word. The words carry the
    // channel count and the 2822400 rate.
    const QByteArray fmt = "fmt " + le64(52) + le32(1) + le32(0) + le32(2) + le32(channels) + le32(2822400) + le32(1)
                           + le64(quint64(blocks) * blockSize * 8) + le32(blockSize) + le32(0);
    // The data chunk's size counts its own 12-byte id and size as well as the payload.
    const QByteArray dataChunk = "data" + le64(12 + data.size()) + data;
    // The 28-byte "DSD " header holds its own size, then the total file length, then a zero 8-byte
    // field, ahead of the two chunks.
    const QByteArray dsf = "DSD " + le64(28) + le64(28 + fmt.size() + dataChunk.size()) + le64(0) + fmt + dataChunk;
    test::writeAll(dir + "/d.dsf", dsf);
    ASSERT_TRUE(test::runTool("wavpack", {"-q", "-y", dir + "/d.dsf", "-o", dir + "/d.wv"}));
    const QString wv = dir + "/d.wv";

    const WavpackStreamInfo info = readWavpackInfo(wv);
    EXPECT_EQ(info.channels, 2);
    // The rate is reported as 2822400 / 8 = 352800. The duration 5,668,864 / 2,822,400 ≈ 2.008 s
    // comes back as 2.
    EXPECT_EQ(info.sampleRate, 2822400 / 8);
    EXPECT_EQ(info.durationSeconds, 2);

    ASSERT_TRUE(writeWavpackItem(wv, WavpackArtist, "Bits"));
    EXPECT_EQ(readWavpackTags(wv).artist, "Bits");
    EXPECT_TRUE(audioVerifies(wv));
}

TEST(WavpackTags, KeepsModeAndWritesThroughLinks)
{
    const QString dir = test::freshDir("wv-mode");
    const QString wv = makeWv(dir, "m", 4410, 1);
    ASSERT_FALSE(wv.isEmpty());
    // Owner read and write plus group read, nothing for others; the save must leave this mode on
    // the target.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(wv, mode));
    const QString link = dir + "/link.wv";
    ASSERT_TRUE(QFile::link(wv, link));

    // The save goes through a symbolic link. It must change the target's tags while the link
    // itself stays a link.
    ASSERT_TRUE(writeWavpackItem(link, WavpackAlbum, "Linked"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readWavpackTags(wv).album, "Linked");
    // Owner, group and others; the "user" bits only mirror whoever runs the test.
    const QFileDevice::Permissions kept = QFile::permissions(wv) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(kept, mode);
    // Only the link and its target remain, so the save left no temporary file.
    EXPECT_EQ(folderEntries(dir), QStringList({"link.wv", "m.wv"}));
}

TEST(WavpackTags, InterruptedWriteLeavesTheOriginal)
{
    const QString dir = test::freshDir("wv-interrupt");
    const QString wv = makeWv(dir, "i", 44100);
    ASSERT_FALSE(wv.isEmpty());
    ASSERT_TRUE(wvtagWrite(wv, {"Title=Before"}));
    const QByteArray before = test::readAll(wv);

    // A file size limit stops writes even for root: at the original's size the
    // copy completes but the grown tag cannot be written; at half, the copy
    // itself breaks off.
    struct Case {
        const char *what;
        qint64 limit;
    };
    // Both limits apply to the same 4000-character title, which needs a larger tag than the file
    // holds now.
    const Case cases[] = {{"tag write fails", before.size()}, {"copy fails", before.size() / 2}};
    for (const Case &c : cases) {
        bool written = false;
        {
            // The limit lasts only for this block, so the checks below and the next case run
            // without it.
            test::FileSizeLimit limited(c.limit);
            ASSERT_TRUE(limited.active());
            written = writeWavpackItem(wv, WavpackTitle, QString(4000, u'x'));
        }
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(test::readAll(wv), before) << c.what;
        // A failed save must remove any temporary copy it made.
        EXPECT_EQ(folderEntries(dir), QStringList({"i.wv"})) << c.what;
    }
    EXPECT_EQ(readWavpackTags(wv).title, "Before");
    // After both failures, an unlimited write must still work on the untouched file.
    EXPECT_TRUE(writeWavpackItem(wv, WavpackTitle, "After"));
    EXPECT_EQ(readWavpackTags(wv).title, "After");
}

TEST(WavpackTags, FilesTheLibraryCannotOpenGiveNothingAndStayUntouched)
{
    const QString dir = test::freshDir("wv-bad");
    const QString wv = makeWv(dir, "ok", 4410, 1);
    ASSERT_FALSE(wv.isEmpty());
    const QByteArray good = test::readAll(wv);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray noMagic = good;
    // QByteArray::replace changes every occurrence, so no block in this copy keeps its marker.
    noMagic.replace("wvpk", "wvpq");
    // Cases: nothing at all, plain text, only the first 32 bytes, a block cut in half, blocks with
    // altered markers, and an APEv2 tag with no audio.
    const Case cases[] = {{"empty", {}},
                          {"text", QByteArray(3000, 'x')},
                          {"first header", good.left(32)},
                          {"cut block", good.left(good.size() / 2)},
                          {"no block magic", noMagic},
                          {"tag only", apeTag({{"Title", "lonely"}})}};
    for (const Case &c : cases) {
        const QString path = dir + "/" + c.name + ".wv";
        test::writeAll(path, c.bytes);
        const WavpackRead read = readWavpack(path);
        EXPECT_FALSE(read.opened) << c.name;
        EXPECT_TRUE(read.tag.title.isEmpty()) << c.name;
        EXPECT_EQ(read.info.sampleRate, 0) << c.name;
        EXPECT_EQ(read.info.durationSeconds, 0) << c.name;
        EXPECT_FALSE(readWavpackData(c.bytes).opened) << c.name;
        // Writing must fail as well and leave the bytes exactly as they were.
        EXPECT_FALSE(writeWavpackItem(path, WavpackTitle, "x")) << c.name;
        EXPECT_EQ(test::readAll(path), c.bytes) << c.name;
    }
    EXPECT_FALSE(readWavpack(dir + "/missing.wv").opened);
    EXPECT_FALSE(writeWavpackItem(dir + "/missing.wv", WavpackTitle, "x"));
    // A failed write to a missing path must not create the file.
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing.wv"));
    // An unknown item index changes nothing, even beside good ones.
    EXPECT_FALSE(writeWavpackItems(wv, {{WavpackTitle, "x"}, {9, "y"}}));
    EXPECT_FALSE(writeWavpackItem(wv, -1, "y"));
    EXPECT_EQ(test::readAll(wv), good);
    EXPECT_EQ(wavpackItemName(9), QString());
    EXPECT_EQ(wavpackItemName(WavpackComposer), "Composer");
}

TEST(WavpackTags, DamagedTagsKeepTheFigures)
{
    const QString dir = test::freshDir("wv-badtag");
    const QString wv = makeWv(dir, "ok", 4410, 1);
    ASSERT_FALSE(wv.isEmpty());
    const QByteArray audio = test::readAll(wv);
    const QByteArray tag = apeTag({{"Title", "Fine"}, {"Artist", "Someone"}});
    // Offset of the footer within the tag. The header holds the same field footer bytes earlier,
    // so with apeTag's layout footer+12 is the size word and footer+16 the item count.
    const qsizetype footer = tag.size() - 32;

    // Header and footer are patched alike, as a consistent but lying tag.
    auto patched = [&](qsizetype at, quint32 value, bool both = true) {
        QByteArray t = tag;
        qToLittleEndian(value, t.data() + at);
        // at - footer maps a footer offset onto the same field of the header. It is skipped when
        // the first value's length at offset 32, which has no twin, is patched, or when the header
        // is meant to disagree.
        if (both)
            qToLittleEndian(value, t.data() + at - footer);
        return audio + t;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        QString title; // what survives
    };
    const Case cases[] = {
        {"intact", audio + tag, "Fine"},
        {"tag longer than file", patched(footer + 12, 0x7FFFFFF0u), ""},
        {"first value runs past the tag", patched(32, 0x7FFFFFF0u, false), ""},
        {"item count past the items", patched(footer + 16, 1000), "Fine"},
        {"header and footer disagree", patched(footer + 16, 1000, false), ""},
        {"negative item count", patched(footer + 16, 0xFFFFFFFFu), ""},
        {"footer cut", audio + tag.left(tag.size() - 10), ""},
        {"tag before the audio", tag + audio, "Fine"},
    };
    // The stream figures must survive every case. A title comes back only when the tag is still
    // usable; an item count past the items with matching frames still yields Fine.
    for (const Case &c : cases) {
        const WavpackRead read = readWavpackData(c.bytes);
        EXPECT_TRUE(read.opened) << c.name;
        EXPECT_EQ(read.tag.title, c.title) << c.name;
        EXPECT_EQ(read.info.sampleCount, 4410) << c.name;
        EXPECT_EQ(read.info.sampleRate, 44100) << c.name;

        // A save either gives a sound file with the new title or changes nothing.
        const QString path = dir + "/case.wv";
        test::writeAll(path, c.bytes);
        // A save may succeed or fail on a damaged tag. Either way the outcome must be clean: the
        // new title with verifiable audio, or the original bytes untouched.
        if (writeWavpackItem(path, WavpackTitle, "Saved")) {
            EXPECT_EQ(wvtagValue(path, "Title"), "Saved") << c.name;
            EXPECT_TRUE(audioVerifies(path)) << c.name;
        } else {
            EXPECT_EQ(test::readAll(path), c.bytes) << c.name;
        }
    }
}

TEST(WavpackTags, EditStoresSeveralValuesAndCoverItemsPeersRead)
{
    const QString dir = test::freshDir("wv-edit");
    const QString wv = makeWv(dir, "e", 44100);
    ASSERT_FALSE(wv.isEmpty());
    // Two small images whose leading bytes differ; the read below derives their MIME types from
    // those bytes.
    const QByteArray oldFront("\x89PNG\r\n\x1a\nold front");
    const QByteArray oldBack("\xFF\xD8\xFF\xE0old back");
    test::writeAll(dir + "/front.png", oldFront);
    test::writeAll(dir + "/back.jpg", oldBack);
    ASSERT_TRUE(wvtagWrite(wv, {"Artist=old", "Genre=Pop"}));
    // With @path, wvtag stores the contents of that file as a binary item named before the equals
    // sign.
    ASSERT_TRUE(test::runTool("wvtag", {"-q", "--write-binary-tag", "Cover Art (Front)=@" + dir + "/front.png",
                                        "--write-binary-tag", "Cover Art (Back)=@" + dir + "/back.jpg", wv}));
    // The tool names the stored file after the item; the MIME type comes from the bytes.
    EXPECT_EQ(readWavpackPictures(wv), (QList<TagPicture>{{oldFront, "image/png", 3, "Cover Art (Front).png"},
                                                          {oldBack, "image/jpeg", 4, "Cover Art (Back).jpg"}}));

    // A picture of over 100000 bytes whose file name has a non-ASCII letter and a space.
    const TagPicture front{QByteArray("\xFF\xD8\xFF\xE0new front") + QByteArray(100000, 'f'), "image/jpeg", 3,
                           QStringLiteral("vorn ü.jpg")};
    // Type 8 with no file name; it is stored under Cover Art (Other) and read back with type 0 and
    // a generated name.
    const TagPicture artist{QByteArray("GIF89a artist"), "image/gif", 8, {}};
    // A second picture of type 3 would need the front cover's key again, so it is dropped.
    const TagPicture secondFront{QByteArray("\x89PNG\r\n\x1a\nanother"), "image/png", 3, "x.png"};
    const TagPicture back{QByteArray("BM back"), "image/bmp", 4, "b.bmp"};
    WavpackEdit edit;
    // Artist gets three values, and the empty one is dropped on write. Genre with an empty list
    // removes the stored Pop item.
    edit.items = {{WavpackArtist, {QStringLiteral("Ann"), QString(), QStringLiteral("Bö Öst ♫")}}, {WavpackGenre, {}}};
    edit.pictures = QList<TagPicture>{front, artist, secondFront, back};
    ASSERT_TRUE(writeWavpackEdit(wv, edit));

    // The reference tool prints a value only up to its first NUL; mutagen lists them all.
    const QByteArray peerValues = test::toolOutput(
        test::python(), {"-c",
                         "import sys\nfrom mutagen.apev2 import APEv2\n"
                         "sys.stdout.buffer.write('|'.join(APEv2(sys.argv[1])['Artist']).encode('utf-8'))",
                         wv});
    // mutagen returns every value of the item; joining them with | shows exactly two, in order.
    EXPECT_EQ(QString::fromUtf8(peerValues), QStringLiteral("Ann|Bö Öst ♫"));
    EXPECT_EQ(readWavpackValues(wv, WavpackArtist), (QStringList{"Ann", QStringLiteral("Bö Öst ♫")}));
    EXPECT_TRUE(readWavpackValues(wv, WavpackGenre).isEmpty());
    // An index with no name reads as no values.
    EXPECT_TRUE(readWavpackValues(wv, 99).isEmpty());
    EXPECT_EQ(wvtagValue(wv, "Cover Art (Front)"), front.data);
    EXPECT_EQ(wvtagValue(wv, "Cover Art (Other)"), artist.data);
    EXPECT_EQ(wvtagValue(wv, "Cover Art (Back)"), back.data);
    // The second front cover has no key of its own; the unnamed one gets a file name.
    const TagPicture artistRead{artist.data, "image/gif", 0, "cover.gif"};
    EXPECT_EQ(readWavpackPictures(wv), (QList<TagPicture>{front, artistRead, back}));
    EXPECT_TRUE(audioVerifies(wv));

    // Items alone leave the pictures; an empty list removes every one.
    ASSERT_TRUE(writeWavpackEdit(wv, {{{WavpackTitle, {"t"}}}, std::nullopt}));
    EXPECT_EQ(readWavpackPictures(wv).size(), 3);
    ASSERT_TRUE(writeWavpackEdit(wv, {{}, QList<TagPicture>{}}));
    EXPECT_TRUE(readWavpackPictures(wv).isEmpty());
    const QString list = wvtagList(wv);
    EXPECT_FALSE(list.contains("Cover Art")) << list.toStdString();
    // Two items remain, Title and Artist, since Genre was removed and the pictures are gone.
    EXPECT_TRUE(list.contains(QRegularExpression("APEv2 tag items:\\s+2\\b"))) << list.toStdString();
    EXPECT_EQ(readWavpackTags(wv).artist, QStringLiteral("Ann; Bö Öst ♫"));
    EXPECT_TRUE(audioVerifies(wv));
    // Only the two source images and the .wv file remain: no temporary file is left over.
    EXPECT_EQ(folderEntries(dir), (QStringList{"back.jpg", "e.wv", "front.png"}));
}

TEST(WavpackTags, InterruptedEditLeavesTheOriginal)
{
    const QString dir = test::freshDir("wv-edit-interrupt");
    const QString wv = makeWv(dir, "i", 44100);
    ASSERT_FALSE(wv.isEmpty());
    ASSERT_TRUE(wvtagWrite(wv, {"Title=Before"}));
    const QByteArray before = test::readAll(wv);
    // Two artist values and a picture of over 50000 bytes make the new tag larger than the current
    // file.
    const WavpackEdit edit{{{WavpackArtist, {"a", "b"}}},
                           QList<TagPicture>{{QByteArray("\xFF\xD8\xFF") + QByteArray(50000, 'j'), "image/jpeg", 3, {}}}};
    for (const qint64 limit : {before.size(), before.size() / 2}) { // the tag write; the copy
        bool written = true;
        {
            test::FileSizeLimit limited(limit);
            ASSERT_TRUE(limited.active());
            written = writeWavpackEdit(wv, edit);
        }
        EXPECT_FALSE(written) << limit;
        EXPECT_EQ(test::readAll(wv), before) << limit;
        EXPECT_EQ(folderEntries(dir), QStringList({"i.wv"})) << limit;
    }
    // After both failed attempts, the same edit succeeds without a limit and stores one picture.
    EXPECT_TRUE(writeWavpackEdit(wv, edit));
    EXPECT_EQ(readWavpackPictures(wv).size(), 1);
}
