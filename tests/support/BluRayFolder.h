#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavlo::test {

// A clip of a hand-made Blu-ray folder: SMPTE-like test video (MPEG-2, 320x240,
// 25 fps) with a sine tone (AC-3, 48 kHz), `seconds` long.
struct BluRayClip {
    double seconds = 2;
    int frequency = 440;
};

// An unencrypted BDMV tree written in the run, as libbluray reads it:
// index.bdmv with one title, MovieObject.bdmv, one NNNNN.clpi and NNNNN.m2ts
// (made by ffmpeg as a 192-byte-packet stream) per clip, and one NNNNN.mpls
// per playlist, which lists clips by their index. Clips follow each other's
// timestamps, as a film cut into clips does.
struct BluRayFolder {
    QString root;                  // the folder that holds BDMV
    std::vector<QByteArray> clips; // each clip's .m2ts bytes
    std::vector<double> clipSeconds; // each clip's length by its timestamps
    QString index() const { return root + QStringLiteral("/BDMV/index.bdmv"); }
};

// Empty `root` when a tool failed.
BluRayFolder makeBluRayFolder(const QString &root, const std::vector<BluRayClip> &clips,
                              const std::vector<std::vector<int>> &playlists);

// The copy's AACS folder, as a disc with encrypted clips has it.
void markAacsEncrypted(const BluRayFolder &folder);

} // namespace tavlo::test
