/*
 * Fuzzes ReplayGain parsing. The input is read as a TXXX frame body when userTextFrame accepts it,
 * and otherwise as UTF-8 text. That text is given as the value of the frame's own name and of six
 * gain and peak names, and is passed to both the tag reader and the R128 reader.
 */
#include "FuzzSupport.h"
#include "metadata/ReplayGain.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace tavlo;

namespace {

// Gains must be finite and within 200 either way, and peaks finite and positive; the factor must
// be finite and non-negative for modes 0 to 3, in both orders, with the last setting on for even
// modes.
void expectValues(const ReplayGainInfo &info)
{
    for (const auto &gain : {info.trackGain, info.albumGain})
        fuzz::expect(!gain || (std::isfinite(*gain) && std::fabs(*gain) <= 200), "gain out of range");
    for (const auto &peak : {info.trackPeak, info.albumPeak})
        fuzz::expect(!peak || (std::isfinite(*peak) && *peak > 0), "peak out of range");
    for (int mode = 0; mode <= 3; ++mode)
        for (const bool inOrder : {false, true}) {
            const ReplayGainSettings settings{ReplayGainMode(mode), 20, -20, mode % 2 == 0};
            const double factor = replayGainFactor(info, settings, inOrder);
            fuzz::expect(std::isfinite(factor) && factor >= 0, "factor not an amplitude");
        }
}

} // namespace

// The bytes as a TXXX frame's body, then its texts as field values under
// every name we read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto frame = userTextFrame(bytes);
    const QString text = frame ? frame->second : QString::fromUtf8(bytes);
    const QString name = frame ? frame->first : QStringLiteral("REPLAYGAIN_TRACK_GAIN");
    QList<QPair<QString, QString>> fields{{name, text}};
    for (const char *key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                            "REPLAYGAIN_ALBUM_PEAK", "R128_TRACK_GAIN", "R128_ALBUM_GAIN"})
        fields.append({QString::fromLatin1(key), text});
    expectValues(replayGainFromFields(fields));
    expectValues(replayGainFromR128(fields));
    return 0;
}
