#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo::test {

// A sound card's clock for the "tape" device: ALSA's null device takes
// samples as fast as they come, so the file plug-in writes into a pipe that
// this reads at the rate a card plays. What it keeps is what a card would
// have played, with silence wherever nothing had come in time.
class PacedTape {
public:
    explicit PacedTape(const QString &pipe)
    {
        QFile::remove(pipe);
        if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
            return;
        // Opened for writing too: it never blocks a writer's open nor reads an
        // end of file between two streams.
        m_fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~PacedTape()
    {
        stop();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    void stop()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // After stop().
    const QByteArray &recording() const { return m_recording; }
    // Sound came, and then this long a silence.
    bool fellSilent(double seconds) const
    {
        return m_heard.load() && double(m_silentTail.load()) >= seconds * kBytesPerSecond;
    }

private:
    static constexpr int kFrameBytes = 8; // stereo float
    static constexpr double kBytesPerSecond = 44100.0 * kFrameBytes;

    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        qint64 played = 0;
        char buffer[65536];
        while (!m_quit) {
            const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
            qint64 due = qint64(elapsed * kBytesPerSecond) / kFrameBytes * kFrameBytes - played;
            while (due > 0) {
                ssize_t n = ::read(m_fd, buffer, size_t(std::min<qint64>(due, qint64(sizeof buffer))));
                if (n <= 0) {
                    m_recording.append(QByteArray(due, '\0')); // nothing came: the card plays silence
                    m_silentTail += due;
                    played += due;
                    break;
                }
                while (n % kFrameBytes != 0) { // the rest of a frame is on its way
                    const ssize_t more = ::read(m_fd, buffer + n, size_t(kFrameBytes - n % kFrameBytes));
                    if (more > 0)
                        n += more;
                }
                m_recording.append(buffer, n);
                const char *end = buffer + n;
                const char *lastSound = end;
                while (lastSound != buffer && lastSound[-1] == 0)
                    --lastSound;
                if (lastSound != buffer) {
                    m_heard = true;
                    m_silentTail = end - lastSound;
                } else {
                    m_silentTail += n;
                }
                played += n;
                due -= n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_heard{false};
    std::atomic<qint64> m_silentTail{0}; // bytes
    std::thread m_thread;
    QByteArray m_recording;
};

} // namespace tavlo::test
