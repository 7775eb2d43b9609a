/*
 * Reads and writes WavPack metadata through libwavpack. Reading opens a file, or in-memory .wv and
 * .wvc bytes through a set of stream callbacks, and readContext gathers the APE text items and
 * stream figures into a WavpackRead. Writing turns a WavpackEdit into Change records and copies
 * the target through FileReplacement. The library then edits the copy in place, the copy is
 * reopened to check its audio figures and stored values, and only then is it committed. Item
 * indexes everywhere refer to kItemNames.
 */
#include "WavpackTags.h"

#include "metadata/ApeTag.h"
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"
#include "platform/TextFile.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {

namespace {

// Lets Context close the library handle on every return path, early failures included.
struct ContextCloser {
    void operator()(WavpackContext *wpc) const { WavpackCloseFile(wpc); }
};
using Context = std::unique_ptr<WavpackContext, ContextCloser>;

// DSD files are read as PCM so they still get a rate and a length.
constexpr int kReadFlags = OPEN_WVC | OPEN_TAGS | OPEN_DSD_AS_PCM;
// Without OPEN_WVC, editing opens no correction file.
constexpr int kEditFlags = OPEN_EDIT_TAGS | OPEN_DSD_AS_PCM;

// This order fixes the meaning of every item index the public functions take: 0 is Title, 8 is
// Composer.
constexpr const char *kItemNames[] = {"Title", "Artist", "Album",  "Comment", "Year",
                                      "Track", "Disc",   "Genre", "Composer"};
constexpr int kItemCount = int(sizeof(kItemNames) / sizeof(kItemNames[0]));
// The largest tag the library writes is 16 MiB.
constexpr qsizetype kMaxValueBytes = 16 * 1024 * 1024;

Context openPath(const QString &path, int flags)
{
    // The library writes its error text here, but it is not read afterwards; a null context is the
    // only failure signal.
    char error[128] = {};
    // encodeName gives the path as bytes in the file system's encoding, which the C API takes.
    return Context(WavpackOpenFileInput(QFile::encodeName(path).constData(), error, flags, 0));
}

// The raw bytes of a text item; values of any length come back whole.
QByteArray itemBytes(WavpackContext *wpc, const char *name)
{
    // Asking without a buffer gives the length; the library holds the value
    // already, so the allocation is bounded by what it accepted.
    const int size = WavpackGetTagItem(wpc, name, nullptr, 0);
    if (size <= 0)
        return {};
    // One extra byte for the terminating NUL the library writes; truncate drops it and clamps a
    // short or negative second result, so "Rock" (size 4) ends as exactly 4 bytes.
    QByteArray bytes(qsizetype(size) + 1, '\0');
    const int got = WavpackGetTagItem(wpc, name, bytes.data(), size + 1);
    bytes.truncate(std::clamp(got, 0, size));
    return bytes;
}

QByteArray binaryItemBytes(WavpackContext *wpc, const char *name)
{
    const int size = WavpackGetBinaryTagItem(wpc, name, nullptr, 0);
    if (size <= 0)
        return {};
    // Binary items carry no terminator, so the buffer is exactly the reported size.
    QByteArray bytes(size, '\0');
    const int got = WavpackGetBinaryTagItem(wpc, name, bytes.data(), size);
    bytes.truncate(std::clamp(got, 0, size));
    return bytes;
}

// The keys of the binary items that hold pictures.
QByteArrayList coverKeys(WavpackContext *wpc)
{
    QByteArrayList keys;
    const int count = WavpackGetNumBinaryTagItems(wpc);
    for (int i = 0; i < count; ++i) {
        char key[256] = {}; // APE keys are at most 255 bytes
        if (WavpackGetBinaryTagItemIndexed(wpc, i, key, int(sizeof key)) <= 0)
            continue;
        // qstrnlen keeps the key inside the buffer even if no NUL was written.
        const QByteArray name(key, qstrnlen(key, sizeof key));
        if (isApeCoverKey(name))
            keys.append(name);
    }
    return keys;
}

QStringList itemValues(WavpackContext *wpc, const char *name)
{
    QStringList values;
    // Empty parts are dropped, so "A\0\0B" gives the two values A and B, and an all-empty item
    // gives none.
    for (const QByteArray &value : itemBytes(wpc, name).split('\0'))
        if (!value.isEmpty())
            values.append(decodeText(value));
    return values;
}

QString itemText(WavpackContext *wpc, const char *name)
{
    // An item may hold several values separated by NUL: show them all.
    return itemValues(wpc, name).join(QStringLiteral("; "));
}

int toInt(qint64 value)
{
    // Negative library results become 0; values past INT_MAX are capped.
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

WavpackRead readContext(WavpackContext *wpc)
{
    WavpackRead read;
    // A null context leaves opened false and every field at its default, which is how callers tell
    // a failed open.
    if (!wpc)
        return read;
    read.opened = true;

    WavpackTag &tag = read.tag;
    tag.title = itemText(wpc, "Title");
    tag.artist = itemText(wpc, "Artist");
    tag.album = itemText(wpc, "Album");
    tag.comment = itemText(wpc, "Comment");
    tag.year = itemText(wpc, "Year");
    tag.track = itemText(wpc, "Track");
    tag.genre = itemText(wpc, "Genre");

    WavpackStreamInfo &info = read.info;
    info.sampleRate = toInt(WavpackGetSampleRate(wpc));
    info.bitsPerSample = toInt(WavpackGetBitsPerSample(wpc));
    info.channels = toInt(WavpackGetNumChannels(wpc));
    const double bitrate = WavpackGetAverageBitrate(wpc, 0);
    // A file whose header claims a tiny length can give absurd rates.
    if (std::isfinite(bitrate) && bitrate > 0)
        info.averageBitrate = bitrate >= double(INT_MAX) ? INT_MAX : int(bitrate);
    const qint64 samples = WavpackGetNumSamples64(wpc); // -1 when unknown
    if (samples > 0) {
        info.sampleCount = samples;
        // Whole seconds by integer division: 10,000,000 samples at 44,100 Hz give 226 s; a zero
        // rate leaves the length at 0 but keeps the sample count.
        if (info.sampleRate > 0)
            info.durationSeconds = samples / info.sampleRate;
    }
    return read;
}

// A read-only stream over bytes in memory.
struct MemoryStream {
    // Borrowed bytes; the array must outlive every use of the stream.
    const char *data = nullptr;
    int64_t size = 0;
    int64_t pos = 0;
};

int32_t memRead(void *id, void *out, int32_t count)
{
    auto *s = static_cast<MemoryStream *>(id);
    // At the end of the data, or for a non-positive count, nothing is read; otherwise the count is
    // cut to what remains.
    if (count <= 0 || s->pos >= s->size)
        return 0;
    const int32_t n = int32_t(std::min<int64_t>(count, s->size - s->pos));
    std::memcpy(out, s->data + s->pos, size_t(n));
    s->pos += n;
    return n;
}

int32_t memWrite(void *, void *, int32_t)
{
    return 0;
}

int64_t memGetPos(void *id)
{
    return static_cast<MemoryStream *>(id)->pos;
}

int memSetPosAbs(void *id, int64_t pos)
{
    auto *s = static_cast<MemoryStream *>(id);
    // Seeking exactly to the end is allowed; seeking beyond it is not.
    if (pos < 0 || pos > s->size)
        return -1;
    s->pos = pos;
    return 0;
}

int memSetPosRel(void *id, int64_t delta, int mode)
{
    auto *s = static_cast<MemoryStream *>(id);
    int64_t base = 0;
    switch (mode) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = s->pos; break;
    case SEEK_END: base = s->size; break;
    default: return -1;
    }
    // Compares against the room left instead of adding first, so a huge delta cannot overflow:
    // with size 100 and position 90, a SEEK_CUR of 20 fails because 20 > 10.
    if (delta > 0 ? delta > s->size - base : -delta > base)
        return -1;
    s->pos = base + delta;
    return 0;
}

int memPushBack(void *id, int c)
{
    // Steps back one byte instead of storing c, since the data is const; at the start there is
    // nothing to step back over, so it returns EOF.
    auto *s = static_cast<MemoryStream *>(id);
    if (s->pos <= 0)
        return EOF;
    --s->pos;
    return c;
}

int64_t memLength(void *id)
{
    return static_cast<MemoryStream *>(id)->size;
}

int memCanSeek(void *)
{
    return 1;
}

int memTruncate(void *)
{
    return -1;
}

int memClose(void *)
{
    return 0;
}

WavpackStreamReader64 memoryReader()
{
    // Value-initialised first, so any callback field not assigned below is null.
    WavpackStreamReader64 r{};
    r.read_bytes = memRead;
    r.write_bytes = memWrite;
    r.get_pos = memGetPos;
    r.set_pos_abs = memSetPosAbs;
    r.set_pos_rel = memSetPosRel;
    r.push_back_byte = memPushBack;
    r.get_length = memLength;
    r.can_seek = memCanSeek;
    r.truncate_here = memTruncate;
    r.close = memClose;
    return r;
}

// One item to write: its APE key, its bytes, and whether it is a binary picture item.
struct Change {
    QByteArray name;
    QByteArray value; // UTF-8 text or a picture item; empty removes the item
    bool binary = false;
};

bool applyChanges(WavpackContext *wpc, const QList<Change> &changes, bool dropCovers)
{
    // With a picture list, every existing cover item goes first, so only the new pictures remain.
    // Each delete repeats until the library reports nothing left, capped at 10,000 rounds so a
    // call that keeps succeeding cannot loop forever.
    if (dropCovers)
        for (const QByteArray &key : coverKeys(wpc))
            for (int guard = 0; guard < 10000 && WavpackDeleteTagItem(wpc, key.constData()); ++guard) {
            }
    // Changes apply in list order; the first failing append returns before WavpackWriteTag, so
    // nothing is written.
    for (const Change &c : changes) {
        if (c.binary) {
            if (!WavpackAppendBinaryTagItem(wpc, c.name.constData(), c.value.constData(), int(c.value.size())))
                return false;
        } else if (c.value.isEmpty()) {
            // An empty item would be invisible yet never replaced by a later
            // save, so the item is removed instead.
            for (int guard = 0; guard < 10000 && WavpackDeleteTagItem(wpc, c.name.constData()); ++guard) {
            }
        } else if (!WavpackAppendTagItem(wpc, c.name.constData(), c.value.constData(), int(c.value.size()))) {
            return false;
        }
    }
    // The tag reaches the file only here; a zero result counts as failure.
    return WavpackWriteTag(wpc) != 0;
}

// The copy must open, hold the same audio and carry exactly the new values.
bool copyChecks(const QString &copy, const WavpackRead &original, const QList<Change> &changes, bool coversSet)
{
    // Reopened for reading with no correction file, apart from the editing handle, which is
    // already closed.
    const Context wpc = openPath(copy, OPEN_TAGS | OPEN_DSD_AS_PCM);
    if (!wpc)
        return false;
    const WavpackRead read = readContext(wpc.get());
    // Sample count, rate and channels must equal the original's, which shows the audio survived
    // the edit.
    if (read.info.sampleCount != original.info.sampleCount || read.info.sampleRate != original.info.sampleRate
        || read.info.channels != original.info.channels)
        return false;
    QByteArrayList written;
    for (const Change &c : changes) {
        const QByteArray stored = c.binary ? binaryItemBytes(wpc.get(), c.name.constData())
                                           : itemBytes(wpc.get(), c.name.constData());
        // Compared byte for byte: a removed item reads back empty, matching its empty value, and a
        // text item must equal its NUL-joined UTF-8.
        if (stored != c.value)
            return false;
        if (c.binary)
            written.append(c.name);
    }
    // With a picture list, the cover keys found must equal the written picture keys, in the same
    // order, so a cover left over from before fails the check.
    return !coversSet || coverKeys(wpc.get()) == written;
}

} // namespace

