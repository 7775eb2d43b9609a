#pragma once

#include "AudioDecoder.h"
#include "AudioEffect.h"
#include "AudioError.h"
#include "AudioOutput.h"
#include "PeakLimiter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavlo {

// The effects a stream runs, in order: plug-ins of the first role, the
// equalizer, then (after the stream's own volume and pan) plug-ins of the
// second role.
struct EffectChain {
    std::vector<std::shared_ptr<AudioEffect>> before;
    std::shared_ptr<AudioEffect> equalizer;
    std::vector<std::shared_ptr<AudioEffect>> after;
};

// One playing file: a decoder thread fills a queue of blocks, and the output's
// real-time thread takes them, runs the effect chain and plays them.
// Positions and lengths are in bytes of the decoded stream (frames x channels
// x bytes per sample), as the player counts them.
class AudioStream final : public AudioSource {
public:
    enum class Activity { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };
    // Why a stream stopped short of its end.
    enum class Failure { None, Decoding, Output };

    struct Options {
        // 0 "No sound", 1..N a device; -1: no output, the caller pulls samples.
        int device = 0;
        SampleDepth depth = SampleDepth::Int16;
        bool softwareMixing = false;
    };
    static constexpr int kNoOutput = -1;

    static std::unique_ptr<AudioStream> open(const QString &path, const Options &options,
                                             AudioError *error = nullptr);
    ~AudioStream() override;

    const AudioStreamInfo &info() const { return m_info; }
    AudioFormat format() const { return m_info.format; }
    qint64 fileSize() const { return m_info.fileSize; }

    // Starts, or resumes where it paused; never restarts.
    bool play(AudioError *error = nullptr);
    void pause();
    void stop();
    Activity activity() const;
    // None while it plays and after a clean end. A decoding failure shows once
    // the audio decoded before it has been played; the stream is then Stopped.
    Failure failure() const;

    qint64 length() const;
    qint64 position() const;
    bool setPosition(qint64 bytes);
    double bytesToSeconds(qint64 bytes) const;
    qint64 secondsToBytes(double seconds) const;
    // Whole milliseconds, rounded down.
    qint64 bytesToMs(qint64 bytes) const;

    void setVolume(float volume);
    float volume() const { return m_volume.load(); }
    void setPan(float pan);
    float pan() const { return m_pan.load(); }
    // The item's loudness correction, an amplitude applied with the volume;
    // 0 .. kMaxGain. What passes full scale is left to the limiter.
    void setGain(float gain);
    float gain() const { return m_gain.load(); }
    static constexpr float kMaxGain = 10.0f;

    // Prepares the effects for this stream's format and hands them to the
    // audio thread; the previous chain is released once it is out of use.
    void setEffects(EffectChain chain);
    const EffectChain &effects() const;

    int render(float *out, int frames) override;
    // For playing without an output: waits for decoded samples; returns fewer
    // than asked only at the end.
    int pull(float *out, int frames);

private:
    AudioStream(std::unique_ptr<AudioDecoder> decoder, const Options &options);
    void decodeLoop();
    // Up to `frames` decoded frames of the current seek; `atEnd` when the
    // file's end (or a decoding failure) stands at the head of the queue.
    int take(float *out, int frames, bool &atEnd);
    void runChain(const EffectChain &chain, float *samples, int frames);
    void collectRetiredChains();
    int bytesPerFrame() const;

    struct Block {
        quint32 generation = 0;
        qint64 start = 0;
        int frames = 0;
        bool end = false;
        bool failed = false; // the end came from a decoding error
        std::vector<float> samples;
    };
    static constexpr int kBlockFrames = 4096;
    static constexpr quint32 kBlocks = 16;

    std::unique_ptr<AudioDecoder> m_decoder;
    AudioStreamInfo m_info;
    Options m_options;
    std::unique_ptr<AudioOutput> m_output;

    std::vector<Block> m_blocks;
    std::atomic<quint32> m_head{0}; // next block the audio thread takes
    std::atomic<quint32> m_tail{0}; // next block the decoder fills
    std::atomic<quint32> m_decoderWake{0};
    std::atomic<quint32> m_audioWake{0};
    int m_blockOffset = 0; // audio thread only

    // The last stage, after every effect: peaks past full scale are limited
    // rather than clipped. The stream reads ahead by the limiter's latency so
    // that what it plays stays in step with the file. Audio thread only.
    PeakLimiter m_limiter;
    std::vector<float> m_scratch;
    quint32 m_renderGeneration = 0;
    int m_limiterEmpty = 0;   // frames at the front of its delay that hold nothing
    int m_limiterHeld = 0;    // frames of the file in its delay
    qint64 m_takenFrames = 0; // file frame after the last one taken from the queue
    std::atomic<quint32> m_seekGeneration{0};
    std::atomic<qint64> m_seekTarget{0};
    std::atomic<qint64> m_playedFrames{0};
    std::atomic<quint32> m_playedGeneration{0};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_decodingFailed{false}; // set before m_ended
    std::atomic<bool> m_starved{false};
    std::atomic<bool> m_quit{false};
    bool m_started = false;
    bool m_paused = false;
    bool m_stopped = false;

    std::atomic<float> m_volume{1.0f};
    std::atomic<float> m_pan{0.0f};
    std::atomic<float> m_gain{1.0f};

    std::atomic<EffectChain *> m_chain{nullptr};
    std::atomic<EffectChain *> m_chainInUse{nullptr};
    std::vector<std::unique_ptr<EffectChain>> m_chains; // owned: current and retired

    std::thread m_decoderThread;
};

} // namespace tavlo
