#pragma once

// One continuous tone cut in two files, and how well a recording of them
// played one after the other keeps to one sine.
#include "support/TestUtil.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavlo::test {

struct ToneCheck {
    int windows = 0;       // 10 ms windows measured
    double worstPhase = 0; // samples off the sine running on from the first window
    double worstLevel = 0; // ratio off the first window's level
};

// Interleaved stereo float samples at `rate` holding a sine of `hz`: each
// 10 ms window's phase against a sine running on from the recording's first
// window. A gap, a repeat, or a file's start or end not trimmed to its
// samples moves the phase; silence drops the level. Silence before and after
// the tone is left out, and so are the first and last windows of it.
inline ToneCheck checkTone(const QByteArray &bytes, int rate, double hz)
{
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype frames = bytes.size() / qsizetype(2 * sizeof(float));
    qsizetype first = 0, last = frames;
    while (first < frames && std::fabs(samples[2 * first]) < 1e-4f)
        ++first;
    while (last > first && std::fabs(samples[2 * (last - 1)]) < 1e-4f)
        --last;
    const int window = rate / 100;
    const double w = 2 * std::numbers::pi * hz / rate;
    ToneCheck c;
    double phase0 = 0, level0 = 0;
    for (qsizetype at = first + window; at + 2 * window <= last; at += window) {
        double s = 0, co = 0;
        for (int i = 0; i < window; ++i) {
            const double x = samples[2 * (at + i)];
            s += x * std::sin(w * double(at + i));
            co += x * std::cos(w * double(at + i));
        }
        const double phase = std::atan2(co, s);
        const double level = std::hypot(s, co);
        if (c.windows++ == 0) {
            phase0 = phase;
            level0 = level;
            continue;
        }
        c.worstPhase = std::max(c.worstPhase, std::fabs(std::remainder(phase - phase0, 2 * std::numbers::pi)) / w);
        c.worstLevel = std::max(c.worstLevel, std::fabs(level / level0 - 1));
    }
    return c;
}

// `seconds` of a stereo sine of `hz` at `rate`, cut at the frames `cuts`
// (ascending), as dir/part1.EXT, dir/part2.EXT... made by ffmpeg with the
// `codec` arguments. Empty when ffmpeg failed.
inline QStringList cutToneFiles(const QString &dir, const QString &extension, const QStringList &codec, int rate,
                                double hz, double seconds, const QList<int> &cuts)
{
    QStringList files;
    for (qsizetype i = 0; i <= cuts.size(); ++i) {
        // Each part starts at its own time 0, as a track of its own does.
        QString trim = QStringLiteral("atrim=");
        if (i > 0)
            trim += QStringLiteral("start_sample=%1").arg(cuts[i - 1]);
        if (i < cuts.size())
            trim += QStringLiteral("%1end_sample=%2").arg(i > 0 ? ":" : "").arg(cuts[i]);
        const QString out = QStringLiteral("%1/part%2.%3").arg(dir).arg(i + 1).arg(extension);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                         QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds),
                         "-af", trim + ",asetpts=PTS-STARTPTS", "-ac", "2"};
        args << codec << out;
        if (!runTool("ffmpeg", args))
            return {};
        files << out;
    }
    return files;
}

// The two halves, cut at frame `cut`.
inline QStringList cutToneFiles(const QString &dir, const QString &extension, const QStringList &codec, int rate,
                                double hz, double seconds, int cut)
{
    return cutToneFiles(dir, extension, codec, rate, hz, seconds, QList<int>{cut});
}

} // namespace tavlo::test
