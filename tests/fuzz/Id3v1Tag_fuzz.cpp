#include "metadata/Id3v1Tag.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    // As given (mostly refused), and behind a "TAG" so the field decoding is reached.
    (void)tavlo::parseId3v1(input);
    if (size >= 125) {
        const auto tag = tavlo::parseId3v1(QByteArray("TAG") + input.first(125).toByteArray());
        if (!tag || tag->genre < 0 || tag->genre > 255 || tag->track > 255 || tag->title.size() > 30)
            __builtin_trap();
        (void)tag->genreName();
    }
    return 0;
}
