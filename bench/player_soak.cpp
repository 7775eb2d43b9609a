// Soak of the player: many short plays on each engine, through the same
// Player the application drives, and the memory it keeps afterwards.
//
//   build/bench/player_soak [cycles] [--engine audio|video] [--display] [--fake-audio]
//
// Each engine runs `cycles` (default 1,000) cycles over files made at the
// start in a temporary folder (WAV, FLAC and MP3 for our audio engine, MP4,
// Matroska and WebM with a test picture and a tone for the GStreamer one):
// play a file, wait until its position moves, switch to the next file the way
// Next does, seek to its middle, wait until it plays on from there, stop.
// The resident size and the heap in use are printed before the first cycle,
// after 50 and after the last; the goal is that the last stays within 10 MB
// of the figure after 50 (the first cycles fill caches and pools that stay).
//
// Sound goes to ALSA's "default" device, which a private HOME's .asoundrc
// points at a pipe read at the pace of a sound card, so no sound card is
// needed and both engines keep real time: the audio engine reaches it through
// PortAudio, the video engine through the sink GStreamer picks, as in the
// player. ALSA's file plug-in takes some 0.4 s to let go of a stream, so a
// video cycle lasts about a second; --fake-audio gives the video engine's
// sound to a fake sink that keeps real time instead (a much quicker run).
// Pictures go to a fake sink; with --display the video engine picks its own
// sink as the player does and opens its own window, which needs an X display
// (`xvfb-run -a`).
// GStreamer 1.22's playbin leaks the volume element it puts in front of a
// sound sink without a volume of its own (ALSA, fake sinks), and with it the
// OpenGL sink's display and X connection; the video engine now brings its own
// volume element, so playbin makes none. What --display still gains over many
// cycles lies in the GL driver and the X libraries.
// The exit status is 0 whether or not the goal is met; the last lines say which.
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavlo;

namespace {

constexpr int kWarmUpCycles = 50;
constexpr double kAllowedGrowthMb = 10.0;
constexpr int kWaitMs = 10000;

struct Memory {
    double residentMb = 0;
    double heapMb = 0; // malloc's bytes in use, small blocks and mapped ones
};

Memory memoryNow()
{
    Memory m;
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    m.residentMb = double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    const struct mallinfo2 info = mallinfo2();
    m.heapMb = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return m;
}

// A sound card's pace for ALSA's file plug-in: it writes into a pipe that this
// empties at the byte rate of the stream, so a device that would take samples
// as fast as they come plays in real time instead.
class PacedPipe {
public:
    PacedPipe(const QString &path, double bytesPerSecond) : m_rate(bytesPerSecond)
    {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return;
        // Open for writing too, so that neither side's open blocks and a
        // writer that goes never leaves an end of file behind.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
        m_thread = std::thread([this] { run(); });
    }
    ~PacedPipe()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PacedPipe(const PacedPipe &) = delete;
    PacedPipe &operator=(const PacedPipe &) = delete;
    bool isOpen() const { return m_fd >= 0; }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        std::vector<char> buffer(1 << 16);
        auto last = clock::now();
        double allowance = 0;
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = clock::now();
            // No more than 20 ms owed: an idle spell is silence, not a debt
            // that a new stream would then be drained at.
            allowance = std::min(allowance + std::chrono::duration<double>(now - last).count() * m_rate, m_rate / 50);
            last = now;
            while (allowance >= 1) {
                const ssize_t n = ::read(m_fd, buffer.data(), std::min(buffer.size(), size_t(allowance)));
                if (n <= 0)
                    break;
                allowance -= double(n);
            }
        }
    }

    double m_rate;
    int m_fd = -1;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// Runs the event loop until `done` holds; false when it did not within the time.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), qPrintable(arguments.join(u' ')));
        return false;
    }
    return true;
}

// Five seconds of tone, 44.1 kHz stereo, in each format the audio engine takes.
QStringList makeAudioFiles(const QString &dir)
{
    QStringList files;
    const struct {
        const char *name;
        int frequency;
        QStringList codec;
    } kinds[] = {
        {"tone.wav", 440, {"-c:a", "pcm_s16le"}},
        {"tone.flac", 550, {"-c:a", "flac"}},
        {"tone.mp3", 660, {"-c:a", "libmp3lame", "-b:a", "192k"}},
    };
    for (const auto &k : kinds) {
        const QString path = dir + u'/' + QString::fromLatin1(k.name);
        const QStringList args = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                             QStringLiteral("sine=frequency=%1:duration=5:sample_rate=44100").arg(k.frequency),
                                             "-ac", "2"}
            + k.codec + QStringList{path};
        if (!run(QStringLiteral("ffmpeg"), args))
            return {};
        files << path;
    }
    return files;
}

