/*
 * Fuzzes the ASF byte reader and traps on a negative duration, or on a title from input the reader
 * did not open.
 */
#include "metadata/AsfFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tavlo::AsfTags tags = tavlo::readAsfBytes(bytes);
    if (tags.durationSeconds < 0 || (!tags.opened && !tags.title.isEmpty()))
        __builtin_trap();
    return 0;
}
