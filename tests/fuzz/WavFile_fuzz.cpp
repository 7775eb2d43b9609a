#include "FuzzSupport.h"

#include "metadata/WavFile.h"

// The chunk walk over any bytes: a length and a rate, never negative, and
// nothing at all for a header too short to hold a format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using fuzz::expect;
    const QString path = fuzz::writeFile(QStringLiteral("input.wav"), fuzz::bytesOf(data, size));
    const std::optional<tavlo::WavFigures> figures = tavlo::readWavFigures(path);
    expect(figures.has_value(), "an existing file gives figures");
    expect(figures->durationSeconds >= 0 && figures->bitrateKbps >= 0, "length and rate are not negative");
    if (size < 36)
        expect(figures->durationSeconds == 0 && figures->bitrateKbps == 0, "a short header gives nothing");
    return 0;
}