// Five seconds of a moving test picture with a tone, a key frame every second.
QStringList makeVideoFiles(const QString &dir)
{
    QStringList files;
    const struct {
        const char *name;
        QStringList codecs;
    } kinds[] = {
        {"clip.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"clip.mkv", {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "flac"}},
        {"clip.webm", {"-c:v", "libvpx", "-b:v", "500k", "-c:a", "libopus"}},
    };
    for (const auto &k : kinds) {
        const QString path = dir + u'/' + QString::fromLatin1(k.name);
        const QStringList args = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                             "testsrc=size=320x240:rate=25:duration=5", "-f", "lavfi", "-i",
                                             "sine=frequency=440:duration=5:sample_rate=48000", "-g", "25", "-ac", "2"}
            + k.codecs + QStringList{path};
        if (!run(QStringLiteral("ffmpeg"), args))
            return {};
        files << path;
    }
    return files;
}

struct Counts {
    int playRefused = 0;   // playFile said no
    int neverMoved = 0;    // the position did not advance in time
    int seekNotTaken = 0;  // it did not play on from the middle in time
    int wrongEngine = 0;   // the file went to the other engine
    int notStopped = 0;    // still active after stop
    int total() const { return playRefused + neverMoved + seekNotTaken + wrongEngine + notStopped; }
};

class Soak {
public:
    Soak(Player &player, EngineKind kind, QStringList files) : m_player(player), m_kind(kind), m_files(std::move(files))
    {
    }

    // One cycle; `n` picks the files.
    void cycle(int n)
    {
        const QString &first = m_files.at(n % m_files.size());
        const QString &next = m_files.at((n + 1) % m_files.size());
        QElapsedTimer clock;
        clock.start();
        const auto lap = [&clock](qint64 &total) { total += clock.restart(); };
        if (!play(first))
            return settle();
        lap(m_ms.open);
        const qint64 from = m_player.position();
        if (!waitUntil([&] { return m_player.state() == PlaybackEngine::State::Playing && m_player.position() > from + 20; }))
            ++m_counts.neverMoved;
        lap(m_ms.moving);

        // Next: the following file replaces the playing one at once.
        if (!play(next))
            return settle();
        lap(m_ms.open);
        const qint64 middle = m_player.length() / 2;
        m_player.seek(middle);
        if (!waitUntil([&] { return m_player.position() > middle + 20 && m_player.position() < middle + 2000; }))
            ++m_counts.seekNotTaken;
        lap(m_ms.seek);

        m_player.stop();
        lap(m_ms.stop);
        if (m_player.isActive())
            ++m_counts.notStopped;
        settle();
    }

    const Counts &counts() const { return m_counts; }
    // Milliseconds spent in each step over all cycles.
    struct Times {
        qint64 open = 0, moving = 0, seek = 0, stop = 0;
    };
    const Times &times() const { return m_ms; }

private:
    // What the engines hand back to the event loop (deferred deletes, queued
    // reports) is part of the cycle, a refused play's included.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool play(const QString &path)
    {
        if (!m_player.playFile(path)) {
            ++m_counts.playRefused;
            return false;
        }
        if ((m_player.video() != nullptr) != (m_kind == EngineKind::Video))
            ++m_counts.wrongEngine;
        return true;
    }

    Player &m_player;
    EngineKind m_kind;
    QStringList m_files;
    Counts m_counts;
    Times m_ms;
};

void printMemory(const char *when, const Memory &m)
{
    std::printf("  %-22s resident %8.1f MB   heap in use %8.1f MB\n", when, m.residentMb, m.heapMb);
    std::fflush(stdout);
}

