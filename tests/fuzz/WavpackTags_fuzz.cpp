#include "metadata/WavpackTags.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Feeds the bytes as a WavPack file from memory, alone and then with the same
// bytes standing in as its correction file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tavlo::WavpackRead alone = tavlo::readWavpackData(bytes);
    if (alone.opened)
        tavlo::readWavpackData(bytes, bytes);
    return 0;
}
