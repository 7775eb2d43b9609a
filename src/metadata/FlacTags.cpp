/*
 * Reads and writes FLAC metadata through libFLAC. The readers first require a regular file and the
 * "fLaC" marker, either at the start or, for readFlac and readFlacInfo, after leading ID3v2 tags.
 * They then use libFLAC's simple iterator or its one-call getters. Writing goes through
 * FileReplacement: the original is copied to a staged file, and applyEdit changes that copy
 * through a chain. readsBack then checks it with the decoder-level getters, and the copy is passed
 * to matchOriginal before commit. A failing step returns before commit, leaving the original
 * unchanged. The deleter types free libFLAC objects on every early return.
 */
#include "FlacTags.h"

#include "metadata/ByteReader.h"
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"

#include <FLAC/metadata.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {

namespace {

struct BlockDeleter {
    void operator()(FLAC__StreamMetadata *b) const { FLAC__metadata_object_delete(b); }
};
using BlockPtr = std::unique_ptr<FLAC__StreamMetadata, BlockDeleter>;

struct IteratorDeleter {
    void operator()(FLAC__Metadata_SimpleIterator *it) const { FLAC__metadata_simple_iterator_delete(it); }
};
using IteratorPtr = std::unique_ptr<FLAC__Metadata_SimpleIterator, IteratorDeleter>;

// Only regular files: opening a FIFO or a device could block or never end.
bool isRegularFile(const QString &path)
{
    // Links are followed; only a regular file passes.
    return QFileInfo(path).isFile();
}

bool hasFlacMarker(const QString &path)
{
    if (!isRegularFile(path))
        return false;
    QFile f(path);
    // A file shorter than four bytes, or one starting with ID3v2 tags, fails this test.
    return f.open(QIODevice::ReadOnly) && f.read(4) == "fLaC";
}

struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain *c) const { FLAC__metadata_chain_delete(c); }
};
using ChainPtr = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;

struct ChainIteratorDeleter {
    void operator()(FLAC__Metadata_Iterator *it) const { FLAC__metadata_iterator_delete(it); }
};
using ChainIteratorPtr = std::unique_ptr<FLAC__Metadata_Iterator, ChainIteratorDeleter>;

// 16777215 bytes.
constexpr qsizetype kMaxBlockLength = (1 << 24) - 1; // the block header's 24-bit length

// Replaces every entry named `name` with one entry per value, placed where the first old one stood
// so the field keeps its position. e.g. [ARTIST=a, TITLE=x, TITLE=y] with TITLE set to {z} becomes
// [ARTIST=a, TITLE=z]; an empty list removes the name. False for an illegal name, a failed libFLAC
// call or a block over 24 bits.
bool setComments(FLAC__StreamMetadata *block, const QString &name, const QStringList &values)
{
    const QByteArray field = name.toUtf8();
    if (field.isEmpty() || !FLAC__format_vorbiscomment_entry_name_is_legal(field.constData()))
        return false;
    // Every comment of that name goes: with duplicates left behind, a reader
    // that takes the last one would never see the new value.
    const int first = FLAC__metadata_object_vorbiscomment_find_entry_from(block, 0, field.constData());
    if (FLAC__metadata_object_vorbiscomment_remove_entries_matching(block, field.constData()) < 0)
        return false;
    // A name not yet present goes after all other comments.
    uint32_t at = first < 0 ? block->data.vorbis_comment.num_comments : uint32_t(first);
    for (const QString &value : values) {
        QByteArray text = field + '=' + value.toUtf8();
        if (text.size() > kMaxBlockLength)
            return false;
        const FLAC__StreamMetadata_VorbisComment_Entry entry{uint32_t(text.size()),
                                                             reinterpret_cast<FLAC__byte *>(text.data())};
        // With copy true, libFLAC keeps its own copy, so text can go when the loop moves on.
        if (!FLAC__metadata_object_vorbiscomment_insert_comment(block, at++, entry, true))
            return false;
    }
    // The whole block's length has to fit the 24-bit header field, checked once all values are in.
    return block->length <= unsigned(kMaxBlockLength);
}

BlockPtr newCommentBlock()
{
    BlockPtr block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT));
    if (!block)
        return {};
    QByteArray vendor("TAVL");
    const FLAC__StreamMetadata_VorbisComment_Entry entry{uint32_t(vendor.size()),
                                                         reinterpret_cast<FLAC__byte *>(vendor.data())};
    if (!FLAC__metadata_object_vorbiscomment_set_vendor_string(block.get(), entry, true))
        return {};
    return block;
}

