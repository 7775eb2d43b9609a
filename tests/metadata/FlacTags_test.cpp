/*
 * Tests the FLAC tag reader and writer against the flac and metaflac tools and against files built
 * byte by byte. Helpers run a tool and fail the test on a bad exit, and read back what metaflac
 * exports. Other helpers assemble the marker, STREAMINFO and VORBIS_COMMENT blocks with chosen
 * lengths and counts, so damaged layouts can be fed in. The write tests check what a save leaves
 * behind: fields in order, UTF-8 text, a new comment block where none existed, mode and symlinks
 * kept, the original's bytes untouched, and no stray files after a save that is cut short.
 */
#include "metadata/FlacTags.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace tavlo;
namespace fs = std::filesystem;

namespace {

// Standard output of a tool that must succeed.
QByteArray flacToolOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 60 s. A timeout, a crash or a non-zero exit adds a failure with the tool's error
    // output and yields an empty array.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

QByteArrayList exportedTags(const QString &path)
{
    // --no-utf8-convert keeps the comments' raw bytes. The split leaves an empty last piece after
    // the final newline, and that piece is dropped.
    QByteArrayList lines = flacToolOutput("metaflac", {"--no-utf8-convert", "--export-tags-to=-", path}).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList blockTypes(const QString &path)
{
    QStringList types;
    const QByteArrayList lines = flacToolOutput("metaflac", {"--list", path}).split('\n');
    for (const QByteArray &line : lines) {
        // metaflac lists each block with a line like "type: 4 (VORBIS_COMMENT)", and the name
        // between the parentheses is kept.
        if (line.trimmed().startsWith("type:"))
            types << QString::fromLatin1(line).section(u'(', 1).section(u')', 0, 0);
    }
    return types;
}

bool decodesCleanly(const QString &path)
{
    return test::runTool("flac", {"-t", "-s", path});
}

QString toneFlac(const QString &dir, double seconds = 1, int rate = 44100, int channels = 2)
{
    const QString path = dir + "/tone.flac";
    // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that gives
    // back a value.
    EXPECT_TRUE(test::makeTone(path, seconds, 440, rate, channels));
    return path;
}

// Fields for the save tests: a non-ASCII title and a comment whose value holds '='.
const QList<QPair<QString, QString>> kEditorFields = {
    {"TITLE", "Ünïcode ✓ title"}, {"ARTIST", "Artist"}, {"ALBUM", "Album"},  {"DATE", "2001"},
    {"GENRE", "Jazz"},            {"TRACKNUMBER", "7"}, {"COMMENT", "a=b"},
};

// --- Byte-built FLAC files -------------------------------------------------

QByteArray blockHeader(int type, bool last, quint32 length)
{
    QByteArray h(4, '\0');
    // Bit 7 of the first byte marks the last metadata block and the low seven bits hold the type.
    // The next three bytes hold the length, most significant first, so 34 becomes 00 00 22.
    h[0] = char((last ? 0x80 : 0) | type);
    h[1] = char(length >> 16);
    h[2] = char(length >> 8);
    h[3] = char(length);
    return h;
}

QByteArray streamInfoBody(quint32 rate, int channels, int bits, quint64 samples)
{
    QByteArray b;
    b += QByteArray::fromHex("10001000"); // block sizes 4096
    b += QByteArray(6, '\0');             // frame sizes unknown
    // The rate takes 20 bits, channels minus one 3 bits, bits minus one 5 bits, and the sample
    // count the low 36 bits. So 44100 Hz, 2 channels, 16 bits and 441000 samples describe a
    // 10-second stream. With 4 + 6 bytes before it and 16 after, the body is the 34 bytes that
    // blockHeader announces.
    const quint64 packed = quint64(rate) << 44 | quint64(channels - 1) << 41 | quint64(bits - 1) << 36 | samples;
    // Written most significant byte first.
    for (int shift = 56; shift >= 0; shift -= 8)
        b += char(packed >> shift);
    b += QByteArray(16, '\0'); // MD5 unset
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    // Vorbis comment lengths and counts are little-endian, unlike the block header's length.
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// The count is passed apart from the entries so a case can claim more comments than actually
// follow.
QByteArray commentBody(const QByteArray &vendor, const QByteArrayList &entries, quint32 count)
{
    QByteArray b = le32(vendor.size()) + vendor + le32(count);
    for (const QByteArray &e : entries)
        b += le32(e.size()) + e;
    return b;
}

QByteArray flacWith(const QByteArray &commentBlockBody)
{
    // STREAMINFO is type 0 and not last; the comment block, type 4, is the last block, and no
    // audio frames follow it.
    return "fLaC" + blockHeader(0, false, 34) + streamInfoBody(44100, 2, 16, 441000)
        + blockHeader(4, true, commentBlockBody.size()) + commentBlockBody;
}

} // namespace

TEST(FlacTags, ReadsCommentsSetByMetaflac)
{
    const QString path = toneFlac(test::freshDir("flac-read"));
    // Names in mixed case, a value holding '=', two ARTIST entries, and a PERFORMER name that the
    // reader does not map.
    ASSERT_TRUE(test::runTool("metaflac", {"--no-utf8-convert", "--remove-all-tags", "--set-tag=Title=a=b",
                                            "--set-tag=ARTIST=First", "--set-tag=artist=Second",
                                            "--set-tag=ALBUM=Ålbum ✓", "--set-tag=Date=1999", "--set-tag=GENRE=Jazz",
                                            "--set-tag=TRACKNUMBER=07", "--set-tag=COMMENT=note",
                                            "--set-tag=PERFORMER=not read", path}));
    const FlacTag tag = readFlacTags(path);
    // Only the first '=' separates name from value.
    EXPECT_EQ(tag.title, "a=b");
    EXPECT_EQ(tag.artist, "Second"); // the later entry wins
    EXPECT_EQ(tag.album, "Ålbum ✓");
    EXPECT_EQ(tag.date, "1999");
    EXPECT_EQ(tag.genre, "Jazz");
    EXPECT_EQ(tag.trackNumber, "07");
    EXPECT_EQ(tag.comment, "note");

    // The one-pass read that scans use sees the same.
    const FlacRead both = readFlac(path);
    // Pointers to members compare each mapped field of the one-pass read with what readFlacTags
    // gave.
    for (auto field : {&FlacTag::title, &FlacTag::artist, &FlacTag::album, &FlacTag::date, &FlacTag::genre,
                       &FlacTag::trackNumber, &FlacTag::comment})
        EXPECT_EQ(both.tag.*field, tag.*field);
    EXPECT_EQ(both.info.totalSamples, readFlacInfo(path).totalSamples);
    EXPECT_GT(both.info.totalSamples, 0);
}

TEST(FlacTags, StreamInfoGivesWholeSeconds)
{
    struct Case {
        double seconds;
        int rate, channels;
        bool cli24bit; // made by the flac CLI from a 24-bit WAV instead of GStreamer
        qint64 samples, duration;
        int bits;
    } cases[] = {
        {10.0, 44100, 2, false, 441000, 10, 16},
        {2.5, 48000, 1, false, 120000, 2, 16},
        {1.5, 96000, 2, true, 144000, 1, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        const QString dir = test::freshDir("flac-info");
        QString path;
        // 24-bit input goes through ffmpeg to a pcm_s24le WAV and then through the flac tool; the
        // other cases use makeTone.
        if (c.cli24bit) {
            const QString wav = dir + "/in.wav";
            ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                 QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(c.rate).arg(c.seconds),
                                                 "-ac", QString::number(c.channels), "-c:a", "pcm_s24le", "-bitexact", wav}));
            path = dir + "/cli.flac";
            ASSERT_TRUE(test::runTool("flac", {"-s", "-o", path, wav}));
        } else {
            path = toneFlac(dir, c.seconds, c.rate, c.channels);
        }
        const FlacStreamInfo info = readFlacInfo(path);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        EXPECT_EQ(info.totalSamples, c.samples);
        // Whole seconds drop the fraction: 120000 samples at 48000 Hz is 2.5 s, given as 2, and
        // 144000 at 96000 Hz is 1.5 s, given as 1.
        EXPECT_EQ(info.durationSeconds, c.duration);
    }
}

