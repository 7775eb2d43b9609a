/*
 * Reads an ID3v2.2, 2.3 or 2.4 tag from the start of a file or byte buffer, edits its frames, and
 * writes it back as 2.3 or 2.4. Loading checks the 10-byte header, then pulls the tag body through
 * TagBytes only as far as parsing reaches, which also undoes whole-tag unsynchronisation before
 * 2.3 and earlier. Next come the optional extended header and the frames, into m_frames. The text,
 * comment and picture accessors decode and build frame bodies in m_frames by their first matching
 * ID. render serialises m_frames, and saveToFile either overwrites the old tag in place, padding
 * the difference, or rewrites the whole file through StagedFile, then updates the header fields to
 * match what is on disk.
 */
#include "metadata/Id3v2Tag.h"

#include "metadata/ByteReader.h"
#include "metadata/Id3v1Genres.h"
#include "metadata/Id3v22Frames.h"
#include "metadata/Id3v2Text.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace tavlo {

namespace {

using namespace id3v2text;

// The largest value four 7-bit bytes can hold (268435455); render returns an empty array rather
// than write a frame or tag size beyond it.
constexpr quint32 MaxSyncSafe = (1u << 28) - 1;
// Deflate cannot expand more than about 1:1032, so inflating at most this much
// input cannot produce more than ~17 MB whatever the frame claims.
constexpr qsizetype MaxCompressedToInflate = 16 * 1024;
// Checked against the frame's data length indicator before qUncompress is called, so a frame
// claiming more is kept compressed.
constexpr quint32 MaxInflatedSize = 16 * 1024 * 1024;

// Frame flag bits, 2.3 layout.
constexpr quint16 V3TagAlter = 0x8000, V3FileAlter = 0x4000, V3ReadOnly = 0x2000;
constexpr quint16 V3Compressed = 0x0080, V3Encrypted = 0x0040, V3Grouping = 0x0020;
// Frame flag bits, 2.4 layout.
constexpr quint16 V4TagAlter = 0x4000, V4FileAlter = 0x2000, V4ReadOnly = 0x1000;
constexpr quint16 V4Grouping = 0x0040, V4Compressed = 0x0008, V4Encrypted = 0x0004;
// render never sets V4Unsynchronised, because frame bodies are stored with their unsynchronisation
// already removed.
constexpr quint16 V4Unsynchronised = 0x0002, V4DataLength = 0x0001;

// The cast to quint8 makes bytes of 0x80 and above read as 128..255 instead of negative chars.
quint8 byteAt(QByteArrayView d, qsizetype i)
{
    return quint8(d[i]);
}

// Keeps the low 28 bits as four 7-bit groups, most significant first: 300 becomes 00 00 02 2C.
// Higher bits are dropped, so callers compare against MaxSyncSafe first.
QByteArray encodeSyncSafe(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char((v >> 21) & 0x7F);
    b[1] = char((v >> 14) & 0x7F);
    b[2] = char((v >> 7) & 0x7F);
    b[3] = char(v & 0x7F);
    return b;
}

// Plain sizes for 2.3 frames, and the size prefix qUncompress expects.
QByteArray encodeBigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

QByteArray encodeBigEndian16(quint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v >> 8);
    b[1] = char(v);
    return b;
}

// Every 00 that follows an FF was stuffed in by the writer.
// Far more than any extended header needs; a larger one is not read.
constexpr qint64 kExtendedHeaderLimit = 64 * 1024;

// Skips a single zero after each FF: FF 00 E0 becomes FF E0, and FF 00 00 becomes FF 00, because
// only the first zero is skipped. Used on one 2.4 frame body at a time.
QByteArray removeUnsynchronisation(QByteArrayView d)
{
    QByteArray out;
    out.reserve(d.size());
    for (qsizetype i = 0; i < d.size(); ++i) {
        out.append(d[i]);
        if (byteAt(d, i) == 0xFF && i + 1 < d.size() && d[i + 1] == '\0')
            ++i;
    }
    return out;
}