BlockPtr newPictureBlock(const TagPicture &picture)
{
    BlockPtr block(FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE));
    if (!block)
        return {};
    QByteArray mime = picture.mimeType.toLatin1();
    QByteArray description = picture.description.toUtf8();
    // Local copies, because the setters take non-const pointers; each is copied into the block,
    // which owns its data afterwards.
    QByteArray data = picture.data;
    const char *violation = nullptr;
    block->data.picture.type = FLAC__StreamMetadata_Picture_Type(picture.type);
    // Any failure frees the block through BlockPtr and returns null.
    if (data.size() > kMaxBlockLength
        || !FLAC__metadata_object_picture_set_mime_type(block.get(), mime.data(), true)
        || !FLAC__metadata_object_picture_set_description(block.get(),
                                                          reinterpret_cast<FLAC__byte *>(description.data()), true)
        || !FLAC__metadata_object_picture_set_data(block.get(), reinterpret_cast<FLAC__byte *>(data.data()),
                                                   FLAC__uint32(data.size()), true)
        || !FLAC__metadata_object_picture_is_legal(block.get(), &violation)
        || block->length > unsigned(kMaxBlockLength))
        return {};
    return block;
}

// Applies the edit to the copy at `staged` through libFLAC's chain, which
// writes once: in place where the padding allows, else as a rewritten copy
// of the copy. The original is not touched. A new comment block goes after
// the last block, new pictures after the comment block.
bool applyEdit(const char *staged, const FlacEdit &edit)
{
    const ChainPtr chain(FLAC__metadata_chain_new());
    const ChainIteratorPtr it(FLAC__metadata_iterator_new());
    if (!chain || !it || !FLAC__metadata_chain_read(chain.get(), staged))
        return false;
    FLAC__metadata_iterator_init(it.get(), chain.get());
    FLAC__StreamMetadata *comments = nullptr;
    // The first comment block is kept for editing; later ones stay as they are. When pictures is
    // set, even to an empty list, every picture block is deleted, and after each deletion the
    // iterator stands on the block before, so none is skipped.
    do {
        const FLAC__MetadataType type = FLAC__metadata_iterator_get_block_type(it.get());
        if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !comments)
            comments = FLAC__metadata_iterator_get_block(it.get());
        else if (type == FLAC__METADATA_TYPE_PICTURE && edit.pictures
                 && !FLAC__metadata_iterator_delete_block(it.get(), false))
            return false;
    } while (FLAC__metadata_iterator_next(it.get()));

    // The walk ended on the last block, so a new comment block goes at the end.
    if (!comments && !edit.fields.isEmpty()) {
        BlockPtr block = newCommentBlock();
        if (!block || !FLAC__metadata_iterator_insert_block_after(it.get(), block.get()))
            return false;
        // Released only after a successful insert; on failure BlockPtr frees it.
        comments = block.release(); // the chain owns it now
    }
    for (const auto &[name, values] : edit.fields)
        if (!setComments(comments, name, values))
            return false;

    if (edit.pictures) {
        if (comments) {
            FLAC__metadata_iterator_init(it.get(), chain.get());
            // Walks again from the start to the comment block; without one, the iterator is still
            // on the last block and pictures go at the end.
            while (FLAC__metadata_iterator_get_block(it.get()) != comments)
                if (!FLAC__metadata_iterator_next(it.get()))
                    return false;
        }
        for (const TagPicture &picture : *edit.pictures) {
            BlockPtr block = newPictureBlock(picture);
            // Each insert leaves the iterator on the new block, so pictures keep the given order.
            if (!block || !FLAC__metadata_iterator_insert_block_after(it.get(), block.get()))
                return false;
            block.release();
        }
    }
    // Padding may be used, so a small edit can be written in place; file times are not preserved.
    return FLAC__metadata_chain_write(chain.get(), true, false);
}

// e.g. [(TITLE,{a}), (Artist,{b}), (title,{c})] gives [(Artist,{b}), (title,{c})]: names compare
// caselessly, and the later entry wins at the later position.
QList<QPair<QString, QStringList>> finalFields(const FlacEdit &edit)
{
    // A name given again replaces what the earlier entry set.
    QList<QPair<QString, QStringList>> last;
    for (const auto &field : edit.fields) {
        last.removeIf([&](const auto &f) { return f.first.compare(field.first, Qt::CaseInsensitive) == 0; });
        last.append(field);
    }
    return last;
}

