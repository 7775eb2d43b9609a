// Decode + 18-band equalizer throughput of the audio engine against the ffmpeg
// command line doing the same work (the same decode through 18 peaking
// filters of one octave, to a null output), on a 10-minute MP3 and FLAC made
// in the run. Prints both speeds in times real time and their ratio, and our
// CPU speed as a fraction of ffmpeg decoding alone on one thread: the limit,
// since the equalizer can only add to the decoding.
//
//   build/bench/audio_throughput [minutes]
#include "audio/AudioStream.h"
#include "audio/Equalizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace tavlo;

namespace {
// CPU seconds (user + system) used so far by this process, or by its finished children.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Cost {
    double wall = -1;
    double cpu = -1;
};

constexpr int kGains[18] = {6, -4, 3, -2, 5, -6, 2, 4, -3, 6, -5, 3, 2, -4, 5, -2, 3, -6};

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Wall and CPU time for our engine to decode and equalize the whole file.
Cost ours(const QString &path, double *audioSeconds, bool equalize = true)
{
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    AudioStream::Options options;
    options.device = AudioStream::kNoOutput;
    options.depth = SampleDepth::Float32;
    QElapsedTimer timer;
    timer.start();
    auto stream = AudioStream::open(path, options);
    if (!stream)
        return {};
    auto eq = std::make_shared<Equalizer>();
    eq->setEnabled(equalize);
    for (int b = 0; b < 18; ++b)
        eq->setGain(b, float(kGains[b]));
    EffectChain chain;
    chain.equalizer = eq;
    stream->setEffects(chain);
    stream->play();
    std::vector<float> buffer(8192 * 2);
    qint64 frames = 0;
    for (;;) {
        const int n = stream->pull(buffer.data(), 8192);
        frames += n;
        if (n < 8192)
            break;
    }
    *audioSeconds = double(frames) / stream->format().sampleRate;
    stream.reset();
    return {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpu0};
}

// ffmpeg decoding alone, one thread, to a null output.
Cost decodingAlone(const QString &path)
{
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    if (!run("ffmpeg", {"-v", "error", "-threads", "1", "-i", path, "-f", "null", "-"}))
        return {};
    return {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
}

Cost theirs(const QString &path)
{
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QStringList filters;
    static const int centres[18] = {80,   125,  220,  310,  370,  500,   750,   1000,  1500,
                                    2000, 3000, 4000, 6000, 8000, 10000, 12000, 14000, 16000};
    for (int b = 0; b < 18; ++b)
        filters << QStringLiteral("equalizer=f=%1:t=o:w=1:g=%2").arg(centres[b]).arg(kGains[b]);
    QElapsedTimer timer;
    timer.start();
    if (!run("ffmpeg", {"-v", "error", "-threads", "1", "-i", path, "-af", filters.join(','), "-f", "null", "-"}))
        return {};
    return {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    const QString seconds = QString::number(minutes * 60);
    const QString source = dir.filePath("source.wav");
    std::printf("Making %d minutes of test audio...\n", minutes);
    if (!run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                        QStringLiteral("sine=f=440:d=%1,aformat=channel_layouts=stereo").arg(seconds), "-f",
                        "lavfi", "-i", QStringLiteral("anoisesrc=d=%1:c=pink:a=0.2").arg(seconds), "-filter_complex",
                        "[0][1]amix=inputs=2,aformat=channel_layouts=stereo", "-ar", "44100", source})
        || !run("ffmpeg", {"-v", "error", "-i", source, "-b:a", "192k", dir.filePath("test.mp3")})
        || !run("ffmpeg", {"-v", "error", "-i", source, dir.filePath("test.flac")})) {
        std::fprintf(stderr, "could not make the test files (is ffmpeg installed?)\n");
        return 1;
    }
    std::printf("%-5s %13s %13s %7s %13s %13s %7s %13s %9s %13s\n", "file", "tavlo wall", "ffmpeg wall", "ratio",
                "tavlo cpu", "ffmpeg cpu", "ratio", "decode cpu", "fraction", "tavlo no eq");
    for (const char *name : {"test.mp3", "test.flac"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        double audio = 0;
        // Best of three for each, so a stray load spike does not decide.
        Cost mine{1e9, 1e9}, other{1e9, 1e9}, limit{1e9, 1e9}, plain{1e9, 1e9};
        for (int i = 0; i < 3; ++i) {
            const Cost a = ours(path, &audio);
            const Cost b = theirs(path);
            const Cost d = decodingAlone(path);
            const Cost e = ours(path, &audio, false);
            if (a.wall < 0 || b.wall < 0 || d.wall < 0 || e.wall < 0) {
                std::fprintf(stderr, "%s: a run failed\n", name);
                return 1;
            }
            mine = {std::min(mine.wall, a.wall), std::min(mine.cpu, a.cpu)};
            other = {std::min(other.wall, b.wall), std::min(other.cpu, b.cpu)};
            limit = {std::min(limit.wall, d.wall), std::min(limit.cpu, d.cpu)};
            plain = {std::min(plain.wall, e.wall), std::min(plain.cpu, e.cpu)};
        }
        // Speeds in times real time: audio seconds per second of wall or CPU time.
        std::printf("%-5s %12.1fx %12.1fx %7.2f %12.1fx %12.1fx %7.2f %12.1fx %9.2f %12.1fx\n",
                    QString::fromLatin1(name).section('.', 1).toLatin1().constData(), audio / mine.wall,
                    audio / other.wall, other.wall / mine.wall, audio / mine.cpu, audio / other.cpu,
                    other.cpu / mine.cpu, audio / limit.cpu, limit.cpu / mine.cpu, audio / plain.cpu);
    }
    std::printf("ratio > 1: tavlo is faster than ffmpeg (wall: elapsed time; cpu: user + system time)\n"
                "fraction: tavlo's decode + equalizer against ffmpeg decoding alone, in CPU time (1 = no cost at all)\n"
                "tavlo no eq: our own decoding with the equalizer off, in CPU time\n");
    return 0;
}