// One to three ASCII digits, so toInt stays within 0..999 before the genre lookup; "0017" and ""
// fail.
bool allDigits(QStringView s)
{
    if (s.isEmpty() || s.size() > 3)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Stores the inflated content in place of the compressed one when it can be had
// within bounds; otherwise the frame stays as stored.
void inflateFrame(Id3v2Frame &frame)
{
    // Empty bodies and bodies over 16 KB are left compressed, which keeps the inflated size within
    // the bound described above.
    if (frame.body.isEmpty() || frame.body.size() > MaxCompressedToInflate)
        return;
    // A frame without a data length indicator passes 0 as the size prefix.
    const quint32 expected = frame.dataLengthIndicator ? frame.dataLengthIndicatorValue : 0;
    if (expected > MaxInflatedSize)
        return;
    // qUncompress takes the expected size as a 4-byte big-endian prefix.
    const QByteArray inflated = qUncompress(encodeBigEndian32(expected) + frame.body);
    // An empty result is taken as failure; the frame then keeps its compressed body and flags, so
    // render writes it back as it was.
    if (inflated.isEmpty())
        return;
    // Once inflated, the compression and length fields are cleared so render writes the body
    // plain.
    frame.body = inflated;
    frame.compressed = false;
    frame.dataLengthIndicator = false;
    frame.dataLengthIndicatorValue = 0;
}

// The size of the leading 2.3/2.4 tag of an open file, footer included, or 0.
qint64 existingTagSize(QFile &file)
{
    // Only 2.3 and 2.4 headers with a sync-safe size are recognised; anything else gives 0, and
    // saveToFile then writes a new tag ahead of the file's whole content.
    if (!file.seek(0))
        return 0;
    const QByteArray h = file.read(10);
    if (h.size() < 10 || !h.startsWith("ID3") || (h[3] != 3 && h[3] != 4) || !isSyncSafe(h, 6))
        return 0;
    // The size field excludes the 10-byte header: bytes 00 00 02 01 give 257, so 267 in total.
    qint64 size = 10 + qint64(syncSafe(h, 6));
    // Only 2.4 has a footer (flag 0x10), another 10 bytes after the frames.
    if (h[3] == 4 && (byteAt(h, 5) & 0x10))
        size += 10;
    // Clamped so a truncated file never reports a tag larger than itself.
    return qMin(size, file.size());
}

} // namespace

Id3v2Tag::Id3v2Tag() = default;

// Assigning a default-constructed tag resets every field, so each load starts from defaults.
void Id3v2Tag::clear()
{
    *this = Id3v2Tag();
}

