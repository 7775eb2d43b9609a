#include "metadata/Id3v2Tag.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tavlo;
    Id3v2Tag tag;
    tag.loadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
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
    return 0;
}