// What a reader will see in the edited copy: libFLAC's decoder must get
// through its metadata and find exactly the new values of each name, and the
// pictures must read back as given. The chain that wrote it is more lenient
// than the decoder on odd files.
bool readsBack(const char *staged, const FlacEdit &edit)
{
    FLAC__StreamMetadata streamInfo;
    FLAC__StreamMetadata *raw = nullptr;
    // Failing here means the decoder cannot get through the edited metadata.
    if (!FLAC__metadata_get_streaminfo(staged, &streamInfo))
        return false;
    const bool hasComments = FLAC__metadata_get_tags(staged, &raw) && raw;
    const BlockPtr block(raw);
    // A file without comments may stay so when no field was given.
    if (!hasComments && !edit.fields.isEmpty())
        return false;
    for (const auto &[name, values] : finalFields(edit)) {
        const QByteArray field = name.toUtf8();
        QByteArrayList found;
        const FLAC__StreamMetadata_VorbisComment &vc = block->data.vorbis_comment;
        for (uint32_t i = 0; i < vc.num_comments; ++i) {
            const FLAC__StreamMetadata_VorbisComment_Entry &e = vc.comments[i];
            const QByteArrayView entry(reinterpret_cast<const char *>(e.entry), e.entry ? qsizetype(e.length) : 0);
            // The byte after the name must be '=', so TITLE does not match a TITLESORT entry;
            // names compare caselessly.
            if (entry.size() > field.size() && entry[field.size()] == '='
                && entry.first(field.size()).compare(field, Qt::CaseInsensitive) == 0)
                found.append(entry.sliced(field.size() + 1).toByteArray());
        }
        QByteArrayList expected;
        for (const QString &value : values)
            expected.append(value.toUtf8());
        // Order and count both matter: expected {a, b} against found {b, a} fails.
        if (found != expected)
            return false;
    }
    // Pictures are read back from the staged file and compared with the list given; an edit
    // without pictures skips this.
    return !edit.pictures || readFlacPictures(QFile::decodeName(staged)) == *edit.pictures;
}

} // namespace

namespace {

// Where "fLaC" is: at the start, or after the ID3v2 tags some writers put
// first. -1 for anything else, which libFLAC is then never given: it would
// read a large file whole looking for a stream.
qint64 markerOffset(QFile &f)
{
    // Each ID3v2 tag has a 10-byte header whose bytes 6 to 9 hold a syncsafe size, plus 10 more
    // bytes when flag 0x10 of byte 5 marks a footer. e.g. a tag of size 1000 without footer at 0
    // puts the next look at 1010. At most 16 tags are skipped.
    qint64 at = 0;
    for (int tags = 0; tags < 16; ++tags) {
        if (!f.seek(at))
            return -1;
        const QByteArray head = f.read(10);
        if (head.startsWith("fLaC"))
            return at;
        if (head.size() < 10 || !head.startsWith("ID3") || !isSyncSafe(head, 6))
            return -1;
        at += 10 + syncSafe(head, 6) + ((head[5] & 0x10) ? 10 : 0);
    }
    return -1;
}

qint64 markerOffset(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? markerOffset(f) : -1;
}

// Where the audio frames start: after the last metadata block. 0 when the
// block chain does not end inside the file.
qint64 framesOffset(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 marker = markerOffset(f);
    if (marker < 0 || !f.seek(marker + 4))
        return 0;
    qint64 at = marker + 4;
    // Each block header is one byte whose top bit marks the last block, then a 24-bit big-endian
    // length. e.g. a marker at 0 and a last STREAMINFO block of length 34 give 4 + 4 + 34 = 42.
    for (int blocks = 0; blocks < 4096; ++blocks) {
        const QByteArray header = f.read(4);
        if (header.size() < 4)
            return 0;
        const qint64 length = qint64(quint8(header[1])) << 16 | quint8(header[2]) << 8 | quint8(header[3]);
        at += 4 + length;
        // A length running past the end of the file means the chain is broken, and the result is
        // 0.
        if (at > f.size() || !f.seek(at))
            return 0;
        if (quint8(header[0]) & 0x80)
            return at;
    }
    return 0;
}

// Only a comment block gives anything. When a name occurs more than once, the last entry wins, and
// names outside the table are ignored.
FlacTag tagFromBlock(const FLAC__StreamMetadata &block)
{
    FlacTag tag;
    if (block.type != FLAC__METADATA_TYPE_VORBIS_COMMENT)
        return tag;

    const struct {
        const char *name;
        QString FlacTag::*field;
    } fields[] = {
        {"album", &FlacTag::album},   {"artist", &FlacTag::artist}, {"comment", &FlacTag::comment},
        {"date", &FlacTag::date},     {"genre", &FlacTag::genre},   {"title", &FlacTag::title},
        {"tracknumber", &FlacTag::trackNumber},
    };
    const FLAC__StreamMetadata_VorbisComment &vc = block.data.vorbis_comment;
    for (uint32_t i = 0; i < vc.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry &e = vc.comments[i];
        if (!e.entry || e.length == 0)
            continue;
        const QByteArrayView bytes(reinterpret_cast<const char *>(e.entry), qsizetype(e.length));
        const qsizetype eq = bytes.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArrayView name = bytes.first(eq);
        for (const auto &f : fields) {
            if (QByteArrayView(f.name).compare(name, Qt::CaseInsensitive) == 0) {
                tag.*f.field = decodeText(bytes.sliced(eq + 1).toByteArray());
                break;
            }
        }
    }
    return tag;
}

// Whole seconds, truncated: 8092800 samples at 44100 Hz give 183. A zero rate leaves the duration
// at its default.
FlacStreamInfo infoFromBlock(const FLAC__StreamMetadata &block)
{
    FlacStreamInfo info;
    const FLAC__StreamMetadata_StreamInfo &si = block.data.stream_info;
    info.sampleRate = int(si.sample_rate);
    info.channels = int(si.channels);
    info.bitsPerSample = int(si.bits_per_sample);
    info.totalSamples = qint64(si.total_samples);
    if (si.sample_rate != 0)
        info.durationSeconds = qint64(si.total_samples / si.sample_rate);
    return info;
}

} // namespace

