#pragma once

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavlo {

// What a file's tags say of its loudness. Gains are in dB to the ReplayGain
// reference level; peaks are amplitudes where 1.0 is full scale.
struct ReplayGainInfo {
    std::optional<double> trackGain, trackPeak, albumGain, albumPeak;

    bool hasGain() const { return trackGain || albumGain; }
    bool operator==(const ReplayGainInfo &) const = default;
};

// "-6.48 dB", "+1.2 dB", "-6.48"; nothing for junk or a value no tagger writes.
std::optional<double> parseReplayGainDb(QStringView text);
// "0.988525"; nothing for junk, zero or a negative value.
std::optional<double> parseReplayGainPeak(QStringView text);
// An Opus R128 gain: a whole number of 1/256 dB relative to -23 LUFS, given
// as dB to ReplayGain's reference, which is 5 dB louder.
std::optional<double> parseR128Gain(QStringView text);

// REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK among name and
// value pairs (Vorbis comments, APE items, ID3 user texts), names compared
// without letter case; the first usable value of each counts.
ReplayGainInfo replayGainFromFields(const QList<QPair<QString, QString>> &fields);
// R128_TRACK_GAIN and R128_ALBUM_GAIN of an Opus stream. The header's output
// gain is not among them: the decoder applies it already.
ReplayGainInfo replayGainFromR128(const QList<QPair<QString, QString>> &fields);
// An ID3v2 TXXX frame's body as its description and (first) value; nothing
// for a body too short to hold an encoding and a description.
std::optional<QPair<QString, QString>> userTextFrame(QByteArrayView body);

// The values stored in a media file, read by the reader of its format; empty
// for addresses, folders, formats without such tags and unreadable files.
ReplayGainInfo readReplayGain(const QString &path);

enum class ReplayGainMode { Off = 0, Track = 1, Album = 2, ByPlayMode = 3 };

struct ReplayGainSettings {
    ReplayGainMode mode = ReplayGainMode::Off;
    double preampDb = 0;  // added to the stored gain
    double defaultDb = 0; // for files that store no gain
    bool clipGuard = true;
};

// The amplitude an item plays at, beside the volume. `inOrder`: the playlist
// plays in order, so "by play mode" keeps albums' own balance.
double replayGainFactor(const ReplayGainInfo &info, const ReplayGainSettings &settings, bool inOrder);

} // namespace tavlo
