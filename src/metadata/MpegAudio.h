#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace tavlo {

// What an MPEG audio file (layer I, II or III) tells without decoding it.
struct MpegAudioInfo {
    bool valid = false;
    int version = 0;      // 1, 2, or 25 for MPEG-2.5
    int layer = 0;        // 1..3
    int sampleRate = 0;   // Hz
    int channels = 0;     // 1 or 2
    int bitrateKbps = 0;  // nominal rate of the first audio frame (the one after a Xing/VBRI frame)
    bool vbr = false;     // a Xing or VBRI header says so
    qint64 frames = 0;    // audio frames: from the Xing/VBRI header, else counted
    double seconds = 0;   // playing time; encoder delay and padding of a LAME tag taken off
    qint64 audioStart = 0; // offset of the first frame (a Xing/VBRI frame counts)
    qint64 audioBytes = 0; // from audioStart to the first trailing tag (APEv2, Lyrics3 v2, ID3v1)
};

// A Xing/Info or VBRI header gives the exact length; otherwise the frames are
// counted (their headers only, reading the file once). Free-format streams are
// not measured.
MpegAudioInfo readMpegAudioInfo(const QString &path);

// The same for a whole file held in memory.
MpegAudioInfo parseMpegAudio(QByteArrayView file);

} // namespace tavlo
