/*
 * Fuzzes the trailing APE tag reader on the raw input. For each item it finds, it traps on an
 * empty key, on a key holding a zero byte, or when the item sizes added so far exceed the input.
 */
#include "metadata/ApeTag.h"
#include "metadata/ByteReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tavlo;
    ByteReader reader(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const std::optional<ApeTag> tag = readTrailingApeTag(reader);
    if (!tag)
        return 0;
    // A running total of the bytes the items claim; a key "Title" with a 4-byte value adds 8+5+1+4
    // = 18.
    qint64 bytes = 0;
    for (const ApeItem &item : tag->items) {
        // Every item lies inside the input: its 8-byte head, key, zero and value.
        bytes += 8 + item.key.size() + 1 + item.value.size();
        if (item.key.isEmpty() || item.key.contains('\0') || bytes > qint64(size))
            __builtin_trap();
        (void)tag->text(item.key);
    }
    return 0;
}
