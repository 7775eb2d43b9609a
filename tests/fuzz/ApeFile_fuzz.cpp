/*
 * Fuzzes the APE byte reader and traps if it returns an ID3v1 record that is not 128 bytes, or if
 * a file it did not open still reports a sample rate or length.
 */
#include "metadata/ApeFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const tavlo::ApeRead r = tavlo::readApeBytes(bytes);
    if (!r.id3v1Record.isEmpty() && r.id3v1Record.size() != 128)
        __builtin_trap();
    if (!r.opened && (r.info.sampleRate != 0 || r.info.lengthMs != 0))
        __builtin_trap();
    return 0;
}