WavpackRead readWavpack(const QString &path)
{
    // The context closes when this returns, after readContext has copied everything out.
    const Context wpc = openPath(path, kReadFlags);
    return readContext(wpc.get());
}

WavpackRead readWavpackData(const QByteArray &wv, const QByteArray &wvc)
{
    WavpackStreamReader64 reader = memoryReader();
    // Declared before the context, so the context is destroyed first while both streams still
    // exist.
    MemoryStream main{wv.constData(), wv.size(), 0};
    MemoryStream correction{wvc.constData(), wvc.size(), 0};
    char error[128] = {};
    // An empty correction array passes no correction stream at all.
    const Context wpc(WavpackOpenFileInputEx64(&reader, &main, wvc.isEmpty() ? nullptr : &correction, error,
                                               kReadFlags, 0));
    return readContext(wpc.get());
}

WavpackTag readWavpackTags(const QString &path)
{
    // Each of these two helpers opens and reads the whole file; readWavpack gives both parts from
    // a single open.
    return readWavpack(path).tag;
}

WavpackStreamInfo readWavpackInfo(const QString &path)
{
    return readWavpack(path).info;
}

QString wavpackItemName(int index)
{
    // An index outside kItemNames gives an empty name.
    if (index < 0 || index >= kItemCount)
        return {};
    return QString::fromLatin1(kItemNames[index]);
}

