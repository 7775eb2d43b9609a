/*
 * Fuzzes the ID3v2 parser on the raw bytes and calls each of its readers, including every frame's
 * text and picture, without checking the results. Input that loads as a 2.2 tag goes on to a save
 * test: once written to a file and given a title, a save that reports Written must produce a 2.3
 * tag followed by the unchanged input.
 */
#include "metadata/Id3v2Tag.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// A 2.2 tag is never written over: a save puts a 2.3 tag in front and the
// whole old file must follow it unchanged.
void checkVersion22Save(const QByteArray &input)
{
    using namespace tavlo;
    // One directory serves the whole run; each input truncates the same file before writing it.
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/old.mp3");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            return;
    }
    Id3v2Tag tag;
    if (tag.loadFromFile(path) != Id3v2Tag::LoadResult::Loaded || tag.majorVersion() != 2)
        __builtin_trap();
    tag.setUnicodeText("TIT2", QStringLiteral("x"));
    if (tag.saveToFile(path) != Id3v2Tag::SaveResult::Written)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        __builtin_trap();
    const QByteArray saved = file.readAll();
    if (saved.size() < 10 || !saved.startsWith("ID3\x03"))
        __builtin_trap();
    const auto b = [&](int i) { return qint64(quint8(saved[i])); };
    // Bytes 6 to 9 hold the tag size as a synchsafe value, seven bits per byte, not counting the
    // 10-byte header. For example, 00 00 02 01 gives 2×128+1 = 257, so the old file starts at byte
    // 267.
    const qint64 end = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
    if (saved.mid(end) != input)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tavlo;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Id3v2Tag tag;
    tag.loadFromBytes(input);
    (void)tag.title();
    (void)tag.artist();
    (void)tag.album();
    (void)tag.year();
    (void)tag.genre();
    (void)tag.track();
    (void)tag.getUnicodeComment("COMM");
    for (int i = 0; i < tag.frameCount(); ++i) {
        (void)tag.getUnicodeText(tag.frames()[i].id);
        (void)tag.getUnicodeCoverPicture(i);
    }
    (void)tag.extendedHeader3();
    (void)tag.extendedHeader4();
    if (tag.isLoaded() && tag.majorVersion() == 2)
        checkVersion22Save(input);
    return 0;
}