FlacTag readFlacTags(const QString &path)
{
    // ID3v2-prefixed files give an empty tag here.
    if (!hasFlacMarker(path))
        return {};
    FLAC__StreamMetadata *raw = nullptr;
    if (!FLAC__metadata_get_tags(QFile::encodeName(path).constData(), &raw) || !raw)
        return {};
    const BlockPtr block(raw);
    return tagFromBlock(*block);
}

FlacRead readFlac(const QString &path)
{
    // One walk over the metadata blocks, reading only the two we need: a
    // scan of many files must not start a decoder twice for each.
    FlacRead out;
    // markerOffset admits ID3v2-prefixed files; marked is true only when the marker is at offset
    // 0.
    if (!isRegularFile(path) || markerOffset(path) < 0)
        return out;
    const bool marked = hasFlacMarker(path);
    IteratorPtr it(FLAC__metadata_simple_iterator_new());
    // If the iterator cannot open the file, this falls back to the one-call readers.
    if (!it || !FLAC__metadata_simple_iterator_init(it.get(), QFile::encodeName(path).constData(), true, false)) {
        out.info = readFlacInfo(path);
        if (marked)
            out.tag = readFlacTags(path);
        return out;
    }
    // haveTag starts true for ID3v2-prefixed files, so only their stream info is read here.
    bool haveInfo = false, haveTag = !marked;
    // Stops as soon as both are found, or after 1024 blocks.
    for (int blocks = 0; blocks < 1024 && !(haveInfo && haveTag); ++blocks) {
        const FLAC__MetadataType type = FLAC__metadata_simple_iterator_get_block_type(it.get());
        if ((type == FLAC__METADATA_TYPE_STREAMINFO && !haveInfo) ||
            (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !haveTag)) {
            const BlockPtr block(FLAC__metadata_simple_iterator_get_block(it.get()));
            if (block && type == FLAC__METADATA_TYPE_STREAMINFO) {
                out.info = infoFromBlock(*block);
                haveInfo = true;
            } else if (block) {
                out.tag = tagFromBlock(*block);
                haveTag = true;
            }
        }
        if (!FLAC__metadata_simple_iterator_next(it.get()))
            break;
    }
    if (const qint64 offset = framesOffset(path); offset > 0)
        out.info.audioBytes = QFileInfo(path).size() - offset;
    return out;
}

FlacStreamInfo readFlacInfo(const QString &path)
{
    if (!isRegularFile(path) || markerOffset(path) < 0)
        return {};
    FLAC__StreamMetadata block;
    if (!FLAC__metadata_get_streaminfo(QFile::encodeName(path).constData(), &block))
        return {};
    return infoFromBlock(block);
}

