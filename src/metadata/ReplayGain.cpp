/*
 * Turns loudness tag text into ReplayGainInfo, and that into a playback amplitude. The parsers
 * accept only plain numbers within set limits and return nothing otherwise. replayGainFromFields
 * and replayGainFromR128 walk name and value pairs and keep the first parsable value for each
 * slot. userTextFrame splits an ID3v2 TXXX body into such a pair. replayGainFactor picks album or
 * track values by the settings, converts dB to a linear factor and, with clip guarding on, caps it
 * by the peak.
 */
#include "metadata/ReplayGain.h"

#include "metadata/Id3v2Text.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

// Taggers stay well inside this; anything past it is a broken value, and
// obeying it would blast or mute the item.
constexpr double kMaxGainDb = 60.0;
// Upper limit for a peak amplitude, where 1.0 is full scale; zero and negative peaks are refused
// as well.
constexpr double kMaxPeak = 1000.0;

// `text` as a plain decimal number, with the unit after it allowed; a comma
// stands for the decimal point as some locales write it.
std::optional<double> plainNumber(QStringView text, QStringView unit)
{
    QString t = text.trimmed().toString();
    if (!unit.isEmpty() && t.endsWith(unit, Qt::CaseInsensitive))
        t = t.chopped(unit.size()).trimmed();
    // A comma becomes the point only when no point is present. "-6,48 dB" reads as -6.48, while
    // "1,234.5" keeps its comma and fails the character check below.
    if (!t.contains(u'.'))
        t.replace(u',', u'.');
    // QString::toDouble takes "inf", "nan" and exponents; plain decimals only.
    static const auto allowed = [](QChar c) { return c.isDigit() || c == u'.' || c == u'+' || c == u'-'; };
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), allowed))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

enum class Slot { TrackGain, TrackPeak, AlbumGain, AlbumPeak, None };

Slot slotOf(QStringView name)
{
    static constexpr struct {
        const char *name;
        Slot slot;
    } kNames[] = {
        {"REPLAYGAIN_TRACK_GAIN", Slot::TrackGain},
        {"REPLAYGAIN_TRACK_PEAK", Slot::TrackPeak},
        {"REPLAYGAIN_ALBUM_GAIN", Slot::AlbumGain},
        {"REPLAYGAIN_ALBUM_PEAK", Slot::AlbumPeak},
    };
    for (const auto &n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.slot;
    return Slot::None;
}

double amplitudeOf(double db)
{
    return std::pow(10.0, db / 20.0);
}

} // namespace

std::optional<double> parseReplayGainDb(QStringView text)
{
    const std::optional<double> v = plainNumber(text, u"dB");
    if (!v || std::fabs(*v) > kMaxGainDb)
        return std::nullopt;
    return v;
}

std::optional<double> parseReplayGainPeak(QStringView text)
{
    const std::optional<double> v = plainNumber(text, {});
    if (!v || *v <= 0.0 || *v > kMaxPeak)
        return std::nullopt;
    return v;
}

std::optional<double> parseR128Gain(QStringView text)
{
    bool ok = false;
    const int q78 = text.trimmed().toInt(&ok);
    if (!ok || q78 < -32768 || q78 > 32767)
        return std::nullopt;
    // The value is in Q7.8 fixed point. "-1280" is -5 dB against -23 LUFS, which is 0 dB to the
    // ReplayGain reference, and "256" gives 6 dB. The accepted range is that of a signed 16-bit
    // value.
    return double(q78) / 256.0 + 5.0;
}

ReplayGainInfo replayGainFromFields(const QList<QPair<QString, QString>> &fields)
{
    ReplayGainInfo info;
    for (const auto &[name, value] : fields) {
        switch (slotOf(name)) {
        case Slot::TrackGain:
            // A later field fills a slot only while it is still empty, so a junk first value does
            // not block a good later one.
            if (!info.trackGain)
                info.trackGain = parseReplayGainDb(value);
            break;
        case Slot::TrackPeak:
            if (!info.trackPeak)
                info.trackPeak = parseReplayGainPeak(value);
            break;
        case Slot::AlbumGain:
            if (!info.albumGain)
                info.albumGain = parseReplayGainDb(value);
            break;
        case Slot::AlbumPeak:
            if (!info.albumPeak)
                info.albumPeak = parseReplayGainPeak(value);
            break;
        case Slot::None:
            break;
        }
    }
    return info;
}

ReplayGainInfo replayGainFromR128(const QList<QPair<QString, QString>> &fields)
{
    ReplayGainInfo info;
    for (const auto &[name, value] : fields) {
        // Peaks stay empty: only gains come from R128 fields.
        if (!info.trackGain && name.compare(QLatin1String("R128_TRACK_GAIN"), Qt::CaseInsensitive) == 0)
            info.trackGain = parseR128Gain(value);
        else if (!info.albumGain && name.compare(QLatin1String("R128_ALBUM_GAIN"), Qt::CaseInsensitive) == 0)
            info.albumGain = parseR128Gain(value);
    }
    return info;
}

std::optional<QPair<QString, QString>> userTextFrame(QByteArrayView body)
{
    if (body.size() < 2)
        return std::nullopt;
    const quint8 encoding = quint8(body[0]);
    // ID3v2 text encodings run from 0 to 3; any other byte rejects the frame.
    if (encoding > 3)
        return std::nullopt;
    qsizetype pos = 1;
    // Both strings are taken with one shared position, the description first and the value after
    // it.
    const QString description = id3v2text::decodeString(id3v2text::takeString(body, encoding, pos), encoding);
    const QString value = id3v2text::decodeString(id3v2text::takeString(body, encoding, pos), encoding);
    return QPair<QString, QString>{description, value};
}

double replayGainFactor(const ReplayGainInfo &info, const ReplayGainSettings &settings, bool inOrder)
{
    if (settings.mode == ReplayGainMode::Off)
        return 1.0;
    // ByPlayMode uses album values only while the playlist plays in order.
    const bool album =
        settings.mode == ReplayGainMode::Album || (settings.mode == ReplayGainMode::ByPlayMode && inOrder);
    // The kind asked for, else the other kind the file has.
    const std::optional<double> &firstGain = album ? info.albumGain : info.trackGain;
    const std::optional<double> &firstPeak = album ? info.albumPeak : info.trackPeak;
    const std::optional<double> &otherGain = album ? info.trackGain : info.albumGain;
    const std::optional<double> &otherPeak = album ? info.trackPeak : info.albumPeak;
    const bool useFirst = firstGain.has_value();
    const std::optional<double> gain = useFirst ? firstGain : otherGain;
    // With no gain of either kind the default is used as it stands; the preamp is not added to it.
    if (!gain)
        return amplitudeOf(settings.defaultDb);
    // The peak follows the chosen gain where it can; otherwise the other kind's peak is used.
    const std::optional<double> peak = useFirst ? (firstPeak ? firstPeak : otherPeak) : (otherPeak ? otherPeak : firstPeak);

    double factor = amplitudeOf(*gain + settings.preampDb);
    // For example, +6 dB gives a factor of about 1.995; with a peak of 0.9 the product 1.8 exceeds
    // full scale, so the factor drops to 1/0.9, about 1.111.
    if (settings.clipGuard && peak && *peak * factor > 1.0)
        factor = 1.0 / *peak;
    return factor;
}

} // namespace tavlo
