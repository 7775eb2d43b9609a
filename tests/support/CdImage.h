#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavlo::test {

// A track of a generated audio CD image: a sine tone filling whole sectors.
struct CdImageTrack {
    double frequency = 440;
    int sectors = 75; // 1/75 s each
    QString title;     // written as the sheet's TITLE when not empty
    QString performer; // PERFORMER
};

// A BIN/CUE audio CD image written in the run: 44.1 kHz 16-bit stereo
// little-endian samples, the tracks one after another in one .bin.
struct CdImage {
    QString cue;
    QString bin;
    QByteArray pcm;             // the .bin's bytes
    std::vector<int> starts;    // each track's first sector
};

CdImage makeCdImage(const QString &folder, const std::vector<CdImageTrack> &tracks, const QString &discTitle = {},
                    const QString &discPerformer = {});

// The bytes of track `index` (from 0) of the image.
QByteArray trackBytes(const CdImage &image, const std::vector<CdImageTrack> &tracks, int index);

} // namespace tavlo::test