TEST(FlacTags, OnlyFilesStartingWithTheMarkerAreTagged)
{
    const QString dir = test::freshDir("flac-marker");
    const QString flac = toneFlac(dir, 10);
    ASSERT_TRUE(test::runTool("metaflac", {"--set-tag=TITLE=hidden", flac}));

    // An ID3v2 tag in front is not part of the FLAC format: such a file is neither read nor written.
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, '\0');
    const QString prefixed = dir + "/id3.flac";
    test::writeAll(prefixed, id3 + test::readAll(flac));
    EXPECT_EQ(readFlacTags(prefixed).title, "");
    EXPECT_FALSE(writeFlacField(prefixed, "TITLE", "x"));
    // The refused write left the file byte for byte as it was.
    EXPECT_EQ(test::readAll(prefixed), id3 + test::readAll(flac));
    // libFLAC still finds its stream information behind the tag.
    EXPECT_EQ(readFlacInfo(prefixed).totalSamples, 441000);

    const QString wav = dir + "/tone.wav";
    ASSERT_TRUE(test::makeTone(wav, 0.1, 440));
    test::writeAll(dir + "/empty.flac", {});
    // A WAV, an empty file, a missing one and a folder: none gives tags or stream info, and none
    // can be written.
    for (const QString &path : {wav, dir + "/empty.flac", dir + "/missing.flac", dir}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(readFlacTags(path).title, "");
        EXPECT_EQ(readFlacInfo(path).sampleRate, 0);
        EXPECT_FALSE(writeFlacField(path, "TITLE", "x"));
    }
    // A failed write does not create the missing file.
    EXPECT_FALSE(QFile::exists(dir + "/missing.flac"));
}