// Four characters, each A–Z or 0–9. Zero padding fails this, which is how padding, the end of
// frames and a missing extended header are detected.
bool Id3v2Tag::isValidFrameId(QByteArrayView id)
{
    if (id.size() != 4)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// A directory is rejected before opening; m_fileName is set only when a tag was loaded.
Id3v2Tag::LoadResult Id3v2Tag::loadFromFile(const QString &path)
{
    clear();
    if (QFileInfo(path).isDir())
        return LoadResult::CannotOpen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::CannotOpen;
    const LoadResult result = load(file);
    if (result == LoadResult::Loaded)
        m_fileName = path;
    return result;
}

// Only the file's leading bytes are needed; if the tag is longer than the buffer, TagBytes stops
// at the buffer's end and the frames that fit are kept.
Id3v2Tag::LoadResult Id3v2Tag::loadFromBytes(const QByteArray &leadingBytesOfFile)
{
    clear();
    QByteArray copy = leadingBytesOfFile; // shared, not copied
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return LoadResult::CannotOpen;
    return load(buffer);
}

// Header layout: "ID3", major and minor version, a flag byte, then a 4-byte sync-safe size that
// excludes the header itself.
Id3v2Tag::LoadResult Id3v2Tag::load(QIODevice &device)
{
    const QByteArray header = device.read(10);
    if (header.size() < 10 || !header.startsWith("ID3"))
        return LoadResult::NoTag;
    const quint8 major = byteAt(header, 3);
    if (major < 2 || major > 4)
        return LoadResult::UnsupportedVersion;
    // A size with a top bit set is not an ID3v2 header at all.
    if (!isSyncSafe(header, 6))
        return LoadResult::NoTag;

    // Set before any frame is read, so a tag whose frames cannot be parsed still counts as loaded.
    m_loaded = true;
    m_majorVersion = major;
    m_minorVersion = byteAt(header, 4);
    m_flags = byteAt(header, 5);
    // Bit 7: the whole tag is unsynchronised. TagBytes undoes this only before 2.4; in 2.4,
    // parseFrames applies it per frame instead.
    m_unsynchronised = m_flags & 0x80;
    m_codedSize = header.sliced(6, 4);
    m_size = syncSafe(header, 6);

    // The size field can claim up to 256 MB: the frames are read as the parse
    // reaches them, never the claimed size at once.
    TagBytes src(device, m_size, m_majorVersion < 4 && m_unsynchronised);
    // 2.2 has its own frame layout and no extended header, so it returns once its parser is done.
    if (m_majorVersion == 2) {
        // Bit 6 of 2.2 flags a compression the version never defined: nothing can be read.
        if (!(m_flags & 0x40))
            m_frames = parseId3v22Frames(src, m_unsynchronised);
        return LoadResult::Loaded;
    }
    m_extendedHeader = m_flags & 0x40;
    m_experimental = m_flags & 0x20;
    m_footerPresent = m_flags & 0x10;
    qsizetype pos = 0;
    if (m_extendedHeader) {
        // Buffers up to 64 KB, or the whole tag if smaller, so the extended header can be parsed
        // from one array; a shorter tag is not an error, so the result is ignored.
        src.reach(kExtendedHeaderLimit);
        // If the extended header is unreadable, the start of the frames is unknown, so the tag is
        // reported loaded with no frames.
        if (!parseExtendedHeader(src.data(), pos))
            return LoadResult::Loaded;
    }
    parseFrames(src, pos);
    return LoadResult::Loaded;
}

// On success, pos is the offset of the first frame within the tag body.
bool Id3v2Tag::parseExtendedHeader(const QByteArray &data, qsizetype &pos)
{
    if (data.size() < 4)
        return false;
    // Some writers set the flag without writing the header.
    if (isValidFrameId(QByteArrayView(data).first(4))) {
        m_extendedHeader = false;
        return true;
    }
    if (m_majorVersion == 3) {
        Id3v2ExtendedHeader3 &x = m_extendedHeader3;
        x.codedSize = data.first(4);
        x.size = syncSafe(data, 0);
        // In 2.3 the size excludes its own four bytes: size 6 means two flag bytes and 4 bytes of
        // data, with frames starting at offset 10.
        if (x.size < 2 || qint64(x.size) > data.size() - 4)
            return false;
        x.flags = be16(data, 4);
        x.crcPresent = x.flags & 0x8000;
        x.data = data.sliced(6, x.size - 2);
        pos = 4 + x.size;
        return true;
    }
    Id3v2ExtendedHeader4 &x = m_extendedHeader4;
    x.codedSize = data.first(4);
    if (!isSyncSafe(data, 0))
        return false;
    x.size = syncSafe(data, 0); // counts its own four bytes
    // At least the size field, the flag-byte count and one flag byte; the header must also lie
    // within the buffered data.
    if (x.size < 6 || qint64(x.size) > data.size())
        return false;
    x.flagBytes = byteAt(data, 4);
    // Only the first flag byte is interpreted; any further flag bytes are stepped over.
    if (x.flagBytes < 1 || 5 + qint64(x.flagBytes) > x.size)
        return false;
    x.flags = byteAt(data, 5);
    x.extendedFlagsData = data.sliced(5 + x.flagBytes, x.size - 5 - x.flagBytes);
    x.extendedFlagsDataSize = quint32(x.extendedFlagsData.size());
    x.tagIsAnUpdate = x.flags & 0x40;
    x.crcPresent = x.flags & 0x20;
    x.tagRestrictions = x.flags & 0x10;
    // Each set flag's data is a length byte and that many bytes, in flag order.
    const QByteArrayView flagData(x.extendedFlagsData);
    qsizetype p = 0;
    // A flag whose data is truncated stops the loop, and the remaining fields keep their defaults.
    for (const quint8 bit : {quint8(0x40), quint8(0x20), quint8(0x10)}) {
        if (!(x.flags & bit))
            continue;
        if (p >= flagData.size())
            break;
        const qsizetype len = byteAt(flagData, p++);
        if (len > flagData.size() - p)
            break;
        // Restriction bits: r = 0xA5 (1010 0101) gives tag size 2, text encoding 1, text fields
        // size 0, image encoding 1 and image size 1.
        if (bit == 0x10 && len >= 1) {
            const quint8 r = byteAt(flagData, p);
            x.tagRestrictionsData = r;
            x.tagSize = Id3v2ExtendedHeader4::TagSizeRestriction((r >> 6) & 3);
            x.textEncoding = Id3v2ExtendedHeader4::TextEncodingRestriction((r >> 5) & 1);
            x.textFieldsSize = Id3v2ExtendedHeader4::TextFieldsSizeRestriction((r >> 3) & 3);
            x.imageEncoding = Id3v2ExtendedHeader4::ImageEncodingRestriction((r >> 2) & 1);
            x.imageSize = Id3v2ExtendedHeader4::ImageSizeRestriction(r & 3);
        }
        p += len;
    }
    // The 2.4 size includes its own four bytes, so it is already the frame offset.
    pos = x.size;
    return true;
}

// Whether reading every frame size one way steps from one frame header to the
// next until padding or the end of the tag.
bool Id3v2Tag::framesChain(TagBytes &src, qsizetype pos, bool plainSizes) const
{
    // m_size excludes the 10-byte header, as do the positions in src, which start after it.
    const qint64 end = m_size;
    while (pos < end) {
        src.reach(pos + 10);
        const QByteArrayView all(src.data());
        // The previous frame ran past the bytes the file holds.
        if (pos > all.size())
            return false;
        if (pos == all.size() || all[pos] == '\0')
            return true; // the end of what the file holds, or padding
        if (all.size() - pos < 10 || !isValidFrameId(all.sliced(pos, 4)))
            return false;
        // This follows the same per-frame rule parseFrames uses, so the check and the parse read
        // sizes alike.
        const quint32 size = plainSizes || !isSyncSafe(all, pos + 4) ? be32(all, pos + 4) : syncSafe(all, pos + 4);
        pos += 10 + qint64(size);
    }
    // A chain that steps past the tag's end fails; landing exactly on it succeeds.
    return pos == end;
}

void Id3v2Tag::parseFrames(TagBytes &src, qsizetype pos)
{
    // framesChain runs only for 2.4 and may buffer up to the whole tag; the loop below reuses
    // those bytes.
    const bool v4 = m_majorVersion == 4;
    // iTunes and others wrote 2.4 frames with the plain sizes of 2.3. Taken
    // for the whole tag, and only where the sync-safe reading goes astray.
    const bool plainSizes = v4 && !framesChain(src, pos, false) && framesChain(src, pos, true);
    // Each frame takes at least its 10-byte header, so this ends.
    while (src.reach(pos + 10)) {
        QByteArrayView all(src.data());
        // A frame ID is looked for once more four bytes later before parsing stops.
        if (!isValidFrameId(all.sliced(pos, 4))) {
            // One word of slack is tolerated; after that it is padding or garbage.
            pos += 4;
            if (!src.reach(pos + 10))
                break;
            all = QByteArrayView(src.data());
            if (!isValidFrameId(all.sliced(pos, 4)))
                break;
        }
        Id3v2Frame f;
        f.id = all.sliced(pos, 4).toByteArray();
        f.codedSize = all.sliced(pos + 4, 4).toByteArray();
        // A byte with its top bit set can only be part of a plain size.
        f.size = (v4 && !plainSizes && isSyncSafe(all, pos + 4)) ? syncSafe(all, pos + 4) : be32(all, pos + 4);
        f.flags = be16(all, pos + 8);
        pos += 10;
        // A frame that claims more than is left ends the parse, dropping it and everything after
        // it.
        if (!src.reach(pos + qint64(f.size)))
            break;
        // reach may have reallocated the buffer, so the view is taken again before slicing.
        all = QByteArrayView(src.data());
        const QByteArrayView raw = all.sliced(pos, f.size);
        pos += f.size;

        // Counts the flag-dependent bytes ahead of the body.
        qsizetype extra = 0;
        if (v4) {
            f.tagAlterPreservation = f.flags & V4TagAlter;
            f.fileAlterPreservation = f.flags & V4FileAlter;
            f.readOnly = f.flags & V4ReadOnly;
            f.groupingIdentity = f.flags & V4Grouping;
            f.compressed = f.flags & V4Compressed;
            f.encrypted = f.flags & V4Encrypted;
            // In 2.4 the header's unsynchronisation bit applies to every frame.
            f.unsynchronised = (f.flags & V4Unsynchronised) || m_unsynchronised;
            f.dataLengthIndicator = f.flags & V4DataLength;
            // The prefix bytes must exist before any are read; a frame too short for them ends the
            // parse.
            const qsizetype need = (f.groupingIdentity ? 1 : 0) + (f.encrypted ? 1 : 0) + (f.dataLengthIndicator ? 4 : 0);
            if (need > raw.size())
                break;
            if (f.groupingIdentity)
                f.groupIdentifier = byteAt(raw, extra++);
            if (f.encrypted)
                f.encryptionMethod = byteAt(raw, extra++);
            if (f.dataLengthIndicator) {
                // In 2.4 the data length is sync-safe; in 2.3 it is plain (below).
                f.dataLengthIndicatorValue = syncSafe(raw, extra);
                extra += 4;
            }
            // The prefix is read as stored, and only the body after it has its unsynchronisation
            // removed.
            f.body = f.unsynchronised ? removeUnsynchronisation(raw.sliced(extra)) : raw.sliced(extra).toByteArray();
        } else {
            f.tagAlterPreservation = f.flags & V3TagAlter;
            f.fileAlterPreservation = f.flags & V3FileAlter;
            f.readOnly = f.flags & V3ReadOnly;
            f.compressed = f.flags & V3Compressed;
            f.encrypted = f.flags & V3Encrypted;
            f.groupingIdentity = f.flags & V3Grouping;
            f.unsynchronised = m_unsynchronised; // already undone for the whole tag
            // A 2.3 compressed frame carries its decompressed size, stored in the data length
            // fields so inflateFrame and render treat both versions alike.
            f.dataLengthIndicator = f.compressed;
            const qsizetype need = (f.compressed ? 4 : 0) + (f.encrypted ? 1 : 0) + (f.groupingIdentity ? 1 : 0);
            if (need > raw.size())
                break;
            if (f.compressed) {
                f.dataLengthIndicatorValue = be32(raw, 0);
                extra += 4;
            }
            if (f.encrypted)
                f.encryptionMethod = byteAt(raw, extra++);
            if (f.groupingIdentity)
                f.groupIdentifier = byteAt(raw, extra++);
            f.body = raw.sliced(extra).toByteArray();
        }
        // Encrypted content cannot be inflated without its key, so it stays as stored.
        if (f.compressed && !f.encrypted)
            inflateFrame(f);
        m_frames.append(std::move(f));
    }
}

// Index of the first frame with this ID, or -1; every getter reads only that first frame.
int Id3v2Tag::frameExists(const QByteArray &frameId) const
{
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].id == frameId)
            return int(i);
    return -1;
}

