// The gap at a track change, as a sound card hears it: silence and repeated
// audio from the last sample of one item to the first of the next, on the
// audio engine with the next item joined ahead (gapless) and without (each
// item opened at the end of the one before, as before gapless play), for
// files and for the tracks of a cue sheet over one file, and on the video
// engine with playbin's about-to-finish.
//
// The items are 16-bit stereo WAV files whose every frame carries its own
// number, so what the card hears tells exactly which frames came, twice or
// not at all. ALSA's "default" device writes into a pipe (a private HOME's
// .asoundrc) that a thread here reads at 176,400 bytes a second, a card's
// pace, keeping silence wherever nothing came in time. The player is driven
// as the playback clock drives it: at each end it asks for the next item,
// and it is told the item after that ahead of time when joining.
//
//   build/bench/gapless_gap [items] [seconds per item]
//
// The goal on the audio engine is 0 frames of silence and 0 repeated at
// every change. Frames missing more than 100 ms from any change are counted
// apart: GStreamer's sink drops some a little after it starts, as it settles
// on the pipe's pace, with or without gapless. The exit status is 0 whether or not it is met.
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavlo;

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4; // 16-bit stereo

// A sound card's clock over a pipe: reads at the card's pace and keeps what
// it plays, silence where nothing had come.
class PacedCard {
public:
    explicit PacedCard(const QString &path)
    {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return;
        // Open for writing too: no open blocks, and no end of file between streams.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~PacedCard()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard.size();
    }
    QByteArray from(qint64 offset) const
    {
        std::lock_guard lock(m_mutex);
        return m_heard.mid(offset);
    }
    // Bytes of silence at the end of what was heard.
    qint64 silentTail() const
    {
        std::lock_guard lock(m_mutex);
        qint64 n = 0;
        for (qint64 i = m_heard.size(); i > 0 && m_heard[i - 1] == 0; --i)
            ++n;
        return n;
    }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        qint64 played = 0;
        std::vector<char> buffer(1 << 16);
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
            qint64 due = qint64(elapsed * kRate) * kFrameBytes - played;
            while (due > 0) {
                ssize_t n = ::read(m_fd, buffer.data(), size_t(std::min<qint64>(due, qint64(buffer.size()))));
                std::lock_guard lock(m_mutex);
                if (n <= 0) {
                    m_heard.append(QByteArray(due, '\0'));
                    played += due;
                    break;
                }
                while (n % kFrameBytes != 0) { // the rest of a frame is on its way
                    const ssize_t more = ::read(m_fd, buffer.data() + n, size_t(kFrameBytes - n % kFrameBytes));
                    if (more > 0)
                        n += more;
                }
                m_heard.append(buffer.data(), n);
                played += n;
                due -= n;
            }
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_heard;
};

