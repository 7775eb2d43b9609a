#include "metadata/OggVorbis.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Not copied, so the sanitizer sees any read past the input.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tavlo::OggInfo info = tavlo::readOggData(bytes);
    if (info.sampleRate < 0 || info.channels < 0 || info.bitrateKbps < 0 || info.duration < 0)
        __builtin_trap();
    return 0;
}