QStringList Id3v2Tag::textValues(const QByteArray &frameId) const
{
    const int i = frameExists(frameId);
    if (i < 0 || m_frames[i].body.isEmpty())
        return {};
    const QByteArrayView body(m_frames[i].body);
    // Body: an encoding byte, then terminated strings. 00 "Rock" 00 "Pop" 00 gives ["Rock", "Pop"]
    // in 2.4 and ["Rock"] in 2.3. Empty values are skipped.
    const quint8 encoding = byteAt(body, 0);
    qsizetype pos = 1;
    QStringList values;
    // In 2.4 each of several values ends with the terminator; before 2.4 the
    // first terminator ends the text and whatever follows is junk.
    do {
        const QString value = decodeString(takeString(body, encoding, pos), encoding);
        if (!value.isEmpty())
            values.append(value);
    } while (m_majorVersion == 4 && pos < body.size());
    return values;
}

QString Id3v2Tag::getUnicodeText(const QByteArray &frameId) const
{
    return textValues(frameId).join(QStringLiteral("; "));
}

// A new frame is appended at the end; an existing one keeps its position and its preservation,
// read-only and grouping fields.
Id3v2Frame &Id3v2Tag::frameFor(const QByteArray &frameId)
{
    int i = frameExists(frameId);
    if (i < 0) {
        Id3v2Frame f;
        f.id = frameId;
        m_frames.append(f);
        i = int(m_frames.size() - 1);
    }
    Id3v2Frame &f = m_frames[i];
    // The new body is plain, whatever the old one was.
    f.compressed = f.encrypted = f.unsynchronised = f.dataLengthIndicator = false;
    f.dataLengthIndicatorValue = 0;
    return f;
}