TEST(FlacTags, OneSaveWritesEveryFieldOnceReadableByPeers)
{
    const QString path = toneFlac(test::freshDir("flac-write"));
    // Two comments of one name: the save must leave only the new value.
    ASSERT_TRUE(test::runTool("metaflac", {"--set-tag=Title=old", "--set-tag=TITLE=older", "--set-tag=MOOD=calm", path}));

    // Two saves in a row, the second changing only the title.
    ASSERT_TRUE(writeFlacFields(path, kEditorFields));
    QList<QPair<QString, QString>> second = kEditorFields;
    second[0].second = "Second title";
    ASSERT_TRUE(writeFlacFields(path, second));

    const QByteArrayList tags = exportedTags(path);
    // The expected order starts with the DESCRIPTION comment the tone already had. TITLE then
    // stands where the first of the two old titles stood, and MOOD is kept. The remaining fields
    // follow in kEditorFields order.
    EXPECT_EQ(tags, (QByteArrayList{"DESCRIPTION=audiotest wave", "TITLE=Second title", "MOOD=calm", "ARTIST=Artist",
                                    "ALBUM=Album", "DATE=2001", "GENRE=Jazz", "TRACKNUMBER=7", "COMMENT=a=b"}));
    EXPECT_EQ(tags.count("TITLE=Second title"), 1);

    // Text goes in as UTF-8.
    ASSERT_TRUE(writeFlacField(path, "TITLE", "Ünïcode ✓"));
    EXPECT_TRUE(exportedTags(path).contains(QByteArray("TITLE=\xC3\x9Cn\xC3\xAF" "code \xE2\x9C\x93")));
    const FlacTag tag = readFlacTags(path);
    EXPECT_EQ(tag.title, "Ünïcode ✓");
    EXPECT_EQ(tag.comment, "a=b");
    EXPECT_EQ(tag.trackNumber, "7");
    EXPECT_TRUE(decodesCleanly(path));
}

