/*
 * Writes a BIN/CUE audio CD image of sine-tone tracks and reads a track's bytes back from it.
 * makeCdImage lays the tracks end to end in one byte buffer, records each track's first sector in
 * starts, and writes its INDEX 01 time into the cue sheet. trackBytes slices that same buffer
 * using starts and the track list, so it must get the same tracks vector that made the image.
 */
#include "CdImage.h"

#include "TestUtil.h"

#include <QDir>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace tavlo::test {

namespace {

// A raw CD audio sector holds 2352 bytes. At 4 bytes per stereo 16-bit frame that is 588 frames,
// and 75 sectors make 44100 frames, one second.
constexpr int kSectorBytes = 2352;
constexpr int kFramesPerSector = kSectorBytes / 4;

// Turns a sector count into the cue sheet's MM:SS:FF with 75 frames a second; for example, sector
// 4580 gives 01:01:05.
QString cueTime(int sector)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sector / (75 * 60), 2, 10, QLatin1Char('0'))
        .arg(sector / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sector % 75, 2, 10, QLatin1Char('0'));
}

} // namespace

CdImage makeCdImage(const QString &folder, const std::vector<CdImageTrack> &tracks, const QString &discTitle,
                    const QString &discPerformer)
{
    CdImage image;
    image.cue = QDir(folder).filePath(QStringLiteral("disc.cue"));
    image.bin = QDir(folder).filePath(QStringLiteral("disc.bin"));
    QString sheet;
    if (!discPerformer.isEmpty())
        sheet += QStringLiteral("PERFORMER \"%1\"\n").arg(discPerformer);
    if (!discTitle.isEmpty())
        sheet += QStringLiteral("TITLE \"%1\"\n").arg(discTitle);
    sheet += QStringLiteral("FILE \"disc.bin\" BINARY\n");
    // Running sector position: each track starts where the previous track's sectors end.
    int sector = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const CdImageTrack &t = tracks[i];
        image.starts.push_back(sector);
        sheet += QStringLiteral("  TRACK %1 AUDIO\n").arg(int(i + 1), 2, 10, QLatin1Char('0'));
        if (!t.title.isEmpty())
            sheet += QStringLiteral("    TITLE \"%1\"\n").arg(t.title);
        if (!t.performer.isEmpty())
            sheet += QStringLiteral("    PERFORMER \"%1\"\n").arg(t.performer);
        sheet += QStringLiteral("    INDEX 01 %1\n").arg(cueTime(sector));
        const int frames = t.sectors * kFramesPerSector;
        QByteArray samples(frames * 4, Qt::Uninitialized);
        for (int n = 0; n < frames; ++n) {
            // Half-scale sine counted from each track's own first sample, so every track begins at
            // phase zero.
            const double x = 0.5 * std::sin(2 * std::numbers::pi * t.frequency * n / 44100.0);
            const qint16 v = qint16(std::lround(x * 32767));
            // The same sample goes into the left channel, then the right, little-endian.
            qToLittleEndian(v, samples.data() + n * 4);
            qToLittleEndian(v, samples.data() + n * 4 + 2);
        }
        image.pcm += samples;
        sector += t.sectors;
    }
    // Both files are written after the loop; the in-memory pcm is what trackBytes slices.
    writeAll(image.bin, image.pcm);
    writeAll(image.cue, sheet.toUtf8());
    return image;
}

QByteArray trackBytes(const CdImage &image, const std::vector<CdImageTrack> &tracks, int index)
{
    // A track at sector s with k sectors spans k*2352 bytes from s*2352: a track starting at
    // sector 75 with 150 sectors is bytes 176400 to 529200.
    return image.pcm.mid(qsizetype(image.starts[index]) * kSectorBytes,
                         qsizetype(tracks[index].sectors) * kSectorBytes);
}

} // namespace tavlo::test
