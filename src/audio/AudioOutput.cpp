/*
 * Connects an AudioSource to sound: PortAudio devices for numbers 1..N, and for number 0 a thread
 * that consumes samples on a clock. AudioDevices is a process-wide singleton that initialises
 * PortAudio lazily, lists the output-capable devices on first use, and maps user device numbers to
 * PortAudio indexes. PortAudioOutput pulls float frames from the source in PortAudio's callback
 * and writes them as float or 16-bit samples. SilentOutput renders frames at the format's rate and
 * discards them. Around PortAudio calls that probe hardware, stderr is sent to /dev/null.
 */
#include "AudioOutput.h"

#include <portaudio.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavlo {

namespace {

// PortAudio's ALSA probing prints pages of warnings about absent hardware.
class QuietStderr {
public:
    // Flushing first makes text that is already buffered reach the real stderr. The dup keeps the
    // original descriptor so it can be restored. If /dev/null cannot be opened, stderr stays as it
    // was.
    QuietStderr()
    {
        ::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    // Restores descriptor 2 only when the dup succeeded.
    ~QuietStderr()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
    }

private:
    int m_saved = -1;
};

class SilentOutput final : public AudioOutput {
public:
    SilentOutput(const AudioFormat &format, AudioSource &source) : m_format(format), m_source(source) {}
    ~SilentOutput() override { stop(); }

    // A second start while the thread runs does nothing. Nothing here can fail, so it always
    // reports success.
    bool start(AudioError *) override
    {
        if (m_thread.joinable())
            return true;
        m_running = true;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    // m_running is cleared under the mutex so the thread's wait predicates cannot miss it. The
    // join means no render() is in progress once stop() returns. It can also be called when the
    // output was never started.
    void stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void setPaused(bool paused) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_paused = paused;
        }
        m_wake.notify_all();
    }

private:
    // Each 10 ms tick owes sampleRate/100 frames, and the fraction is carried over. At 22050 Hz a
    // tick owes 220.5 frames, so ticks render 220, then 221. Rendering happens with the mutex
    // unlocked, so setPaused() and stop() do not wait for the source.
    void run()
    {
        using clock = std::chrono::steady_clock;
        constexpr auto tick = std::chrono::milliseconds(10);
        const int channels = m_format.channels;
        // Room for 100 ms plus 16 frames. The chunk loop below splits any larger debt.
        std::vector<float> scratch(size_t(m_format.sampleRate / 10 + 16) * size_t(channels));
        auto next = clock::now();
        double owed = 0; // frames due but not yet consumed, carried between ticks
        std::unique_lock lock(m_mutex);
        while (m_running) {
            if (m_paused) {
                // After a pause the schedule restarts from now with no debt, so paused time is not
                // rendered in a burst.
                m_wake.wait(lock, [this] { return !m_paused || !m_running; });
                next = clock::now();
                owed = 0;
                continue;
            }
            lock.unlock();
            owed += m_format.sampleRate * std::chrono::duration<double>(tick).count();
            int frames = int(owed);
            owed -= frames;
            while (frames > 0) {
                const int chunk = std::min(frames, int(scratch.size() / size_t(channels)));
                m_source.render(scratch.data(), chunk);
                frames -= chunk;
            }
            // The deadlines are absolute and advance by exactly one tick, so time spent rendering
            // does not slow the average rate. Stop or pause wakes the thread early.
            next += tick;
            lock.lock();
            m_wake.wait_until(lock, next, [this] { return !m_running || m_paused; });
        }
    }

    AudioFormat m_format;
    AudioSource &m_source;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_paused = false;
};

class PortAudioOutput final : public AudioOutput {
public:
    PortAudioOutput(const AudioFormat &format, const OutputOptions &options, AudioSource &source)
        : m_format(format), m_options(options), m_source(source)
    {
    }
    ~PortAudioOutput() override
    {
        if (m_stream) {
            // Abort discards what the device still has buffered rather than draining it.
            Pa_AbortStream(m_stream);
            Pa_CloseStream(m_stream);
        }
    }