bool Id3v2Tag::setUnicodeText(const QByteArray &frameId, const QString &text)
{
    if (!isValidFrameId(frameId))
        return false;
    Id3v2Frame &f = frameFor(frameId);
    // Encoding 1 is UTF-16 with a byte order mark, ended by two zero bytes.
    f.body = QByteArray(1, '\x01') + utf16WithBom(text) + QByteArray(2, '\0');
    f.size = quint32(f.body.size());
    return true;
}

bool Id3v2Tag::setUnicodeTextValues(const QByteArray &frameId, const QStringList &values)
{
    if (!isValidFrameId(frameId))
        return false;
    QStringList kept;
    for (const QString &value : values)
        if (!value.isEmpty())
            kept.append(value);
    if (kept.isEmpty()) {
        removeFrames(frameId);
        return true;
    }
    // Versions before 2.4 allow only one value per frame, so the values are joined into one
    // string.
    if (writtenMajorVersion() != 4)
        return setUnicodeText(frameId, kept.join(QStringLiteral("; "))) && keepOnlyFirst(frameId);
    // Each value carries its own byte order mark and terminator.
    QByteArray body(1, '\x01');
    for (const QString &value : kept)
        body += utf16WithBom(value) + QByteArray(2, '\0');
    Id3v2Frame &f = frameFor(frameId);
    f.body = body;
    f.size = quint32(f.body.size());
    return keepOnlyFirst(frameId);
}

// Later duplicates would hide nothing from us but confuse readers that take the last.
bool Id3v2Tag::keepOnlyFirst(const QByteArray &frameId)
{
    const int first = frameExists(frameId);
    // Walks backward so removeAt never shifts an index still to be visited.
    for (qsizetype i = m_frames.size() - 1; i > first; --i)
        if (m_frames[i].id == frameId)
            m_frames.removeAt(i);
    return true;
}

bool Id3v2Tag::removeFrames(const QByteArray &frameId)
{
    // removeIf returns the number removed, so this is false when no frame matched.
    return m_frames.removeIf([&](const Id3v2Frame &f) { return f.id == frameId; }) > 0;
}

std::optional<Id3v2Comment> Id3v2Tag::getUnicodeComment(const QByteArray &frameId) const
{
    const int i = frameExists(frameId);
    // At least the encoding byte and the 3-byte language.
    if (i < 0 || m_frames[i].body.size() < 4)
        return std::nullopt;
    const QByteArrayView body(m_frames[i].body);
    const quint8 encoding = byteAt(body, 0);
    Id3v2Comment c;
    c.language = body.sliced(1, 3).toByteArray();
    qsizetype pos = 4;
    c.description = decodeString(takeString(body, encoding, pos), encoding);
    c.content = decodeString(takeString(body, encoding, pos), encoding);
    return c;
}

