/*
 * Fuzzes the MPEG audio parser on raw bytes and, only for a stream it calls valid, traps on an
 * audio range outside the input, a negative or non-finite duration, a negative frame count, or an
 * out-of-range rate, bit rate or channel count.
 */
#include "metadata/MpegAudio.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const tavlo::MpegAudioInfo info =
        tavlo::parseMpegAudio(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (info.valid) {
        // What a measured file promises its users.
        if (info.audioStart < 0 || info.audioBytes <= 0 || info.audioStart + info.audioBytes > qint64(size))
            __builtin_trap();
        if (!std::isfinite(info.seconds) || info.seconds < 0 || info.frames < 0)
            __builtin_trap();
        if (info.sampleRate < 8000 || info.bitrateKbps <= 0 || info.channels < 1 || info.channels > 2)
            __builtin_trap();
    }
    return 0;
}