bool writeWavpackItems(const QString &path, const QList<QPair<int, QString>> &items)
{
    WavpackEdit edit;
    // An empty value becomes an empty list, which writeWavpackEdit turns into removal of the item.
    for (const auto &[index, value] : items)
        edit.items.append({index, value.isEmpty() ? QStringList() : QStringList{value}});
    return writeWavpackEdit(path, edit);
}

bool writeWavpackEdit(const QString &path, const WavpackEdit &edit)
{
    QList<Change> changes;
    for (const auto &[index, values] : edit.items) {
        // One bad index rejects the whole edit before anything is opened.
        if (index < 0 || index >= kItemCount)
            return false;
        QByteArrayList parts;
        for (const QString &value : values)
            if (!value.isEmpty())
                parts.append(value.toUtf8());
        // Several values are stored NUL-separated in one item, the form itemValues splits again;
        // empty values are skipped, so ["a", "", "b"] gives "a\0b".
        Change change{kItemNames[index], parts.join('\0')};
        // An oversized text value rejects the whole edit.
        if (change.value.size() > kMaxValueBytes)
            return false;
        // A name given twice keeps its last value.
        const auto same = std::find_if(changes.begin(), changes.end(),
                                       [&](const Change &c) { return c.name == change.name; });
        if (same != changes.end())
            *same = std::move(change);
        else
            changes.append(std::move(change));
    }
    if (edit.pictures) {
        for (const TagPicture &picture : *edit.pictures) {
            // Empty or oversized pictures are skipped instead of failing the edit, unlike
            // oversized text.
            Change change{apeCoverKey(picture.type), apeCoverValue(picture), true};
            // APE keys are unique: a second picture for the same key has no place.
            if (picture.data.isEmpty() || change.value.size() > kMaxValueBytes
                || std::any_of(changes.cbegin(), changes.cend(), [&](const Change &c) { return c.name == change.name; }))
                continue;
            changes.append(std::move(change));
        }
    }

    // Failing to set up the replacement returns before anything is copied or edited.
    std::optional<FileReplacement> replacement = FileReplacement::of(path);
    if (!replacement)
        return false;
    const QString &target = replacement->target();

    WavpackRead original;
    {
        // The original's figures are read before any copying, so copyChecks has them to compare
        // against later.
        const Context probe = openPath(target, OPEN_TAGS | OPEN_DSD_AS_PCM);
        original = readContext(probe.get());
    }
    if (!original.opened)
        return false;
    // With nothing to change it succeeds without touching the file; an empty but present picture
    // list still goes on, to remove the existing covers.
    if (changes.isEmpty() && !edit.pictures)
        return true;

    // The library edits in place, so it edits a copy that replaces the
    // original only when it is complete and checked.
    const UniqueFd copy(replacement->createCopy(QFileInfo(target).fileName()));
    // The target is opened by name and its bytes copied into the copy descriptor before the
    // library sees the copy.
    const UniqueFd source(::open(replacement->targetName().constData(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0 || copy.get() < 0 || !copyDescriptor(source.get(), copy.get()))
        return false;

    {
        // The scope closes the editing context before the checks reopen the copy.
        const Context wpc = openPath(replacement->copyPath(), kEditFlags);
        if (!wpc || !applyChanges(wpc.get(), changes, edit.pictures.has_value()))
            return false;
    } // closing flushes the library's writes

    // Any failed check returns before commit, so only a checked copy can replace the target.
    if (!replacement->matchOriginal(copy.get())
        || !copyChecks(replacement->copyPath(), original, changes, edit.pictures.has_value()))
        return false;
    return replacement->commit();
}

bool writeWavpackItem(const QString &path, int index, const QString &value)
{
    // A single item through the same path, so an empty value removes it.
    return writeWavpackItems(path, {{index, value}});
}

QStringList readWavpackValues(const QString &path, int index)
{
    if (index < 0 || index >= kItemCount)
        return {};
    const Context wpc = openPath(path, OPEN_TAGS | OPEN_DSD_AS_PCM);
    // Unlike itemText, the values stay separate; a file that does not open gives an empty list.
    return wpc ? itemValues(wpc.get(), kItemNames[index]) : QStringList();
}

QList<TagPicture> readWavpackPictures(const QString &path)
{
    QList<TagPicture> pictures;
    const Context wpc = openPath(path, OPEN_TAGS | OPEN_DSD_AS_PCM);
    if (!wpc)
        return pictures;
    // Pictures come in the library's item order; a cover item that apeCoverPicture does not accept
    // is left out.
    for (const QByteArray &key : coverKeys(wpc.get()))
        if (auto picture = apeCoverPicture(key, binaryItemBytes(wpc.get(), key.constData())))
            pictures.append(std::move(*picture));
    return pictures;
}

} // namespace tavlo