bool Id3v2Tag::setUnicodeComment(const QByteArray &frameId, const QString &content, const QString &description,
                                 const QByteArray &language)
{
    if (!isValidFrameId(frameId))
        return false;
    Id3v2Frame &f = frameFor(frameId);
    // Any language not exactly three bytes becomes "XXX".
    f.body = QByteArray(1, '\x01') + (language.size() == 3 ? language : QByteArray("XXX"))
        + utf16WithBom(description) + QByteArray(2, '\0') + utf16WithBom(content) + QByteArray(2, '\0');
    f.size = quint32(f.body.size());
    return true;
}

std::optional<Id3v2Picture> Id3v2Tag::getUnicodeCoverPicture(int frameIndex) const
{
    // Takes an index, not an ID, so pictures() can visit every APIC frame and not just the first.
    if (frameIndex < 0 || frameIndex >= m_frames.size() || m_frames[frameIndex].id != "APIC")
        return std::nullopt;
    const QByteArrayView body(m_frames[frameIndex].body);
    if (body.isEmpty())
        return std::nullopt;
    const quint8 encoding = byteAt(body, 0);
    qsizetype pos = 1;
    Id3v2Picture p;
    // The MIME type is Latin-1 with a single zero terminator, whatever the text encoding.
    const QByteArrayView mime = takeString(body, 0, pos);
    p.mimeType = QString::fromLatin1(mime.constData(), mime.size());
    // With no byte left for the picture type, the frame is not a readable picture.
    if (pos >= body.size())
        return std::nullopt;
    p.pictureType = byteAt(body, pos++);
    p.description = decodeString(takeString(body, encoding, pos), encoding);
    p.data = body.sliced(pos).toByteArray();
    return p;
}

namespace {

QByteArray pictureBody(const QString &mimeType, quint8 type, const QString &description, const QByteArray &data)
{
    // An ASCII description is written as Latin-1 (encoding 0, one zero terminator); any other as
    // UTF-16 with a byte order mark.
    const quint8 encoding = isAscii(description) ? 0 : 1;
    return QByteArray(1, char(encoding)) + mimeType.toLatin1() + QByteArray(1, '\0') + QByteArray(1, char(type))
        + (encoding == 0 ? description.toLatin1() : utf16WithBom(description)) + terminator(encoding) + data;
}

} // namespace

bool Id3v2Tag::setUnicodeCoverPicture(const Id3v2Picture &picture)
{
    // Replaces the first APIC frame only; any others stay.
    Id3v2Frame &f = frameFor("APIC");
    f.body = pictureBody(picture.mimeType, picture.pictureType, picture.description, picture.data);
    f.size = quint32(f.body.size());
    return true;
}

QList<TagPicture> Id3v2Tag::pictures() const
{
    QList<TagPicture> found;
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        const std::optional<Id3v2Picture> p = getUnicodeCoverPicture(int(i));
        // A MIME type of "-->" means the data is a link, not an image.
        if (p && p->mimeType != u"-->")
            found.append({p->data, p->mimeType, p->pictureType, p->description});
    }
    return found;
}

void Id3v2Tag::setPictures(const QList<TagPicture> &pictures)
{
    // The new pictures go where the first old APIC frame was, in list order, or at the end if
    // there was none.
    const int first = frameExists("APIC");
    removeFrames("APIC");
    qsizetype at = first < 0 ? m_frames.size() : first;
    for (const TagPicture &picture : pictures) {
        Id3v2Frame f;
        f.id = "APIC";
        f.body = pictureBody(picture.mimeType, quint8(picture.type), picture.description, picture.data);
        f.size = quint32(f.body.size());
        m_frames.insert(at++, std::move(f));
    }
}

QString Id3v2Tag::year() const
{
    // The 2.3 year frame comes first; otherwise the first four characters of the 2.4 timestamp are
    // used.
    const QString tyer = getUnicodeText("TYER");
    if (!tyer.isEmpty())
        return tyer;
    return getUnicodeText("TDRC").left(4);
}

QString Id3v2Tag::genre() const
{
    // Each value is resolved alone; "17" next to "Rock" names one genre.
    QStringList names;
    for (const QString &value : textValues("TCON")) {
        const QString name = resolveGenre(value);
        if (!names.contains(name))
            names.append(name);
    }
    return names.join(QStringLiteral("; "));
}