// Frame i: left (i % 16384) - 8192, right (i / 16384 + 1) * 256, never
// silent. Small enough that 16-bit output, which scales by 32767/32768,
// still rounds every sample back to itself.
void writeNumbered(const QString &path, qint64 first, qint64 frames)
{
    QByteArray data;
    const auto put = [&data](quint32 v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            data.append(char((v >> (8 * k)) & 0xff));
    };
    data.append("RIFF");
    put(36 + quint32(frames) * 4, 4);
    data.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(kRate, 4);
    put(kRate * 4, 4);
    put(4, 2);
    put(16, 2);
    data.append("data");
    put(quint32(frames) * 4, 4);
    for (qint64 i = first; i < first + frames; ++i) {
        put(quint32((i % 16384) - 8192) & 0xffff, 2);
        put(quint32((i / 16384 + 1) * 256), 2);
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// At each boundary between numbered frames: frames of silence, and frames
// heard again (a step back in the numbers) or never heard near the change.
struct Boundary {
    qint64 silence = 0;
    qint64 repeated = 0;
    qint64 skipped = 0;
};

// Frames never heard away from any change: a sink that re-syncs to its
// clock, not the change itself.
struct Hearing {
    std::vector<Boundary> changes;
    qint64 skippedElsewhere = 0;
};

// A skip this close to a change is counted as the change's.
constexpr qint64 kNearChange = kRate / 10;

Hearing boundaries(const QByteArray &bytes, qint64 itemFrames)
{
    Hearing out;
    const auto *s = reinterpret_cast<const qint16 *>(bytes.constData());
    const qsizetype frames = bytes.size() / kFrameBytes;
    qint64 last = -1, silence = 0, repeated = 0, skipped = 0;
    for (qsizetype f = 0; f < frames; ++f) {
        if (s[2 * f + 1] == 0) {
            if (last >= 0)
                ++silence;
            continue;
        }
        const qint64 number = qint64(s[2 * f + 1] / 256 - 1) * 16384 + s[2 * f] + 8192;
        if (number <= last) {
            ++repeated;
        } else if (last >= 0 && number > last + 1) {
            // The nearest change to the frames missing from last + 1 to number - 1.
            const qint64 change = (last + 1 + number) / 2 / itemFrames * itemFrames
                                  + ((last + 1 + number) / 2 % itemFrames > itemFrames / 2 ? itemFrames : 0);
            const bool near = change > 0 && number > change - kNearChange && last < change + kNearChange;
            (near ? skipped : out.skippedElsewhere) += number - last - 1;
        }
        // A boundary lies between the last frame of one item and the first of the next.
        if (last >= 0 && number > last && number % itemFrames == 0) {
            out.changes.push_back({silence, repeated, skipped});
            repeated = skipped = 0;
        }
        if (number > last)
            silence = 0;
        last = std::max(last, number);
    }
    return out;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Item {
    QString path;
    Player::CueEntry cue;
    bool isCue = false;
};

// Plays the items in order as the clock would, joining each next one ahead
// when `join`; returns what the card heard from the first item's start on.
QByteArray play(Player &player, PacedCard &card, const std::vector<Item> &items, bool join)
{
    const qint64 start = card.size();
    size_t at = 0;
    bool failed = false;
    auto request = [&](size_t i) { return player.playFile(items[i].path, items[i].isCue ? &items[i].cue : nullptr); };
    auto announce = [&](size_t i) {
        if (join && i < items.size())
            player.setNext(items[i].path, items[i].isCue ? &items[i].cue : nullptr);
    };
    QMetaObject::Connection ends = QObject::connect(&player, &Player::reachedEnd, [&] {
        if (++at >= items.size())
            return;
        player.takeEnded();
        failed = failed || !request(at);
        announce(at + 1);
    });
    // A cue track without a joined successor ends by its listed length, on the clock's tick.
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (at < items.size() && items[at].isCue && !player.joinsNext() && at + 1 < items.size()
            && player.position() / 1000 >= player.length() / 1000) {
            ++at;
            failed = failed || !request(at);
            announce(at + 1);
        }
    });
    tick.start();
    if (!request(0))
        return {};
    announce(1);
    waitUntil([&] { return failed || (at >= items.size() - 1 && player.state() == PlaybackEngine::State::Stopped); },
              int(items.size()) * 10000 + 10000);
    tick.stop();
    QObject::disconnect(ends);
    waitUntil([&] { return card.silentTail() > kRate * kFrameBytes / 2; }, 5000);
    player.stop();
    return failed ? QByteArray() : card.from(start);
}

void report(const char *what, const Hearing &heard, size_t expected)
{
    const std::vector<Boundary> &b = heard.changes;
    if (b.size() != expected) {
        std::printf("%-44s %zu of %zu changes heard\n", what, b.size(), expected);
        return;
    }
    std::vector<qint64> silence;
    qint64 repeated = 0, skipped = 0;
    for (const Boundary &x : b) {
        silence.push_back(x.silence);
        repeated += x.repeated;
        skipped += x.skipped;
    }
    std::sort(silence.begin(), silence.end());
    std::printf("%-44s silence %6.1f .. %6.1f ms (median %6.1f; %lld .. %lld frames), repeated %lld, skipped %lld"
                " (and %lld away from the changes)\n",
                what, silence.front() * 1000.0 / kRate, silence.back() * 1000.0 / kRate,
                silence[silence.size() / 2] * 1000.0 / kRate, qlonglong(silence.front()), qlonglong(silence.back()),
                qlonglong(repeated), qlonglong(skipped), qlonglong(heard.skippedElsewhere));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // ALSA reads HOME's .asoundrc once, when the first stream opens.
    qputenv("HOME", QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, atoi(argv[1])) : 6;
    const double seconds = argc > 2 ? std::max(1.0, atof(argv[2])) : 2.0;
    const qint64 itemFrames = qint64(seconds * kRate);

    PacedCard card(dir.filePath("card.fifo"));
    QFile asoundrc(dir.filePath(".asoundrc"));
    if (!card.isOpen() || !asoundrc.open(QIODevice::WriteOnly)
        || asoundrc.write(QStringLiteral("pcm.!default { type file; slave.pcm \"null\"; file \"%1\"; format \"raw\" }\n")
                              .arg(dir.filePath("card.fifo"))
                              .toUtf8())
               < 0) {
        std::fprintf(stderr, "could not set up the pipe that stands for a sound card\n");
        return 1;
    }
    asoundrc.close();

    std::vector<Item> files, tracks;
    QByteArray sheet = "FILE \"whole.wav\" WAVE\r\n";
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(QStringLiteral("item%1.wav").arg(i));
        writeNumbered(path, i * itemFrames, itemFrames);
        files.push_back({path, {}, false});
        const qint64 startFrames = i * itemFrames;
        const qint64 cdFrames = startFrames * 75 / kRate; // whole CD frames: items of whole seconds fit
        sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    INDEX 01 %2:%3:%4\r\n")
                     .arg(i + 1, 2, 10, QLatin1Char('0'))
                     .arg(cdFrames / 75 / 60, 2, 10, QLatin1Char('0'))
                     .arg(cdFrames / 75 % 60, 2, 10, QLatin1Char('0'))
                     .arg(cdFrames % 75, 2, 10, QLatin1Char('0'))
                     .toUtf8();
        const qint64 wholeSeconds = itemFrames / kRate;
        tracks.push_back({dir.filePath("whole.cue"),
                          {QString::number(i + 1), QStringLiteral("%1:%2").arg(wholeSeconds / 60, 2, 10, QLatin1Char('0'))
                                                       .arg(wholeSeconds % 60, 2, 10, QLatin1Char('0'))},
                          true});
    }
    writeNumbered(dir.filePath("whole.wav"), 0, count * itemFrames);
    QFile cue(dir.filePath("whole.cue"));
    if (!cue.open(QIODevice::WriteOnly) || cue.write(sheet) < 0)
        return 1;
    cue.close();

    Options options(dir.filePath("options.ini"), {});
    Player player(options);
    player.setVolume(100, 1);
    if (!player.setAudioEngineEnabled(true) || player.devices().indexOf(QStringLiteral("default")) < 0) {
        std::fprintf(stderr, "the audio engine could not start on ALSA's default device\n");
        return 1;
    }
    player.selectDevice(int(player.devices().indexOf(QStringLiteral("default"))));
    std::printf("%d items of %.1f s, %zu changes each; silence and frames heard again at each change:\n", count,
                seconds, size_t(count - 1));
    const size_t changes = size_t(count - 1);
    report("audio engine, files, joined ahead:", boundaries(play(player, card, files, true), itemFrames), changes);
    report("audio engine, files, opened at the end:", boundaries(play(player, card, files, false), itemFrames),
           changes);
    report("audio engine, cue tracks, joined ahead:", boundaries(play(player, card, tracks, true), itemFrames),
           changes);
    report("audio engine, cue tracks, by the clock:", boundaries(play(player, card, tracks, false), itemFrames),
           changes);
    player.setAudioEngineEnabled(false);
    player.setVideoSinkOverride(QStringLiteral("fakesink"),
                                QStringLiteral("audioconvert dithering=none noise-shaping=none ! "
                                               "audio/x-raw,format=S16LE,channels=2,rate=44100 ! alsasink device=default"));
    report("video engine, files, joined ahead:", boundaries(play(player, card, files, true), itemFrames), changes);
    report("video engine, files, opened at the end:", boundaries(play(player, card, files, false), itemFrames),
           changes);
    return 0;
}