TEST(FlacTags, FileWithoutCommentBlockGetsOneAfterItsLastBlock)
{
    // Runs once on a file with no padding and once with a 512-byte padding block; in both the new
    // comment block must come last.
    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded);
        const QString path = toneFlac(test::freshDir("flac-new-block"));
        if (padded) {
            ASSERT_TRUE(test::runTool("metaflac", {"--add-padding=512", path}));
        }
        // --dont-use-padding stops metaflac from turning the removed block into padding.
        ASSERT_TRUE(test::runTool("metaflac", {"--remove", "--block-type=VORBIS_COMMENT", "--dont-use-padding", path}));
        ASSERT_FALSE(blockTypes(path).contains("VORBIS_COMMENT"));

        ASSERT_TRUE(writeFlacField(path, "TITLE", "x"));
        const QStringList types = blockTypes(path);
        EXPECT_EQ(types.count("VORBIS_COMMENT"), 1);
        EXPECT_EQ(types.last(), "VORBIS_COMMENT");
        // The new block carries the vendor string TAVL and only the written field.
        EXPECT_EQ(flacToolOutput("metaflac", {"--show-vendor-tag", path}), "TAVL\n");
        EXPECT_EQ(exportedTags(path), QByteArrayList{"TITLE=x"});
        EXPECT_TRUE(decodesCleanly(path));
    }
}

TEST(FlacTags, SaveKeepsModeAndLinksAndLeavesNoStrayFiles)
{
    const QString dir = test::freshDir("flac-mode");
    const QString path = toneFlac(dir);
    // Mode 0640 (owner read and write, group read) must survive the save.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(path, dir + "/link.flac"));

    // Saving through the symlink must update its target and leave the link a link.
    ASSERT_TRUE(writeFlacFields(dir + "/link.flac", kEditorFields));
    EXPECT_TRUE(QFileInfo(dir + "/link.flac").isSymLink());
    EXPECT_EQ(readFlacTags(path).title, "Ünïcode ✓ title");
    EXPECT_EQ(std::filesystem::status(path.toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the two names remain, so no temporary file was left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"link.flac", "tone.flac"}));
}

TEST(FlacTags, SaveNeverWritesIntoTheOriginal)
{
    // With room in the padding libFLAC would edit in place, where a crash half
    // way leaves a broken file. A hard link to the old file shows whether its
    // bytes were touched.
    const QString dir = test::freshDir("flac-inplace");
    const QString path = toneFlac(dir);
    ASSERT_TRUE(test::runTool("metaflac", {"--add-padding=8192", path}));
    const QByteArray before = test::readAll(path);
    // A second hard link shares the original's data; if the save wrote into that data, old.flac
    // would change too.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir + "/old.flac").constData()), 0);

    ASSERT_TRUE(writeFlacFields(path, kEditorFields));
    EXPECT_EQ(test::readAll(dir + "/old.flac"), before);
    EXPECT_EQ(readFlacTags(path).artist, "Artist");
    // The path now holds new bytes while old.flac keeps the old ones, and the size is unchanged
    // because the comments fit in the padding.
    EXPECT_EQ(QFileInfo(path).size(), before.size()); // the padding was used
    EXPECT_TRUE(decodesCleanly(path));
}

TEST(FlacTags, SaveCutShortLeavesTheOriginalWhole)
{
    // A file-size limit stops the write part way, for root as well; the
    // comment is large enough that libFLAC has to rewrite the whole copy.
    const QString bigComment(200000, u'x');
    struct Case {
        const char *stage;
        // At -4096 the limit stops the copy before it holds the whole original. At 100 the copy
        // can finish but the rewrite cannot, because the 200,000-character comment makes the file
        // much larger.
        qint64 slack; // bytes allowed beyond the original's size; negative cuts the copy itself
    } cases[] = {{"copying", -4096}, {"libFLAC rewriting the copy", 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stage);
        const QString dir = test::freshDir("flac-cut");
        const QString path = toneFlac(dir, 2);
        const QByteArray before = test::readAll(path);

        bool saved = false;
        {
            // The limit holds only within this block, and leaving the block lifts it before the
            // checks.
            test::FileSizeLimit cut(before.size() + c.slack);
            ASSERT_TRUE(cut.active());
            saved = writeFlacField(path, "COMMENT", bigComment);
        }

        EXPECT_FALSE(saved);
        // A refused save leaves the original's bytes and no other file in the folder.
        EXPECT_EQ(test::readAll(path), before);
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"tone.flac"});
        // Without the limit the same save goes through.
        EXPECT_TRUE(writeFlacField(path, "COMMENT", bigComment));
        EXPECT_EQ(readFlacTags(path).comment, bigComment);
    }
}

