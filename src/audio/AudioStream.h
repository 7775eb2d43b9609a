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
// A file of the same format may be queued behind the playing one: its first
// frame follows the last frame of the playing one through the same output,
// effects and limiter, and from then on the stream is that file (gapless).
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

    // Of the file heard now (see crossings()).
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

    // Queues the file that follows the playing one, from `startFrame`, with
    // its own gain (see setGain), which takes over with its first frame. False
    // when its format differs (the output would have to reopen), the stream
    // has already ended, or the file cannot be opened (`error` says why).
    bool queueNext(const QString &path, qint64 startFrame, float gain, AudioError *error = nullptr);
    // Forgets the queued file. False when it is too late: its first frame is
    // already on its way to the output.
    bool dropNext();
    bool hasNext() const { return m_acceptId.load() != 0; }
    // How many times a queued file took over; it counts once that file's first
    // frame has left the limiter. The engine thread then calls noteCrossings().
    quint32 crossings() const { return m_crossings.load(std::memory_order_acquire); }
    // Brings info() up to the file heard now.
    void noteCrossings();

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
    // A file the decoder thread reads: the playing one, and one queued behind it.
    struct Item {
        quint32 id = 0;
        std::unique_ptr<AudioDecoder> decoder;
        qint64 startFrame = 0;
    };

    AudioStream(std::unique_ptr<AudioDecoder> decoder, const Options &options);
    void decodeLoop();
    std::shared_ptr<Item> findItem(quint32 id) const;
    std::shared_ptr<Item> itemAfter(quint32 id) const;
    // Up to `frames` decoded frames of the current seek; `atEnd` when the
    // file's end (or a decoding failure) stands at the head of the queue and
    // nothing is queued behind it. The frames one call returns are all of one
    // file: it stops at a file's end (`boundary`), and `crossed` says the
    // queued file took over at the start of this call.
    int take(float *out, int frames, bool &atEnd, bool &crossed, bool &boundary);
    // Whether the decoder is far enough ahead for the current seek to start playing.
    bool isPrimed(quint32 generation);
    // The audio thread heard the first frame of the file that took over.
    void publishCrossing();
    void runChain(const EffectChain &chain, float *samples, int frames);
    void collectRetiredChains();
    int bytesPerFrame() const;

    struct Block {
        quint32 generation = 0;
        quint32 item = 0;
        qint64 start = 0;
        int frames = 0;
        bool end = false;
        bool failed = false; // the end came from a decoding error
        std::vector<float> samples;
    };
    static constexpr int kBlockFrames = 4096;
    static constexpr quint32 kBlocks = 16;

    mutable std::mutex m_itemsMutex; // the engine's thread and the decoder thread
    std::vector<std::shared_ptr<Item>> m_items; // the playing file first, in queue order
    quint32 m_lastId = 1;
    AudioStreamInfo m_info;
    AudioStreamInfo m_nextInfo;      // engine thread only
    quint32 m_noted = 0;             // crossings info() has caught up with
    std::atomic<quint32> m_acceptId{0};      // the queued file the audio thread may go on with
    std::atomic<qint64> m_acceptFrames{0};   // its length
    std::atomic<float> m_acceptGain{1.0f};   // its loudness correction
    std::atomic<quint32> m_playingId{1};     // the file the audio thread takes frames of
    std::atomic<quint32> m_crossings{0};
    std::atomic<qint64> m_totalFrames{0};    // of the file heard now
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
    bool m_pastEnd = false;   // the playing file's end was taken from the queue
    bool m_finished = false;  // the stream ended: nothing queued later may play
    int m_oldHeld = 0;        // frames of the file before a takeover still in the delay
    qint64 m_oldEnd = 0;      // where that file ended
    bool m_crossPending = false;
    bool m_primed = false;    // the current seek has started playing
    qint64 m_crossTotal = 0;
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
