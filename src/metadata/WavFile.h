#pragma once

#include <QString>

#include <optional>

namespace tavlo {

// Length and rate of a WAV file from its header alone.
struct WavFigures {
    qint64 durationSeconds = 0;
    int bitrateKbps = 0;
};
std::optional<WavFigures> readWavFigures(const QString &path);

} // namespace tavlo
