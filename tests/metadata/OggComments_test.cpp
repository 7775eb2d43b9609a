/*
 * Checks the Ogg comment reader and writer against files made by ffmpeg and against streams built
 * byte by byte. mutagen, vorbiscomment and ffmpeg's decoder act as independent readers. Helpers in
 * the anonymous namespace parse pages plainly (pagesOf, packetsOf), so tests can compare
 * checksums, sequence numbers and sound pages before and after a rewrite, and they build pages
 * with correct checksums (builtPage, packetsPage). Each file test works in a fresh folder from
 * test::freshDir and checks that no extra file is left beside the target. The last two tests drive
 * VorbisComments field and picture handling in memory.
 */
#include "metadata/OggComments.h"
#include "metadata/OggVorbis.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utility>

using namespace tavlo;

namespace {

using Fields = QList<QPair<QString, QString>>;

// Label for SCOPED_TRACE, so a failure names the codec of the loop round it came from.
const char *codecName(OggCodec codec)
{
    return codec == OggCodec::Vorbis ? "vorbis" : "opus";
}

// A tone encoded by ffmpeg; `extra` goes before the output name.
QString makeOgg(const QString &dir, const QString &name, OggCodec codec, const QStringList &extra = {})
{
    // Opus output gets ".opus" and Vorbis ".ogg", so both codecs can share one folder.
    const QString path = dir + '/' + name + (codec == OggCodec::Vorbis ? ".ogg" : ".opus");
    // "-v error" keeps ffmpeg quiet apart from errors, "-y" overwrites, and the lavfi sine source
    // gives a two second 440 Hz tone; `extra` lands just before the path, so it sets output
    // options such as metadata.
    const QStringList args = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                                        "-c:a", codec == OggCodec::Vorbis ? "libvorbis" : "libopus"}
        + extra + QStringList{path};
    // On failure the path comes back empty with a non-fatal failure recorded; callers ASSERT on
    // emptiness to stop the test.
    if (!test::runTool("ffmpeg", args)) {
        ADD_FAILURE() << "ffmpeg could not make " << path.toStdString();
        return {};
    }
    return path;
}