TEST(FlacTags, DamagedMetadataGivesEmptyResults)
{
    // A comment block with one TITLE=ok entry, which the cases place in valid or damaged
    // surroundings.
    const QByteArray validComments = commentBody("v", {"TITLE=ok"}, 1);
    const QByteArray header = "fLaC" + blockHeader(0, false, 34) + streamInfoBody(44100, 2, 16, 441000);
    struct Case {
        const char *what;
        QByteArray bytes;
        bool streamInfoReadable;
        QString title;
        // libFLAC reads a comment block with bad counts as one with fewer
        // comments; a save then puts a sound block in its place.
        bool saveMends;
    } cases[] = {
        {"well formed", flacWith(validComments), true, "ok", true},
        {"marker only", "fLaC", false, "", false},
        {"garbage blocks", "fLaC" + QByteArray(600, '\x7F') + QByteArray(600, '\xA5'), false, "", false},
        {"stream info cut short", "fLaC" + blockHeader(0, false, 34) + QByteArray(10, '\x11'), false, "", false},
        {"block length past the end of file", header + blockHeader(4, true, 0xFFFFFF) + validComments, false, "", false},
        {"vendor length past the end", flacWith(le32(0xFFFFFFF0) + "vendor" + le32(0)), true, "", true},
        {"huge comment count", flacWith(commentBody("v", {"TITLE=ok"}, 0xFFFFFFFF)), true, "", true},
        {"comment length past the end", flacWith(commentBody("v", {"TITLE=ok"}, 1).chopped(3)), true, "", true},
        // The block walk that saves reads the empty block as an empty comment
        // block; libFLAC's decoder, which the reader uses, fails on this file.
        {"empty comment block before a damaged one",
         header + blockHeader(4, false, 0) + blockHeader(4, true, 46)
             + QByteArray::fromHex("01000000000000006200000000000000620000000000006200806200000000620062806200000000000062008062"),
         true, "", false},
        {"reserved block type before the comments",
         header + blockHeader(100, false, 4) + "abcd" + blockHeader(4, true, validComments.size()) + validComments,
         true, "ok", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = test::freshDir("flac-damaged") + "/bad.flac";
        test::writeAll(path, c.bytes);
        EXPECT_EQ(readFlacTags(path).title, c.title);
        const FlacStreamInfo info = readFlacInfo(path);
        // Unreadable stream info reads as a zero sample rate and zero duration; when readable, it
        // is the 10 s the builder wrote.
        EXPECT_EQ(info.sampleRate, c.streamInfoReadable ? 44100 : 0);
        EXPECT_EQ(info.durationSeconds, c.streamInfoReadable ? 10 : 0);
        const FlacRead both = readFlac(path);
        // The one-pass read is held only to the cases where a title or stream info is expected.
        if (c.title == "ok") {
            EXPECT_EQ(both.tag.title, "ok");
        }
        if (c.streamInfoReadable) {
            EXPECT_EQ(both.info.durationSeconds, 10);
        }

        const bool saved = writeFlacField(path, "TITLE", "x");
        // A save must succeed exactly where saveMends says. On success the file reads back with
        // the new title, the same 441000 samples and a listing metaflac accepts; on failure it
        // stays byte for byte as written.
        EXPECT_EQ(saved, c.saveMends);
        if (saved) {
            EXPECT_EQ(readFlacTags(path).title, "x");
            EXPECT_EQ(readFlacInfo(path).totalSamples, 441000);
            EXPECT_TRUE(test::runTool("metaflac", {"--list", path}));
        } else {
            EXPECT_EQ(test::readAll(path), c.bytes);
        }
    }
}

namespace {

// Every PICTURE block as metaflac lists and exports it.
QList<TagPicture> peerPictures(const QString &path)
{
    QList<TagPicture> pictures;
    const QByteArrayList lines =
        flacToolOutput("metaflac", {"--no-utf8-convert", "--list", "--block-type=PICTURE", path}).split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        // "METADATA block #" is 16 characters, so the rest of the line is the block number, and a
        // second metaflac run exports that block's picture bytes.
        if (line.startsWith("METADATA block #")) {
            const QByteArray number = line.mid(16);
            pictures.append({flacToolOutput("metaflac", {"--block-number=" + QString::fromLatin1(number),
                                                         "--export-picture-to=-", path}),
                             {}, 0, {}});
        } else if (pictures.isEmpty()) {
            continue;
        } else if (line.startsWith("type: ") && !line.startsWith("type: 6 ")) {
            pictures.last().type = line.mid(6).split(' ').first().toUInt();
        } else if (line.startsWith("MIME type: ")) {
            pictures.last().mimeType = QString::fromLatin1(line.mid(11));
        } else if (line.startsWith("description: ")) {
            // The description is cut from the untrimmed line and decoded as UTF-8, since the
            // listing is not converted.
            pictures.last().description = QString::fromUtf8(raw.mid(raw.indexOf("description: ") + 13));
        }
    }
    return pictures;
}

QByteArray pngOfSize(int size)
{
    QByteArray p("\x89PNG\r\n\x1a\n");
    // After the eight-byte PNG signature, bytes from a fixed formula pad the data to the size, so
    // equal sizes give equal bytes. A size under 8 still gives the 8 signature bytes.
    for (int i = 0; p.size() < size; ++i)
        p += char((i * 131 + i / 7) & 0xFF);
    return p;
}

} // namespace