    // Asks for the device's high default latency. The 8192-frame scratch is used only for Int16
    // conversion. With softwareMixing, PortAudio's own clipping and dithering are turned off.
    bool open(int paIndex, AudioError *error)
    {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(paIndex);
        if (!info) {
            if (error)
                *error = AudioError::Device;
            return false;
        }
        PaStreamParameters out{};
        out.device = paIndex;
        out.channelCount = m_format.channels;
        out.sampleFormat = m_options.depth == SampleDepth::Float32 ? paFloat32 : paInt16;
        out.suggestedLatency = info->defaultHighOutputLatency;
        m_scratch.resize(size_t(8192) * size_t(m_format.channels));
        const PaStreamFlags flags = m_options.softwareMixing ? (paClipOff | paDitherOff) : paNoFlag;
        const PaError e = Pa_OpenStream(&m_stream, nullptr, &out, m_format.sampleRate, paFramesPerBufferUnspecified,
                                        flags, &PortAudioOutput::callback, this);
        // Rate and sample-format rejections become Format, and everything else becomes Device.
        // m_stream is nulled so the destructor and stop() skip it.
        if (e != paNoError) {
            m_stream = nullptr;
            if (error)
                *error = e == paInvalidSampleRate || e == paSampleFormatNotSupported ? AudioError::Format
                                                                                      : AudioError::Device;
            return false;
        }
        return true;
    }

    bool start(AudioError *error) override
    {
        // An output that is already active reports success, so play() on a running output changes
        // nothing.
        if (Pa_IsStreamActive(m_stream) == 1)
            return true;
        if (Pa_StartStream(m_stream) != paNoError) {
            if (error)
                *error = AudioError::Start;
            return false;
        }
        // m_running records that the stream should be active, and hasFailed() compares this with
        // PortAudio's view.
        m_running = true;
        return true;
    }

    void stop() override
    {
        // Cleared before aborting, so our own stop is not taken for a device failure.
        m_running = false;
        if (m_stream && Pa_IsStreamStopped(m_stream) == 0)
            Pa_AbortStream(m_stream);
    }

    // The host ends a stream whose device failed (unplugged, gone away).
    bool hasFailed() const override { return m_running && Pa_IsStreamActive(m_stream) != 1; }

    // Pausing aborts the stream and resuming restarts it. The source keeps its place because
    // render() is simply not called meanwhile.
    void setPaused(bool paused) override
    {
        if (paused)
            stop();
        else
            start(nullptr);
    }

private:
    static int callback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                        PaStreamCallbackFlags, void *self)
    {
        static_cast<PortAudioOutput *>(self)->fill(output, int(frames));
        // Always continues: the stream ends only through stop() or through the host.
        return paContinue;
    }

    void fill(void *output, int frames)
    {
        const int channels = m_format.channels;
        if (m_options.depth == SampleDepth::Float32) {
            auto *out = static_cast<float *>(output);
            // Renders straight into the device buffer. Frames past `got` are zeroed below.
            const int got = m_source.render(out, frames);
            // Float samples pass full scale unharmed; the device would play
            // them louder than full scale or wrap them, so the player clips.
            for (size_t i = 0; i < size_t(got) * size_t(channels); ++i)
                out[i] = std::clamp(out[i], -1.0f, 1.0f);
            std::fill(out + size_t(got) * size_t(channels), out + size_t(frames) * size_t(channels), 0.0f);
            return;
        }
        auto *out = static_cast<qint16 *>(output);
        // Int16 path: renders into the float scratch in chunks of at most 8192 frames, clamps,
        // scales by 32767 and rounds with lrint. So 0.5 becomes 16384 and -1 becomes -32767. Each
        // chunk's shortfall is zero-filled.
        while (frames > 0) {
            const int chunk = std::min(frames, int(m_scratch.size() / size_t(channels)));
            const int got = m_source.render(m_scratch.data(), chunk);
            const size_t samples = size_t(got) * size_t(channels);
            for (size_t i = 0; i < samples; ++i)
                out[i] = qint16(std::lrint(std::clamp(m_scratch[i], -1.0f, 1.0f) * 32767.0f));
            std::fill(out + samples, out + size_t(chunk) * size_t(channels), qint16(0));
            out += size_t(chunk) * size_t(channels);
            frames -= chunk;
        }
    }

    AudioFormat m_format;
    OutputOptions m_options;
    AudioSource &m_source;
    PaStream *m_stream = nullptr;
    bool m_running = false; // started and neither paused nor stopped by us
    std::vector<float> m_scratch;
};

} // namespace