// Runs the cycles on one engine and prints its figures; true when the goal was met.
bool soak(Player &player, EngineKind kind, const QStringList &files, int cycles)
{
    const char *name = kind == EngineKind::Audio ? "audio engine (FFmpeg + PortAudio)" : "video engine (Playercore)";
    std::printf("\n%s, %d cycles over %lld files\n", name, cycles, qlonglong(files.size()));
    Soak s(player, kind, files);
    const Memory before = memoryNow();
    printMemory("before the first cycle", before);
    Memory warm = before;
    QElapsedTimer clock;
    clock.start();
    const int step = std::max(100, cycles / 10);
    for (int n = 1; n <= cycles; ++n) {
        s.cycle(n - 1);
        if (n == std::min(kWarmUpCycles, cycles)) {
            warm = memoryNow();
            printMemory(qPrintable(QStringLiteral("after %1 cycles").arg(n)), warm);
        } else if (n % step == 0 || n == cycles) {
            printMemory(qPrintable(QStringLiteral("after %1 cycles").arg(n)), memoryNow());
        }
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    const Memory after = memoryNow();

    const Counts &c = s.counts();
    std::printf("  %.1f s, %.0f ms a cycle; %d failures (refused %d, did not move %d, seek not taken %d, "
                "wrong engine %d, not stopped %d)\n",
                seconds, seconds * 1000.0 / cycles, c.total(), c.playRefused, c.neverMoved, c.seekNotTaken,
                c.wrongEngine, c.notStopped);
    const Soak::Times &t = s.times();
    std::printf("  a cycle's steps: two opens %.0f ms, until it moves %.0f ms, seek until it plays on %.0f ms, "
                "stop %.0f ms\n",
                double(t.open) / cycles, double(t.moving) / cycles, double(t.seek) / cycles, double(t.stop) / cycles);
    const double growth = after.residentMb - warm.residentMb;
    const bool met = growth <= kAllowedGrowthMb;
    const int counted = std::max(1, cycles - kWarmUpCycles);
    std::printf("  growth %.1f MB of %.0f MB allowed, ratio %.2f (heap %+.1f MB, %+.1f KB a cycle): goal %s\n",
                growth, kAllowedGrowthMb, growth / kAllowedGrowthMb, after.heapMb - warm.heapMb,
                (after.heapMb - warm.heapMb) * 1024.0 / counted, met ? "met" : "MISSED");
    if (cycles <= kWarmUpCycles)
        std::printf("  (no more cycles than the warm-up: the growth says nothing)\n");
    std::fflush(stdout);
    return met && c.total() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    int cycles = 1000;
    bool audio = true, video = true, display = false, fakeAudio = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display") == 0) {
            display = true;
        } else if (std::strcmp(argv[i], "--fake-audio") == 0) {
            fakeAudio = true;
        } else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc) {
            const char *which = argv[++i];
            audio = std::strcmp(which, "audio") == 0;
            video = std::strcmp(which, "video") == 0;
        } else if (std::atoi(argv[i]) > 0) {
            cycles = std::atoi(argv[i]);
        } else {
            std::fprintf(stderr, "usage: %s [cycles] [--engine audio|video] [--display] [--fake-audio]\n", argv[0]);
            return 2;
        }
    }
    if (display && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "--display needs an X display (run it under xvfb-run -a)\n");
        return 2;
    }

    // Everything the run writes, the ALSA configuration included, stays in
    // here; ALSA reads HOME once, when PortAudio first starts.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/tavlo-soak-XXXXXX"));
    const QString dir = scratch.path();
    qputenv("HOME", QFile::encodeName(dir));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
    QCoreApplication app(argc, argv);

    Options options(dir + QStringLiteral("/options.ini"), {});
    options.load();
    const double frameBytes = 2.0 * (options.flag(opt::Audio_32Bit) ? 4 : 2);
    PacedPipe device(dir + QStringLiteral("/card.fifo"), 44100.0 * frameBytes);
    if (!device.isOpen()) {
        std::fprintf(stderr, "could not make the pipe that stands for a sound card\n");
        return 1;
    }
    QFile asoundrc(dir + QStringLiteral("/.asoundrc"));
    if (!asoundrc.open(QIODevice::WriteOnly)
        || asoundrc.write(QStringLiteral("pcm.!default { type file; slave.pcm \"null\"; file \"%1\"; format \"raw\" }\n")
                              .arg(dir + QStringLiteral("/card.fifo"))
                              .toUtf8())
            < 0) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(asoundrc.fileName()));
        return 1;
    }
    asoundrc.close();

    const QStringList audioFiles = audio ? makeAudioFiles(dir) : QStringList();
    const QStringList videoFiles = video ? makeVideoFiles(dir) : QStringList();
    if ((audio && audioFiles.isEmpty()) || (video && videoFiles.isEmpty()))
        return 1;

    Player player(options);
    int messages = 0;
    const auto report = [&messages](const QString &text) {
        if (++messages <= 5)
            std::fprintf(stderr, "player: %s\n", qPrintable(text));
    };
    QObject::connect(&player, &Player::message, [&](const QString &text, const QString &caption) {
        report(caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
    });
    QObject::connect(&player, &Player::renderFailed, [&](const QString &path) { report("cannot render " + path); });
    QObject::connect(&player, &Player::failed, [&](const QString &reason) { report("broke off: " + reason); });
    player.setVideoSinkOverride(display ? QString() : QStringLiteral("fakesink sync=true"),
                                fakeAudio ? QStringLiteral("fakesink sync=true") : QString());
    // The audio engine is on, as in Settings ▸ Audio, playing to "default".
    if (!player.setAudioEngineEnabled(true)) {
        std::fprintf(stderr, "the audio engine could not start: %s\n", qPrintable(player.devices().join(u',')));
        return 1;
    }
    const int deviceIndex = int(player.devices().indexOf(QStringLiteral("default")));
    if (deviceIndex < 0) {
        std::fprintf(stderr, "ALSA's \"default\" is not among the devices: %s\n",
                     qPrintable(player.devices().join(u',')));
        return 1;
    }
    player.selectDevice(deviceIndex);

    std::printf("player soak: %d cycles per engine; goal: resident size after the last cycle within %.0f MB "
                "of the size after %d\n",
                cycles, kAllowedGrowthMb, kWarmUpCycles);
    bool allMet = true;
    if (audio)
        allMet = soak(player, EngineKind::Audio, audioFiles, cycles) && allMet;
    if (video)
        allMet = soak(player, EngineKind::Video, videoFiles, cycles) && allMet;
    if (messages > 0)
        std::printf("\n%d messages from the player (the first ones on stderr)\n", messages);
    if (cycles <= kWarmUpCycles)
        std::printf("\nNO VERDICT: the goal needs more than %d cycles\n", kWarmUpCycles);
    else
        std::printf("\n%s\n", allMet && messages == 0 ? "GOAL MET on every engine, no failures"
                                                      : "GOAL NOT MET (see above)");
    return 0;
}