TEST(FlacTags, EditWritesSeveralValuesAndPicturesPeersRead)
{
    const QString dir = test::freshDir("flac-edit");
    const QString path = toneFlac(dir);
    const QString imported = dir + "/old.png";
    test::writeAll(imported, pngOfSize(40));
    // metaflac writes comments with mixed-case and repeated names, plus one front picture from the
    // file just made.
    ASSERT_TRUE(test::runTool("metaflac", {"--remove-all-tags", "--set-tag=Artist=old", "--set-tag=TITLE=t",
                                           "--set-tag=GENRE=Pop", "--set-tag=artist=older",
                                           "--import-picture-from=3|image/png|alt|1x1x24|" + imported, path}));
    // readFlacComments keeps names as written, in their order and with their repeats.
    EXPECT_EQ(readFlacComments(path), (QList<QPair<QString, QString>>{
                                          {"Artist", "old"}, {"TITLE", "t"}, {"GENRE", "Pop"}, {"artist", "older"}}));
    EXPECT_EQ(readFlacPictures(path), (QList<TagPicture>{{pngOfSize(40), "image/png", 3, "alt"}}));

    // A front cover of 300 KB: larger than any padding, far below the block limit.
    const TagPicture front{pngOfSize(300 * 1024), "image/png", 3, QStringLiteral("Vorderseite – ü")};
    const TagPicture back{QByteArray("\xFF\xD8\xFF\xE0 back"), "image/jpeg", 4, {}};
    FlacEdit edit;
    // ARTIST gets two values, genre an empty list, and MOOD one value that is new to the file.
    edit.fields = {{"ARTIST", {QStringLiteral("Ann"), QStringLiteral("Bö Öst ✓")}}, {"genre", {}}, {"MOOD", {"calm"}}};
    edit.pictures = QList<TagPicture>{front, back};
    // After the save, the lowercase artist comment is gone, the empty list has removed GENRE, and
    // the new MOOD comes last.
    ASSERT_TRUE(writeFlacEdit(path, edit));
    // The values of a name take the place of its first comment.
    EXPECT_EQ(exportedTags(path),
              (QByteArrayList{"ARTIST=Ann", QStringLiteral("ARTIST=Bö Öst ✓").toUtf8(), "TITLE=t", "MOOD=calm"}));
    // Both pictures come back in the order given, with MIME type, type and UTF-8 description
    // intact, both as metaflac sees them and as the reader sees them.
    EXPECT_EQ(peerPictures(path), (QList<TagPicture>{front, back}));
    EXPECT_EQ(readFlacPictures(path), (QList<TagPicture>{front, back}));
    EXPECT_TRUE(decodesCleanly(path));

    // Pictures left alone when not given; replaced, then removed, when they are.
    ASSERT_TRUE(writeFlacEdit(path, {{{"TITLE", {"u"}}}, std::nullopt}));
    EXPECT_EQ(peerPictures(path), (QList<TagPicture>{front, back}));
    ASSERT_TRUE(writeFlacEdit(path, {{}, QList<TagPicture>{back}}));
    EXPECT_EQ(peerPictures(path), QList<TagPicture>{back});
    // An empty list, unlike nullopt, removes every PICTURE block.
    ASSERT_TRUE(writeFlacEdit(path, {{}, QList<TagPicture>{}}));
    EXPECT_FALSE(blockTypes(path).contains("PICTURE"));
    EXPECT_EQ(exportedTags(path),
              (QByteArrayList{"ARTIST=Ann", QStringLiteral("ARTIST=Bö Öst ✓").toUtf8(), "TITLE=u", "MOOD=calm"}));
    EXPECT_TRUE(decodesCleanly(path));
    // Only the imported PNG and the FLAC remain in the folder.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"old.png", "tone.flac"}));
}