// "17" and "(17)" become the ID3v1 name for 17; "(RX)" becomes "Remix"; "(17)Eurodisco" becomes
// "Eurodisco"; "((x)" becomes "(x)". "(abc)" stays as it is. "(999)" also stays, because its
// lookup is empty and nothing follows.
QString Id3v2Tag::resolveGenre(const QString &stored)
{
    if (allDigits(stored)) {
        const QString name = id3v1GenreName(stored.toInt());
        return name.isEmpty() ? stored : name;
    }
    if (!stored.startsWith(u'(') || stored.startsWith(u"(("))
        return stored.startsWith(u"((") ? stored.mid(1) : stored;
    QString first;
    qsizetype pos = 0;
    // Stops at a "((" escape, which is literal text and not a reference.
    while (pos < stored.size() && stored[pos] == u'(' && !QStringView(stored).sliced(pos).startsWith(u"((")) {
        const qsizetype close = stored.indexOf(u')', pos);
        if (close < 0)
            break;
        const QStringView ref = QStringView(stored).sliced(pos + 1, close - pos - 1);
        QString name;
        if (allDigits(ref))
            name = id3v1GenreName(ref.toInt());
        else if (ref == u"RX")
            name = QStringLiteral("Remix");
        else if (ref == u"CR")
            name = QStringLiteral("Cover");
        else
            break;
        if (first.isEmpty())
            first = name;
        pos = close + 1;
    }
    // No reference could be parsed, so the value is free text.
    if (pos == 0)
        return stored;
    // Text after the references refines them; "((" escapes a literal parenthesis.
    const QString rest = stored.mid(pos);
    if (!rest.isEmpty())
        return rest.startsWith(u"((") ? rest.mid(1) : rest;
    return first.isEmpty() ? stored : first;
}

// Returns an empty array when any size would exceed MaxSyncSafe; callers treat empty as failure.
// Frames with invalid IDs, such as 2.2 IDs that have no 2.3 name, are skipped.
QByteArray Id3v2Tag::render(qint64 padding) const
{
    // The version written comes from writtenMajorVersion and can differ from the version that was
    // loaded.
    const bool v4 = writtenMajorVersion() == 4;
    QByteArray frames;
    for (const Id3v2Frame &f : m_frames) {
        // A frame must hold at least one byte; empty ones are dropped with the invalid ones.
        if (!isValidFrameId(f.id) || f.body.isEmpty())
            continue;
        QByteArray extra;
        quint16 flags = 0;
        if (v4) {
            flags |= (f.tagAlterPreservation ? V4TagAlter : 0) | (f.fileAlterPreservation ? V4FileAlter : 0)
                | (f.readOnly ? V4ReadOnly : 0) | (f.groupingIdentity ? V4Grouping : 0)
                | (f.compressed ? V4Compressed : 0) | (f.encrypted ? V4Encrypted : 0)
                | (f.dataLengthIndicator ? V4DataLength : 0);
            if (f.groupingIdentity)
                extra += char(f.groupIdentifier);
            if (f.encrypted)
                extra += char(f.encryptionMethod);
            if (f.dataLengthIndicator) {
                // Only a frame still compressed or encrypted has a length other than its body's.
                const quint32 length =
                    (f.compressed || f.encrypted) ? f.dataLengthIndicatorValue : quint32(f.body.size());
                if (length > MaxSyncSafe)
                    return {};
                extra += encodeSyncSafe(length);
            }
        } else {
            flags |= (f.tagAlterPreservation ? V3TagAlter : 0) | (f.fileAlterPreservation ? V3FileAlter : 0)
                | (f.readOnly ? V3ReadOnly : 0) | (f.compressed ? V3Compressed : 0)
                | (f.encrypted ? V3Encrypted : 0) | (f.groupingIdentity ? V3Grouping : 0);
            if (f.compressed)
                extra += encodeBigEndian32(f.dataLengthIndicatorValue);
            if (f.encrypted)
                extra += char(f.encryptionMethod);
            if (f.groupingIdentity)
                extra += char(f.groupIdentifier);
        }
        const qint64 size = qint64(extra.size()) + f.body.size();
        // Checks the frame alone and the running total with its 10-byte header.
        if (size > MaxSyncSafe || frames.size() + 10 + size > MaxSyncSafe)
            return {};
        frames += f.id;
        frames += v4 ? encodeSyncSafe(quint32(size)) : encodeBigEndian32(quint32(size));
        frames += encodeBigEndian16(flags);
        frames += extra;
        frames += f.body;
    }
    if (frames.size() + padding > MaxSyncSafe)
        return {};
    QByteArray tag("ID3");
    tag += char(writtenMajorVersion());
    // The loaded minor version is kept only when the major version stays the same.
    tag += char(m_majorVersion == writtenMajorVersion() ? m_minorVersion : 0);
    // No extended header, footer or unsynchronisation is ever written.
    tag += char(m_experimental ? 0x20 : 0x00);
    // The size counts frames and padding, but not this header.
    tag += encodeSyncSafe(quint32(frames.size() + padding));
    tag += frames;
    tag += QByteArray(padding, '\0');
    return tag;
}