bool writeFlacFields(const QString &path, const QList<QPair<QString, QString>> &fields)
{
    FlacEdit edit;
    for (const auto &[name, value] : fields)
        edit.fields.append({name, QStringList{value}});
    return writeFlacEdit(path, edit);
}

bool writeFlacEdit(const QString &path, const FlacEdit &edit)
{
    if (!hasFlacMarker(path))
        return false;
    std::optional<FileReplacement> replacement = FileReplacement::of(path);
    if (!replacement)
        return false;
    const QByteArray &targetName = replacement->targetName();

    // A file whose metadata libFLAC cannot read through to the audio is damaged
    // already; editing it could only make that worse.
    FLAC__StreamMetadata streamInfo;
    if (!FLAC__metadata_get_streaminfo(targetName.constData(), &streamInfo))
        return false;

    {
        // Scoped, so both descriptors are closed before libFLAC opens the staged copy by name.
        const UniqueFd copy(replacement->createCopy(QFileInfo(replacement->target()).fileName()));
        const UniqueFd source(::open(targetName.constData(), O_RDONLY | O_CLOEXEC));
        if (copy.get() < 0 || source.get() < 0 || !copyDescriptor(source.get(), copy.get()))
            return false;
    }
    const QByteArray staged = QFile::encodeName(replacement->copyPath());
    // Either check failing returns before commit.
    if (!applyEdit(staged.constData(), edit) || !readsBack(staged.constData(), edit))
        return false;

    // libFLAC may have replaced the copy with a rewritten one: reopen it by name.
    UniqueFd fd(::open(staged.constData(), O_RDWR | O_CLOEXEC));
    // A failed close is treated as failure too, so commit only runs on a copy fully written and
    // closed.
    if (fd.get() < 0 || !replacement->matchOriginal(fd.get()) || !fd.close())
        return false;
    return replacement->commit();
}

bool writeFlacField(const QString &path, const QString &name, const QString &value)
{
    return writeFlacFields(path, {{name, value}});
}

QList<QPair<QString, QString>> readFlacComments(const QString &path)
{
    // Every entry in file order, duplicates included; names keep their case and are read as
    // Latin-1, and entries without '=' or with an empty name are skipped.
    QList<QPair<QString, QString>> comments;
    if (!hasFlacMarker(path))
        return comments;
    FLAC__StreamMetadata *raw = nullptr;
    if (!FLAC__metadata_get_tags(QFile::encodeName(path).constData(), &raw) || !raw)
        return comments;
    const BlockPtr block(raw);
    const FLAC__StreamMetadata_VorbisComment &vc = block->data.vorbis_comment;
    for (uint32_t i = 0; i < vc.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry &e = vc.comments[i];
        const QByteArrayView bytes(reinterpret_cast<const char *>(e.entry), e.entry ? qsizetype(e.length) : 0);
        const qsizetype eq = bytes.indexOf('=');
        if (eq > 0)
            comments.append({QString::fromLatin1(bytes.first(eq)), decodeText(bytes.sliced(eq + 1).toByteArray())});
    }
    return comments;
}

QList<TagPicture> readFlacPictures(const QString &path)
{
    // Block by block, so only the pictures are read into memory.
    QList<TagPicture> pictures;
    if (!hasFlacMarker(path))
        return pictures;
    IteratorPtr it(FLAC__metadata_simple_iterator_new());
    if (!it || !FLAC__metadata_simple_iterator_init(it.get(), QFile::encodeName(path).constData(), true, false))
        return pictures;
    // At most 4096 blocks are looked at.
    for (int blocks = 0; blocks < 4096; ++blocks) {
        if (FLAC__metadata_simple_iterator_get_block_type(it.get()) == FLAC__METADATA_TYPE_PICTURE) {
            const BlockPtr block(FLAC__metadata_simple_iterator_get_block(it.get()));
            if (block) {
                const FLAC__StreamMetadata_Picture &p = block->data.picture;
                // The bytes are copied out before BlockPtr frees the block; a missing MIME type
                // becomes empty, a missing description null.
                pictures.append({QByteArray(reinterpret_cast<const char *>(p.data), qsizetype(p.data_length)),
                                 QString::fromLatin1(p.mime_type ? p.mime_type : ""), quint32(p.type),
                                 p.description ? QString::fromUtf8(reinterpret_cast<const char *>(p.description)) : QString()});
            }
        }
        if (!FLAC__metadata_simple_iterator_next(it.get()))
            break;
    }
    return pictures;
}

} // namespace tavlo