TEST(FlacTags, EditsFlacCannotHoldAreRefusedWithTheFileUnchanged)
{
    const QString path = toneFlac(test::freshDir("flac-edit-refused"));
    const QByteArray before = test::readAll(path);
    // A block length has 24 bits, so a block holds at most 16,777,215 bytes, and 1 << 24 bytes of
    // picture data alone cannot fit. Comment names may not hold '=', and a MIME type must be
    // ASCII.
    const struct {
        const char *what;
        FlacEdit edit;
    } cases[] = {
        {"a name with '='", {{{"A=B", {"x"}}}, std::nullopt}},
        {"a MIME type outside ASCII", {{}, QList<TagPicture>{{pngOfSize(20), QStringLiteral("image/pñg"), 3, {}}}}},
        {"a picture past the 16 MB block", {{}, QList<TagPicture>{{pngOfSize(1 << 24), "image/png", 3, {}}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each refused edit returns false and leaves the file's bytes as they were.
        EXPECT_FALSE(writeFlacEdit(path, c.edit));
        EXPECT_EQ(test::readAll(path), before);
    }
    // The refused picture edits left the file with no picture.
    EXPECT_TRUE(readFlacPictures(path).isEmpty());
    // A missing file gives no comments.
    EXPECT_TRUE(readFlacComments(test::freshDir("flac-none") + "/missing.flac").isEmpty());
}

TEST(FlacTags, EditCutShortLeavesTheOriginalWhole)
{
    const TagPicture cover{pngOfSize(300 * 1024), "image/png", 3, {}};
    // The same two cut points as in the field save, now with two titles and a 300 KB cover.
    for (const qint64 slack : {qint64(-4096), qint64(100)}) { // copying; libFLAC rewriting the copy
        SCOPED_TRACE(slack);
        const QString dir = test::freshDir("flac-edit-cut");
        const QString path = toneFlac(dir, 2);
        const QByteArray before = test::readAll(path);
        // Starts true, so the check below fails unless the cut-short save itself reports failure.
        bool saved = true;
        {
            test::FileSizeLimit cut(before.size() + slack);
            ASSERT_TRUE(cut.active());
            saved = writeFlacEdit(path, {{{"TITLE", {"a", "b"}}}, QList<TagPicture>{cover}});
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(test::readAll(path), before);
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"tone.flac"});
        // Without the limit the same edit succeeds, and the cover reads back whole.
        EXPECT_TRUE(writeFlacEdit(path, {{{"TITLE", {"a", "b"}}}, QList<TagPicture>{cover}}));
        EXPECT_EQ(readFlacPictures(path), QList<TagPicture>{cover});
    }
}