AudioDevices &AudioDevices::instance()
{
    // Created on first use; its destructor terminates PortAudio at program exit if it was
    // initialised.
    static AudioDevices devices;
    return devices;
}

AudioDevices::~AudioDevices()
{
    if (m_initialised)
        Pa_Terminate();
}

bool AudioDevices::ensureInitialised()
{
    if (!m_initialised) {
        QuietStderr quiet;
        // A failure is not remembered, so the next call tries again.
        m_initialised = Pa_Initialize() == paNoError;
    }
    return m_initialised;
}

void AudioDevices::refresh()
{
    // The list is cleared and marked listed before initialising. If PortAudio cannot start, the
    // list stays empty, names() does not retry, and numbers from 1 up fail with Device.
    m_devices.clear();
    m_listed = true;
    if (!ensureInitialised())
        return;
    QuietStderr quiet;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(i);
        // Only devices with output channels are kept. A device's place in this list plus one is
        // its user number, so numbers can shift after a refresh.
        if (info && info->maxOutputChannels > 0)
            m_devices.push_back({i, QString::fromUtf8(info->name)});
    }
}

QStringList AudioDevices::names()
{
    if (!m_listed)
        refresh();
    QStringList out;
    for (const Entry &e : m_devices)
        out << e.name;
    return out;
}

bool AudioDevices::canOpen(int number, const AudioFormat &format, AudioError *error)
{
    // Device 0 needs no PortAudio and accepts any format.
    if (number == 0)
        return true;
    if (!m_listed)
        refresh();
    // With three devices listed, 1..3 are valid and 4 gives Device.
    if (number < 0 || number > int(m_devices.size())) {
        if (error)
            *error = AudioError::Device;
        return false;
    }
    PaStreamParameters out{};
    out.device = m_devices[size_t(number - 1)].paIndex;
    out.channelCount = format.channels;
    // The check is made for 32-bit float whatever depth open() is later given.
    out.sampleFormat = paFloat32;
    QuietStderr quiet;
    if (Pa_IsFormatSupported(nullptr, &out, format.sampleRate) != paFormatIsSupported) {
        if (error)
            *error = AudioError::Format;
        return false;
    }
    return true;
}

std::unique_ptr<AudioOutput> AudioDevices::open(int number, const AudioFormat &format, const OutputOptions &options,
                                                AudioSource &source, AudioError *error)
{
    if (number == 0)
        return makeSilentOutput(format, source);
    if (!m_listed)
        refresh();
    if (number < 0 || number > int(m_devices.size())) {
        if (error)
            *error = AudioError::Device;
        return nullptr;
    }
    auto output = std::make_unique<PortAudioOutput>(format, options, source);
    QuietStderr quiet;
    // PortAudioOutput::open() sets the error itself. On failure the unique_ptr destroys the
    // unopened output.
    if (!output->open(m_devices[size_t(number - 1)].paIndex, error))
        return nullptr;
    return output;
}

std::unique_ptr<AudioOutput> makeSilentOutput(const AudioFormat &format, AudioSource &source)
{
    return std::make_unique<SilentOutput>(format, source);
}

} // namespace tavlo