// The decoded sound, as a checksum of its samples.
QByteArray soundDigest(const QString &path)
{
    // ffmpeg's md5 muxer hashes the decoded samples, so two files with the same sound compare
    // equal even when their container bytes differ; trimmed drops the trailing newline.
    return test::toolOutput("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}).trimmed();
}

// The comments as mutagen reads them, with its view of every picture.
QJsonObject mutagenView(const QString &path)
{
    // The script prints one JSON object whose pictures are decoded from base64
    // METADATA_BLOCK_PICTURE values. If the output is not JSON, fromJson yields an empty object,
    // so later lookups give empty values and the comparisons fail.
    const QByteArray out = test::toolOutput(test::python(), {"-c", R"(import sys, json, base64, hashlib, mutagen
from mutagen.flac import Picture
f = mutagen.File(sys.argv[1])
pictures = []
for value in f.tags.get('METADATA_BLOCK_PICTURE', []):
    p = Picture(base64.b64decode(value))
    pictures.append([p.type, p.mime, p.desc, p.width, p.height, p.depth, hashlib.md5(p.data).hexdigest()])
print(json.dumps({'vendor': f.tags.vendor, 'fields': [[k, v] for k, v in f.tags], 'pictures': pictures}))
)", path});
    return QJsonDocument::fromJson(out).object();
}

// Builds the same [name, value] pair list that the mutagen script prints, so the two compare
// directly.
QJsonArray fieldsJson(const Fields &fields)
{
    QJsonArray out;
    for (const auto &[name, value] : fields)
        out.append(QJsonArray{name, value});
    return out;
}

// --- Pages, read the plain way -------------------------------------------

quint32 oggCrc(QByteArray bytes)
{
    // The checksum field at bytes 22 to 25 counts as zero, so a page can be passed in with its
    // stored checksum still in place.
    bytes.replace(22, 4, QByteArray(4, '\0'));
    // Ogg's CRC-32: polynomial 0x04C11DB7, starting at 0, processed most significant bit first,
    // with no final XOR.
    quint32 crc = 0;
    for (const char c : bytes) {
        crc ^= quint32(quint8(c)) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Header fields of one page as pagesOf reads them, plus its lacing table, body and whether the
// stored checksum matched.
struct PageSeen {
    quint8 flags = 0;
    qint64 granule = 0;
    // serial tells the logical streams apart; sequence counts pages within one stream.
    quint32 serial = 0, sequence = 0;
    // One lacing byte per segment; a value below 255 ends a packet and 255 continues it.
    QByteArray lacing, body;
    bool checksumOk = false;
};

// Every page from the first, back to back; a failure when anything else is
// found, unless `junk` is there to collect it.
QList<PageSeen> pagesOf(const QByteArray &file, QByteArrayList *junk = nullptr)
{
    QList<PageSeen> pages;
    // Bytes before the first "OggS" are skipped and never reported as junk, so a block ahead of
    // the first page goes unnoticed here.
    qsizetype at = file.indexOf("OggS");
    while (at >= 0 && at < file.size()) {
        // 27 bytes is the fixed header in front of the lacing table; a shorter tail, or bytes not
        // starting with "OggS", count as junk.
        if (file.size() - at < 27 || !QByteArrayView(file).sliced(at).startsWith("OggS")) {
            if (!junk) {
                ADD_FAILURE() << "no page at " << at;
                break;
            }
            // The search starts at at + 1, so a short tail that itself starts with "OggS" becomes
            // one junk item running to the next page or the end of the file.
            const qsizetype next = file.indexOf("OggS", at + 1);
            junk->append(file.mid(at, next < 0 ? -1 : next - at));
            at = next;
            continue;
        }
        PageSeen p;
        // Ogg header offsets: flags at byte 5, granule at 6, serial at 14, sequence at 18,
        // checksum at 22, segment count at 26.
        p.flags = quint8(file[at + 5]);
        p.granule = qFromLittleEndian<qint64>(file.constData() + at + 6);
        p.serial = qFromLittleEndian<quint32>(file.constData() + at + 14);
        p.sequence = qFromLittleEndian<quint32>(file.constData() + at + 18);
        const int segments = quint8(file[at + 26]);
        p.lacing = file.mid(at + 27, segments);
        // The body size is the sum of the lacing values; for example, lacing {255, 255, 10} gives
        // a 520 byte body.
        qsizetype bodySize = 0;
        for (const char c : p.lacing)
            bodySize += quint8(c);
        // mid stops at the end of the file, so a page cut short gets a shorter body and a failing
        // checksum instead of a read past the end.
        p.body = file.mid(at + 27 + segments, bodySize);
        const QByteArray whole = file.mid(at, 27 + segments + bodySize);
        p.checksumOk = oggCrc(whole) == qFromLittleEndian<quint32>(file.constData() + at + 22);
        pages.append(p);
        at += whole.size();
    }
    return pages;
}

// Pages of one stream after its first `headerPackets` packets, as they should
// survive a rewrite: everything but the sequence number.
QList<std::tuple<quint8, qint64, QByteArray, QByteArray>> soundPages(const QList<PageSeen> &pages, quint32 serial,
                                                                    int headerPackets)
{
    QList<std::tuple<quint8, qint64, QByteArray, QByteArray>> out;
    // Counts the packet ends seen so far in this stream.
    int packets = 0;
    for (const PageSeen &p : pages) {
        if (p.serial != serial)
            continue;
        // This is tested before the page's own packet ends are counted, so the page that ends the
        // last header packet is left out. For Vorbis with 3: page 0 ends one packet and page 1
        // ends two, so page 2 is the first kept.
        if (packets >= headerPackets)
            out.append({p.flags, p.granule, p.lacing, p.body});
        for (const char c : p.lacing)
            packets += quint8(c) < 255;
    }
    return out;
}

// Checksums right, each stream numbered from 0 without a gap, header pages
// without a playing position, and the sound pages as they were.
void expectSoundPagesKept(const QByteArray &before, const QByteArray &after, int headerPackets)
{
    const QList<PageSeen> old = pagesOf(before), now = pagesOf(after);
    ASSERT_FALSE(now.isEmpty());
    // The first page's serial marks the stream under test; pages of other serials are only checked
    // for checksum and numbering.
    const quint32 serial = now.first().serial;
    QHash<quint32, quint32> next;
    int packets = 0;
    for (const PageSeen &p : now) {
        EXPECT_TRUE(p.checksumOk) << "page " << p.sequence;
        // next[] inserts 0 for an unseen serial, so every stream must start at sequence 0 and rise
        // by one with no gap.
        EXPECT_EQ(p.sequence, next[p.serial]++);
        if (p.serial != serial)
            continue;
        if (packets < headerPackets) {
            // Header pages must carry no playing position; "at most 0" accepts both 0 and -1,
            // which marks a page on which no packet ends.
            EXPECT_LE(p.granule, 0);
        }
        for (const char c : p.lacing)
            packets += quint8(c) < 255;
    }
    // The tuples leave out sequence and checksum, so the sound pages must otherwise match byte for
    // byte.
    EXPECT_EQ(soundPages(now, serial, headerPackets), soundPages(old, serial, headerPackets));
}

// --- Byte-built streams ----------------------------------------------------

QByteArray le32(quint32 v)
{
    // Four bytes little-endian, the byte order of Ogg header fields.
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray builtPage(quint32 serial, quint32 sequence, quint8 flags, qint64 granule, const QByteArray &lacing,
                     const QByteArray &body)
{
    // Version 0, then zero placeholders for granule and checksum; the segment count is one byte,
    // so the lacing table must stay under 256 entries.
    QByteArray page = "OggS" + QByteArray(1, '\0') + char(flags) + QByteArray(8, '\0') + le32(serial)
        + le32(sequence) + le32(0) + char(lacing.size()) + lacing + body;
    qToLittleEndian(granule, page.data() + 6);
    // The checksum is computed over the page with a zero checksum field, then stored at byte 22.
    const quint32 crc = oggCrc(page);
    page.replace(22, 4, le32(crc));
    return page;
}

// Small packets laced onto one page.
QByteArray packetsPage(quint32 serial, quint32 sequence, quint8 flags, qint64 granule, const QByteArrayList &packets)
{
    QByteArray lacing;
    for (const QByteArray &p : packets) {
        // A packet of 255 bytes or more would need several lacing values; Q_ASSERT checks this
        // only in debug builds.
        Q_ASSERT(p.size() < 255);
        lacing += char(p.size());
    }
    // Each packet gets one lacing value below 255, so every packet ends on this page.
    return builtPage(serial, sequence, flags, granule, lacing, packets.join());
}

QByteArray opusHead()
{
    // The length is given so that the zero bytes inside the literal are kept.
    return QByteArray("OpusHead\x01\x01\x38\x01\x80\xBB\x00\x00\x00\x00\x00", 19);
}

QByteArray opusTags(const QByteArrayList &fields, const QByteArray &after)
{
    // The vendor is the 3 byte "raw", then a field count and each field with a length prefix;
    // `after` is appended behind the last field.
    QByteArray p = "OpusTags" + le32(3) + "raw" + le32(quint32(fields.size()));
    for (const QByteArray &f : fields)
        p += le32(quint32(f.size())) + f;
    return p + after;
}

// The packets of one stream, joined across pages.
QByteArrayList packetsOf(const QByteArray &file, quint32 serial)
{
    QByteArrayList packets;
    // Holds the bytes of a packet still open, so a packet laced with 255s carries on into the next
    // page.
    QByteArray partial;
    QByteArrayList notPages;
    // Junk is collected only so damaged bytes do not record a failure; it is then thrown away.
    for (const PageSeen &p : pagesOf(file, &notPages)) {
        if (p.serial != serial)
            continue;
        qsizetype pos = 0;
        for (const char c : p.lacing) {
            partial += p.body.mid(pos, quint8(c));
            pos += quint8(c);
            if (quint8(c) < 255)
                packets.append(std::exchange(partial, {}));
        }
    }
    return packets;
}

int headerPacketCount(OggCodec codec)
{
    // Vorbis has three header packets (identification, comment, setup); Opus has two (head and
    // tags).
    return codec == OggCodec::Vorbis ? 3 : 2;
}

// A picture that does not compress, so it is as large on disk as asked.
QByteArray noisePicture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same picture on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QStringList folderEntries(const QString &dir)
{
    // Hidden and System entries are included so that a leftover staged copy with a dot name would
    // show; sorting by name makes the comparison fixed.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

const OggCodec kCodecs[] = {OggCodec::Vorbis, OggCodec::Opus};

} // namespace

TEST(OggComments, FieldsWrittenAreWhatPeersReadAndTheSoundStays)
{
    const QString dir = test::freshDir("ogg-fields");
    for (const OggCodec codec : kCodecs) {
        SCOPED_TRACE(codecName(codec));
        // The file starts with TITLE and GENRE, so the write must replace existing comments.
        const QString path = makeOgg(dir, "f", codec, {"-metadata", "TITLE=Old", "-metadata", "GENRE=Jazz"});
        ASSERT_FALSE(path.isEmpty());
        const QByteArray before = test::readAll(path);
        const QByteArray sound = soundDigest(path);

        const std::optional<OggComments> read = readOggComments(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->codec, codec);
        EXPECT_EQ(read->comments.values(u"title"), QStringList{"Old"});
        EXPECT_EQ(read->comments.vendor, mutagenView(path)["vendor"].toString());

        VorbisComments c = read->comments;
        // The new values cover non-ASCII text, a repeated name, embedded newlines, an "=" inside a
        // value and a mixed-case name.
        c.vendor = "Tavlo test";
        c.setValues("TITLE", {"Ça va — 日本の歌"});
        c.setValues("ARTIST", {"First", "Second"});
        c.setValues("COMMENT", {"line one\nline two\n"});
        c.setValues("Mood", {"a=b"});
        ASSERT_TRUE(writeOggComments(path, c));

        const std::optional<OggComments> back = readOggComments(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->comments.vendor, c.vendor);
        // Whole field lists are compared, so order and the spelling of names must survive the
        // round trip.
        EXPECT_EQ(back->comments.fields, c.fields);

        const QJsonObject peer = mutagenView(path);
        EXPECT_EQ(peer["vendor"].toString(), c.vendor);
        EXPECT_EQ(peer["fields"].toArray(), fieldsJson(c.fields));
        if (codec == OggCodec::Vorbis) {
            // The reference tool, which checks the framing bit as libvorbis does.
            const QByteArray listed = test::toolOutput("vorbiscomment", {"-l", "-e", path});
            QByteArray expected;
            for (const auto &[name, value] : c.fields)
                expected += name.toUtf8() + '=' + value.toUtf8().replace("\\", "\\\\").replace("\n", "\\n") + '\n';
            EXPECT_EQ(texts(QString::fromUtf8(listed)), texts(QString::fromUtf8(expected)));
        }
        EXPECT_EQ(readOgg(path).title, "Ça va — 日本の歌");
        EXPECT_EQ(soundDigest(path), sound);
        expectSoundPagesKept(before, test::readAll(path), headerPacketCount(codec));
        // Only the file itself remains, so no staged copy was left behind.
        EXPECT_EQ(folderEntries(dir), QStringList{QFileInfo(path).fileName()});
        // Removed so the next codec's file is alone in the folder.
        QFile::remove(path);
    }
}

TEST(OggComments, LargePictureSpansPagesAndGoesAgain)
{
    const QString dir = test::freshDir("ogg-picture");
    // A PNG over 200 KiB cannot fit in one page, whose body holds at most 255 × 255 = 65025 bytes,
    // so the comment packet must span several pages.
    const QByteArray png = noisePicture(300, 240, "PNG");
    const QByteArray jpeg = noisePicture(64, 48, "JPG");
    ASSERT_GT(png.size(), 200 * 1024);
    for (const OggCodec codec : kCodecs) {
        SCOPED_TRACE(codecName(codec));
        const QString path = makeOgg(dir, "p", codec, {"-metadata", "TITLE=Kept"});
        ASSERT_FALSE(path.isEmpty());
        const QByteArray original = test::readAll(path);
        const QByteArray sound = soundDigest(path);
        const VorbisComments plain = readOggComments(path)->comments;

        VorbisComments grown = plain;
        const QList<TagPicture> pictures{{png, "image/png", 3, "Front — vorn"}, {jpeg, "image/jpeg", 4, ""}};
        grown.setPictures(pictures);
        ASSERT_TRUE(writeOggComments(path, grown));
        const QByteArray withPicture = test::readAll(path);
        // The base64 text of the picture alone is larger than the PNG, so the file grows by more
        // than its size.
        EXPECT_GT(withPicture.size(), original.size() + png.size());
        expectSoundPagesKept(original, withPicture, headerPacketCount(codec));
        EXPECT_EQ(soundDigest(path), sound);

        const std::optional<OggComments> back = readOggComments(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->comments.pictures(), pictures);
        EXPECT_EQ(back->comments.values(u"title"), QStringList{"Kept"});
        const QJsonArray seen = mutagenView(path)["pictures"].toArray();
        // mutagen must see width, height and depth 24 for each image, so the writer has to fill
        // them in from the image data.
        const QJsonArray expected{
            QJsonArray{3, "image/png", "Front — vorn", 300, 240, 24,
                       QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex())},
            QJsonArray{4, "image/jpeg", "", 64, 48, 24,
                       QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex())}};
        EXPECT_EQ(seen, expected);

        VorbisComments shrunk = back->comments;
        shrunk.setPictures({});
        ASSERT_TRUE(writeOggComments(path, shrunk));
        const QByteArray after = test::readAll(path);
        // With the pictures gone, the file comes back within 1 KiB of its original size, so the
        // header pages shrink rather than stay padded.
        EXPECT_LT(after.size(), original.size() + 1024);
        expectSoundPagesKept(withPicture, after, headerPacketCount(codec));
        EXPECT_EQ(soundDigest(path), sound);
        EXPECT_EQ(readOggComments(path)->comments.fields, plain.fields);
        QFile::remove(path);
    }
}

TEST(OggComments, ChainedFileKeepsItsSecondLink)
{
    const QString dir = test::freshDir("ogg-chain");
    struct Case {
        const char *what;
        QStringList secondSerial;
    };
    // The same serial number again is allowed once the first link has ended.
    const Case cases[] = {{"other serial", {"-serial_offset", "7"}}, {"same serial", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = makeOgg(dir, "first", OggCodec::Vorbis, {"-fflags", "+bitexact"});
        const QString second = makeOgg(dir, "second", OggCodec::Vorbis, QStringList{"-fflags", "+bitexact"} + c.secondSerial);
        ASSERT_FALSE(first.isEmpty() || second.isEmpty());
        const QByteArray link1 = test::readAll(first), link2 = test::readAll(second);
        const QByteArray sound1 = soundDigest(first);
        const QString chain = dir + "/chain.ogg";
        // Two complete links back to back make a chained file.
        test::writeAll(chain, link1 + link2);

        VorbisComments grown = readOggComments(chain)->comments;
        // 100000 characters need at least two pages, so the first link's header pages grow and
        // every later page in that link is renumbered.
        grown.setValues("LYRICS", {QString(100000, u'x')});
        ASSERT_TRUE(writeOggComments(chain, grown));
        const QByteArray after = test::readAll(chain);
        // The second link must come through byte for byte.
        EXPECT_TRUE(after.endsWith(link2));
        // Only the first link is checked, by cutting the second link's bytes off the end.
        expectSoundPagesKept(link1, after.chopped(link2.size()), 3);
        EXPECT_EQ(readOggComments(chain)->comments.fields, grown.fields);

        // The first link alone is written out and decoded to prove its sound survived.
        test::writeAll(first, after.chopped(link2.size()));
        EXPECT_EQ(soundDigest(first), sound1);
        for (const QString &f : {first, second, chain})
            QFile::remove(f);
    }
}

TEST(OggComments, OpusKeepsMarkedDataOtherStreamsAndDropsPadding)
{
    const QString dir = test::freshDir("ogg-opus-built");
    struct Case {
        const char *what;
        QByteArray after;
        bool kept;
    };
    // The marked data begins with byte 0x01 and must be kept, while 40 zero bytes count as padding
    // and must be dropped. The literal is split so that "d" is not read as part of the \x00
    // escape.
    const Case cases[] = {{"marked", QByteArray("\x01private\x00" "data", 13), true},
                          {"padding", QByteArray(40, '\0'), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Another stream opens first and its pages run between ours.
        constexpr quint32 kOther = 9, kOurs = 5;
        // Some taggers put their own block before the first page; it stays.
        const QByteArray file = "lead-in block " + packetsPage(kOther, 0, 0x02, 0, {"\x80other-head"})
            + packetsPage(kOurs, 0, 0x02, 0, {opusHead()})
            + packetsPage(kOther, 1, 0, 0, {"\x81other-more"})
            + packetsPage(kOurs, 1, 0, 0, {opusTags({"TITLE=Built"}, c.after)})
            + packetsPage(kOther, 2, 0, 100, {"other-sound"})
            + packetsPage(kOurs, 2, 0, 960, {"\xF8sound-one"}) + "damage between pages"
            + packetsPage(kOurs, 3, 0x04, 1920, {"\xF8sound-two"})
            + packetsPage(kOther, 3, 0x04, 200, {"other-end"}) + "OggS cut short";
        const QString path = dir + "/b.opus";
        test::writeAll(path, file);

        const std::optional<OggComments> read = readOggComments(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->codec, OggCodec::Opus);
        EXPECT_EQ(read->comments.vendor, "raw");
        EXPECT_EQ(read->comments.fields, Fields({{"TITLE", "Built"}}));

        VorbisComments c2 = read->comments;
        // 70000 bytes exceed the 65025 a page can carry.
        c2.setValues("TITLE", {QString(70000, u'y')}); // two pages now
        ASSERT_TRUE(writeOggComments(path, c2));
        const QByteArray after = test::readAll(path);
        const QByteArrayList ours = packetsOf(after, kOurs);
        // Head, tags and the two sound packets.
        ASSERT_EQ(ours.size(), 4);
        EXPECT_EQ(ours[0], opusHead());
        // The rebuilt tags packet keeps the vendor and carries `after` only in the marked case.
        EXPECT_EQ(ours[1], opusTags({"TITLE=" + QByteArray(70000, 'y')}, c.kept ? c.after : QByteArray()));
        EXPECT_EQ(ours.mid(2), QByteArrayList({"\xF8sound-one", "\xF8sound-two"}));
        EXPECT_EQ(packetsOf(after, kOther), packetsOf(file, kOther));
        QByteArrayList junkBefore, junkAfter;
        QList<quint32> oursAfter;
        QList<PageSeen> otherBefore, otherAfter;
        for (const PageSeen &p : pagesOf(file, &junkBefore))
            if (p.serial == kOther)
                otherBefore.append(p);
        for (const PageSeen &p : pagesOf(after, &junkAfter)) {
            EXPECT_TRUE(p.checksumOk);
            if (p.serial == kOther)
                otherAfter.append(p);
            else
                oursAfter.append(p.sequence);
        }
        // Damaged bytes between pages and the short tail are kept as they were.
        EXPECT_EQ(junkAfter, junkBefore);
        EXPECT_EQ(junkAfter, QByteArrayList({"damage between pages", "OggS cut short"}));
        // Our pages are renumbered 0 to 4: head, tags over two pages, then the two sound pages.
        EXPECT_EQ(oursAfter, QList<quint32>({0, 1, 2, 3, 4}));
        ASSERT_EQ(otherAfter.size(), otherBefore.size());
        for (qsizetype i = 0; i < otherAfter.size(); ++i)
            EXPECT_EQ(otherAfter[i].sequence, otherBefore[i].sequence);
        EXPECT_TRUE(after.startsWith("lead-in block OggS"));
        // The first stream in the file is the other one; ours opens second.
        EXPECT_EQ(pagesOf(after, &junkAfter).first().serial, kOther);
    }
}

TEST(OggComments, UnreadableFilesAndBadNamesAreRefusedAndLeftAlone)
{
    const QString dir = test::freshDir("ogg-refused");
    const QString good = makeOgg(dir, "good", OggCodec::Vorbis);
    ASSERT_FALSE(good.isEmpty());
    const QByteArray ogg = test::readAll(good);
    QFile::remove(good);
    QByteArray badChecksum = ogg;
    // Flipping one bit a few bytes into the comment header leaves that page's stored checksum
    // wrong.
    const qsizetype inComments = ogg.indexOf("\x03vorbis") + 10;
    badChecksum[inComments] = char(badChecksum[inComments] ^ 0x20);
    constexpr quint32 kSerial = 3;
    const QByteArray tags = opusTags({"TITLE=t"}, {});

    struct Case {
        const char *what;
        QByteArray bytes;
        bool readable;
    };
    const Case files[] = {
        {"empty", {}, false},
        {"text", QByteArray(5000, 'x'), false},
        {"first page only", ogg.left(ogg.indexOf("OggS", 4)), false},
        {"cut in the headers", ogg.left(ogg.indexOf("OggS", 4) + 100), false},
        {"bad checksum", badChecksum, false},
        {"not vorbis or opus", packetsPage(kSerial, 0, 0x02, 0, {"\x80theora-ish"})
                                   + packetsPage(kSerial, 1, 0x04, 0, {"comments"}), false},
        {"sound on the comment page",
         packetsPage(kSerial, 0, 0x02, 0, {opusHead()}) + packetsPage(kSerial, 1, 0x04, 960, {tags, "\xF8sound"}),
         true},
    };
    for (const Case &c : files) {
        SCOPED_TRACE(c.what);
        const QString path = dir + "/x.ogg";
        test::writeAll(path, c.bytes);
        EXPECT_EQ(readOggComments(path).has_value(), c.readable);
        VorbisComments comments;
        comments.setValues("TITLE", {"New"});
        // The write is refused in every case, the readable one included, and the bytes stay
        // unchanged.
        EXPECT_FALSE(writeOggComments(path, comments));
        EXPECT_EQ(test::readAll(path), c.bytes);
        EXPECT_EQ(folderEntries(dir), QStringList{"x.ogg"});
    }

    const QString path = makeOgg(dir, "x", OggCodec::Opus);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray before = test::readAll(path);
    // Refused names: empty, containing "=", non-ASCII, "~" (0x7E), and a tab. Names may use only
    // 0x20 to 0x7D without "=".
    for (const QString &name : {QString(), QString("A=B"), QString("TÍTLE"), QString("X~"), QString("TAB\tBED")}) {
        SCOPED_TRACE(name.toStdString());
        VorbisComments comments = readOggComments(path)->comments;
        comments.setValues(name, {"v"});
        EXPECT_FALSE(writeOggComments(path, comments));
        EXPECT_EQ(test::readAll(path), before);
    }
    // A text that has no UTF-8 form would not read back as given.
    VorbisComments unpaired = readOggComments(path)->comments;
    // A lone high surrogate has no UTF-8 form.
    unpaired.setValues("TITLE", {QString(QChar(0xD800))});
    EXPECT_FALSE(writeOggComments(path, unpaired));
    EXPECT_EQ(test::readAll(path), before);
    // x.ogg remains from the loop above; nothing else was added.
    EXPECT_EQ(folderEntries(dir), QStringList({"x.ogg", "x.opus"}));

    VorbisComments edges = readOggComments(path)->comments;
    // Space (0x20) and "}" (0x7D) are the ends of the allowed range, so this name must be
    // accepted.
    edges.setValues(" !}", {"lowest and highest"});
    EXPECT_TRUE(writeOggComments(path, edges));
    EXPECT_EQ(readOggComments(path)->comments.values(u" !}"), QStringList{"lowest and highest"});
}

TEST(OggComments, InterruptedWriteLeavesTheOriginal)
{
    const QString dir = test::freshDir("ogg-interrupt");
    const QString path = makeOgg(dir, "i", OggCodec::Vorbis, {"-metadata", "TITLE=Before"});
    ASSERT_FALSE(path.isEmpty());
    const QByteArray before = test::readAll(path);
    VorbisComments comments = readOggComments(path)->comments;
    comments.setValues("TITLE", {"After"});
    // 150000 bytes of lyrics push the new file past before.size() + 100000, so even the largest
    // limit stops the write partway.
    comments.setValues("LYRICS", {QString(150000, u'z')});

    // Limits of zero, a few bytes, half the file, and beyond the original but below the new size.
    for (const qint64 limit : {qint64(0), qint64(100), qint64(before.size() / 2), qint64(before.size() + 100000)}) {
        SCOPED_TRACE(limit);
        bool written = false;
        {
            test::FileSizeLimit limited(limit);
            ASSERT_TRUE(limited.active());
            written = writeOggComments(path, comments);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(test::readAll(path), before);
        EXPECT_EQ(folderEntries(dir), QStringList{"i.ogg"});
    }
    // With no limit left in place, the same comments now go through.
    ASSERT_TRUE(writeOggComments(path, comments));
    EXPECT_EQ(readOggComments(path)->comments.values(u"TITLE"), QStringList{"After"});
}

TEST(OggComments, ProcessKilledMidSaveLeavesTheOriginal)
{
    const QString dir = test::freshDir("ogg-killed");
    const QString path = makeOgg(dir, "k", OggCodec::Opus, {"-metadata", "TITLE=Before"});
    ASSERT_FALSE(path.isEmpty());
    const QByteArray before = test::readAll(path);

    for (const qint64 limit : {qint64(4096), qint64(before.size() + 100000)}) {
        SCOPED_TRACE(limit);
        QProcess peer;
        // peer_tagsave runs as a separate process with the path and a byte limit, so it can die
        // partway through a save.
        peer.start(QStringLiteral(TAVLO_TEST_PEERS_DIR "/peer_tagsave"), {path, QString::number(limit)});
        ASSERT_TRUE(peer.waitForFinished(60000));
        // Under both limits the peer must crash, and the original must still read as before.
        ASSERT_EQ(peer.exitStatus(), QProcess::CrashExit) << "exit code " << peer.exitCode();
        EXPECT_EQ(test::readAll(path), before);
        EXPECT_EQ(readOggComments(path)->comments.values(u"TITLE"), QStringList{"Before"});
    }
    // Its staged copy stays behind, hidden; the next save goes through beside it.
    QProcess peer;
    // 1 << 30 is 1073741824 bytes, far beyond the new file's size.
    peer.start(QStringLiteral(TAVLO_TEST_PEERS_DIR "/peer_tagsave"), {path, QString::number(1 << 30)});
    ASSERT_TRUE(peer.waitForFinished(60000));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
    // The peer's save wrote a 200000 character COMMENT, which now reads back.
    EXPECT_EQ(readOggComments(path)->comments.values(u"COMMENT"), QStringList{QString(200000, u'k')});
}

TEST(OggComments, LinkStaysALinkAndModeIsKept)
{
    const QString dir = test::freshDir("ogg-link");
    const QString path = makeOgg(dir, "m", OggCodec::Opus);
    ASSERT_FALSE(path.isEmpty());
    // Mode 0640: owner read and write, group read.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir + "/link.opus";
    ASSERT_TRUE(QFile::link(path, link));

    VorbisComments comments = readOggComments(link)->comments;
    comments.setValues("TITLE", {"Through the link"});
    // Written through the symbolic link.
    ASSERT_TRUE(writeOggComments(link, comments));
    // The link must remain a link, not be replaced by a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readOggComments(path)->comments.values(u"TITLE"), QStringList{"Through the link"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The 07777 mask keeps the permission bits plus setuid, setgid and sticky, so any extra bit
    // set by the rewrite would fail.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(dir), QStringList({"link.opus", "m.opus"}));
}

TEST(VorbisComments, ValuesByNameInTheirPlace)
{
    VorbisComments c;
    c.fields = {{"Artist", "A"}, {"TITLE", "T"}, {"ARTIST", "B"}, {"GENRE", "G"}};
    // Lookup ignores case and returns values in file order.
    EXPECT_EQ(c.values(u"artist"), QStringList({"A", "B"}));
    EXPECT_EQ(c.values(u"ALBUM"), QStringList());

    c.setValues("artist", {"X", "Y", "Z"});
    // setValues puts the new values at the first match, using the given spelling, and removes the
    // later matches.
    EXPECT_EQ(c.fields, Fields({{"artist", "X"}, {"artist", "Y"}, {"artist", "Z"}, {"TITLE", "T"}, {"GENRE", "G"}}));
    // An empty list removes every field of that name.
    c.setValues("Title", {});
    EXPECT_EQ(c.fields, Fields({{"artist", "X"}, {"artist", "Y"}, {"artist", "Z"}, {"GENRE", "G"}}));
    c.setValues("DATE", {"2024"});
    // A name not yet present goes to the end.
    EXPECT_EQ(c.fields.last(), (QPair<QString, QString>{"DATE", "2024"}));
}

TEST(VorbisComments, PicturesOldAndNewAndDamaged)
{
    const QByteArray png("\x89PNG\r\n\x1A\n-not-really", 19);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0-old", 8);
    VorbisComments c;
    // Mixes the old COVERART with COVERARTMIME, a value that is not base64, and a block too short
    // to hold a picture.
    c.fields = {{"TITLE", "T"},
                {"COVERART", QString::fromLatin1(jpeg.toBase64())},
                {"COVERARTMIME", "image/jpeg"},
                {"metadata_block_picture", "not base64 !"},
                {"METADATA_BLOCK_PICTURE", QString::fromLatin1(QByteArray("\0\0\0\3\0\0\0\x40", 8).toBase64())},
                {"GENRE", "G"}};
    const QList<TagPicture> old = c.pictures();
    // Only the COVERART picture survives the damaged entries.
    ASSERT_EQ(old.size(), 1);
    EXPECT_EQ(old[0].data, jpeg);
    EXPECT_EQ(old[0].mimeType, "image/jpeg");

    const QList<TagPicture> pictures{{png, "image/png", 3, "Front"}, {jpeg, "image/jpeg", 18, "Ünïcode"}};
    c.setPictures(pictures);
    EXPECT_EQ(c.pictures(), pictures);
    // All four picture fields give way to two METADATA_BLOCK_PICTURE fields at the place of the
    // first one.
    ASSERT_EQ(c.fields.size(), 4);
    EXPECT_EQ(c.fields[0].first, "TITLE");
    EXPECT_EQ(c.fields[1].first, "METADATA_BLOCK_PICTURE");
    EXPECT_EQ(c.fields[3].first, "GENRE");
    c.setPictures({});
    // An empty list removes every picture field.
    EXPECT_EQ(c.fields, Fields({{"TITLE", "T"}, {"GENRE", "G"}}));
}
