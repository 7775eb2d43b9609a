#include "FuzzSupport.h"
#include "metadata/OggComments.h"

#include <cstddef>
#include <cstdint>

// The reader and the writer take a path, so each input goes through a file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeFile(QStringLiteral("input.ogg"), bytes);
    const std::optional<tavlo::OggComments> read = tavlo::readOggComments(path);
    if (!read) {
        fuzz::expect(!tavlo::writeOggComments(path, {}), "an unreadable file was written", path);
        return 0;
    }
    read->comments.pictures();
    // Saving what was read, with one more field and a picture, must read back as saved.
    tavlo::VorbisComments changed = read->comments;
    changed.setValues(QStringLiteral("TITLE"), {QStringLiteral("Fuzz"), QStringLiteral("a=b\nc")});
    changed.setPictures({{QByteArray("\x89PNG\r\n\x1A\n", 8), QStringLiteral("image/png"), 3, QString()}});
    if (tavlo::writeOggComments(path, changed)) {
        const std::optional<tavlo::OggComments> back = tavlo::readOggComments(path);
        fuzz::expect(back && back->codec == read->codec && back->comments.fields == changed.fields,
                     "a saved file reads back differently");
    } else {
        QFile f(path);
        fuzz::expect(f.open(QIODevice::ReadOnly) && f.readAll() == bytes, "a failed save changed the file");
    }
    return 0;
}