Id3v2Tag::SaveResult Id3v2Tag::saveToFile(const QString &path)
{
    if (m_frames.isEmpty())
        return SaveResult::NoFrames;
    // Every frame would be dropped by render, so nothing could be written.
    if (std::none_of(m_frames.cbegin(), m_frames.cend(),
                     [](const Id3v2Frame &f) { return isValidFrameId(f.id) && !f.body.isEmpty(); }))
        return SaveResult::NoFrameData;

    // Rendered without padding to measure the space the frames need.
    const QByteArray bare = render(0);
    if (bare.isEmpty())
        return SaveResult::OtherFailure;
    const qint64 newSize = bare.size();
    qint64 written = 0;

    // Write through a symbolic link, not over it.
    const QFileInfo info(path);
    // The symlink is resolved so StagedFile replaces the target file, not the link.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    QFile file(target);
    const bool exists = QFileInfo::exists(target);
    qint64 oldSize = 0;
    if (exists) {
        if (info.isDir() || !file.open(QIODevice::ReadWrite))
            return SaveResult::WriteError;
        // 0 means the file has no 2.3 or 2.4 tag to overwrite.
        oldSize = existingTagSize(file);
    }

    // For example, an old tag of 4096 bytes and a new one of 3000: render(1096) writes exactly
    // 4096 bytes over the old tag.
    if (oldSize > 0 && newSize <= oldSize) {
        // Fits: the audio stays where it is and the rest of the old space becomes padding.
        const QByteArray tag = render(oldSize - newSize);
        // The size check makes sure the write covers exactly the old tag and no audio byte.
        if (tag.size() != oldSize || !file.seek(0) || file.write(tag) != tag.size() || !file.flush())
            return SaveResult::WriteError;
        file.close();
        if (file.error() != QFileDevice::NoError)
            return SaveResult::WriteError;
        m_paddingSize = qint32(oldSize - newSize);
        written = oldSize;
    } else {
        // The tag must grow or is new, so it gets m_paddingToWrite bytes of padding.
        QByteArray content = render(m_paddingToWrite);
        if (content.isEmpty())
            return SaveResult::OtherFailure;
        if (exists) {
            if (!file.seek(oldSize))
                return SaveResult::WriteError;
            // Everything after the old tag is read into memory and appended to the new tag.
            const qint64 rest = file.size() - oldSize;
            const QByteArray audio = file.read(rest);
            if (audio.size() != rest)
                return SaveResult::WriteError;
            content += audio;
            file.close();
        }
        StagedFile staged(target);
        // The handle was closed above before the staged copy replaces the file.
        if (!staged.write(content) || !staged.commit())
            return SaveResult::WriteError;
        m_paddingSize = m_paddingToWrite;
        written = newSize + m_paddingToWrite;
    }
    // The header fields are updated to describe the tag now on disk.
    if (m_majorVersion != writtenMajorVersion()) {
        m_majorVersion = writtenMajorVersion();
        m_minorVersion = 0;
    }
    // m_size excludes the 10-byte header, as the size field does.
    m_size = quint32(written - 10);
    m_codedSize = encodeSyncSafe(m_size);
    m_flags = m_experimental ? 0x20 : 0x00;
    m_unsynchronised = m_extendedHeader = m_footerPresent = false;
    for (Id3v2Frame &f : m_frames)
        f.unsynchronised = false;
    return SaveResult::Written;
}

// m_rawLeft counts raw tag bytes still to read, before any zeros are removed.
TagBytes::TagBytes(QIODevice &device, qint64 tagSize, bool unsynchronised)
    : m_device(device), m_rawLeft(tagSize), m_unsynchronised(unsynchronised)
{
}

// Reads 64 KB blocks until at least end bytes are buffered or the tag is used up, and reports
// whether end was reached. Data is only appended, so offsets stay valid, but a view of data() must
// be taken again after each call.
bool TagBytes::reach(qint64 end)
{
    constexpr qint64 kBlock = 64 * 1024;
    while (m_data.size() < end && m_rawLeft > 0) {
        const QByteArray raw = m_device.read(std::min(m_rawLeft, kBlock));
        // A device that ends early, like a short buffer, ends the tag here.
        if (raw.isEmpty()) {
            m_rawLeft = 0;
            break;
        }
        m_rawLeft -= raw.size();
        if (!m_unsynchronised) {
            m_data += raw;
            continue;
        }
        // A zero stuffed after 0xFF goes, also where a block boundary splits the pair.
        for (const char c : raw) {
            // m_afterFF carries over between blocks and calls, so a pair split across reads is
            // still found.
            if (m_afterFF && c == '\0') {
                m_afterFF = false;
                continue;
            }
            m_data += c;
            m_afterFF = quint8(c) == 0xFF;
        }
    }
    return m_data.size() >= end;
}

} // namespace tavlo
