/*
 * Plays one file, and possibly a queued next file, through one output with no gap between them. A
 * decoder thread fills a fixed ring of blocks, each tagged with its seek generation and item id.
 * The output's real-time thread consumes them in render() through take(), runs the effect chain
 * and the limiter, and publishes the played position. Control-thread calls reach the two threads
 * through atomics, the items mutex and counters used for waking. A takeover of the queued file
 * happens on the audio thread; the control thread learns of it through the crossing count and
 * calls noteCrossings() before it queues again.
 */
#include "AudioStream.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>

namespace tavlo {

std::unique_ptr<AudioStream> AudioStream::open(const QString &path, const Options &options, AudioError *error)
{
    AudioError e = AudioError::Ok;
    auto decoder = AudioDecoder::open(path, &e);
    if (!decoder) {
        if (error)
            *error = e;
        return nullptr;
    }
    std::unique_ptr<AudioStream> stream(new AudioStream(std::move(decoder), options));
    // The output is opened after construction, with the stream itself as its source. With
    // kNoOutput, m_output stays null and play() and pause() only change flags.
    if (options.device != kNoOutput) {
        const OutputOptions out{options.depth, options.softwareMixing};
        stream->m_output = AudioDevices::instance().open(options.device, stream->format(), out, *stream, &e);
        if (!stream->m_output) {
            if (error)
                *error = e;
            return nullptr;
        }
    }
    if (error)
        *error = AudioError::Ok;
    return stream;
}

// The first item takes m_lastId as its id. queueNext() uses ++m_lastId, so ids grow in queue
// order, which itemAfter() and the decoder's erase of older items depend on.
AudioStream::AudioStream(std::unique_ptr<AudioDecoder> decoder, const Options &options)
    : m_info(decoder->info()), m_options(options)
{
    auto first = std::make_shared<Item>();
    first->id = m_lastId;
    first->decoder = std::move(decoder);
    m_items.push_back(std::move(first));
    m_totalFrames.store(m_info.totalFrames);
    // All block buffers and the scratch are sized here. The scratch holds one block plus the
    // limiter's latency, which is the most render() asks take() for at once.
    m_blocks.resize(kBlocks);
    for (Block &b : m_blocks)
        b.samples.resize(size_t(kBlockFrames) * size_t(m_info.format.channels));
    m_limiter.prepare(m_info.format.sampleRate, m_info.format.channels);
    m_limiterEmpty = m_limiter.latency();
    m_scratch.resize(size_t(kBlockFrames + m_limiter.latency()) * size_t(m_info.format.channels));
    // Starts with an empty chain, so render() and setEffects() always find a current one.
    m_chains.push_back(std::make_unique<EffectChain>());
    m_chain.store(m_chains.back().get());
    m_decoderThread = std::thread([this] { decodeLoop(); });
}

AudioStream::~AudioStream()
{
    // The output is stopped first, so no render() runs while the decoder is shut down. Bumping the
    // wake counter releases a decoder blocked in wait.
    if (m_output)
        m_output->stop();
    m_output.reset();
    m_quit.store(true);
    m_decoderWake.fetch_add(1);
    m_decoderWake.notify_all();
    if (m_decoderThread.joinable())
        m_decoderThread.join();
}

// Positions are counted in bytes of the output sample format: 4 bytes per stereo Int16 frame and 8
// per stereo Float32 frame.
int AudioStream::bytesPerFrame() const
{
    return m_info.format.channels * (m_options.depth == SampleDepth::Float32 ? 4 : 2);
}

std::shared_ptr<AudioStream::Item> AudioStream::findItem(quint32 id) const
{
    std::lock_guard lock(m_itemsMutex);
    for (const auto &item : m_items)
        if (item->id == id)
            return item;
    return nullptr;
}

std::shared_ptr<AudioStream::Item> AudioStream::itemAfter(quint32 id) const
{
    std::lock_guard lock(m_itemsMutex);
    for (const auto &item : m_items)
        if (item->id > id)
            return item;
    return nullptr;
}

void AudioStream::decodeLoop()
{
    // The decoder stands where it was opened, generation 0: a seek asked for
    // before this thread got going must still be made.
    quint32 generation = 0;
    std::shared_ptr<Item> item = findItem(m_playingId.load());
    bool endQueued = false;
    while (!m_quit.load()) {
        // The wake counter is read before anything is checked, so any change after this point
        // makes the later wait return at once. A seek, a queue or a freed block arriving in
        // between is not missed.
        const quint32 wake = m_decoderWake.load();
        const quint32 wanted = m_seekGeneration.load();
        const quint32 playing = m_playingId.load(std::memory_order_acquire);
        {
            // Files the audio thread has left behind are done with.
            std::lock_guard lock(m_itemsMutex);
            // Ids below the playing one belong to finished files. The shared_ptr keeps alive any
            // item this loop still holds.
            std::erase_if(m_items, [playing](const std::shared_ptr<Item> &i) { return i->id < playing; });
        }
        if (item->id != playing && !findItem(item->id)) {
            // The queued file being read was dropped: back to the end of the playing one.
            if (auto now = findItem(playing))
                item = std::move(now);
            endQueued = true;
        }
        if (wanted != generation) {
            // A seek moves the file the audio thread plays.
            generation = wanted;
            if (auto now = findItem(playing))
                item = std::move(now);
            // A seek applies to the playing file even if decoding had moved on to the queued one.
            // Blocks from here on carry the new generation.
            item->decoder->seek(m_seekTarget.load());
            endQueued = false;
        }
        if (endQueued) {
            // Goes on with the queued file, from its start.
            const quint32 accepted = m_acceptId.load(std::memory_order_acquire);
            // Only the item whose id is still the accepted one is followed. Its decoder is rewound
            // to its startFrame if reading had already moved it, as after a seek back into the
            // playing file.
            auto next = accepted != 0 ? itemAfter(item->id) : nullptr;
            if (next && next->id == accepted) {
                if (next->decoder->position() != next->startFrame)
                    next->decoder->seek(next->startFrame);
                item = std::move(next);
                endQueued = false;
                continue;
            }
            m_decoderWake.wait(wake); // a file was queued, a seek or quit came
            continue;
        }
        const quint32 tail = m_tail.load(std::memory_order_relaxed);
        // The unsigned difference counts the filled blocks across wraparound: head 0xFFFFFFFF and
        // tail 3 give 4.
        if (tail - m_head.load(std::memory_order_acquire) >= kBlocks) {
            m_decoderWake.wait(wake); // the audio thread took a block, or a seek or quit came
            continue;
        }
        Block &b = m_blocks[tail % kBlocks];
        b.generation = generation;
        b.item = item->id;
        // Records the file frame of the block's first sample, from which take() derives positions.
        b.start = item->decoder->position();
        const int n = item->decoder->read(b.samples.data(), kBlockFrames);
        b.frames = std::max(n, 0);
        // A read of 0 or -1 still publishes an empty end block, so the audio thread learns where
        // the file stops. A read of -1 also marks it failed.
        b.end = n <= 0;
        b.failed = n < 0;
        endQueued = b.end;
        // The release store makes the block's contents visible before the new tail.
        m_tail.store(tail + 1, std::memory_order_release);
        m_audioWake.fetch_add(1, std::memory_order_release);
        m_audioWake.notify_all();
    }
}

// Copies frames from the ring and returns how many. atEnd means nothing more will follow. crossed
// means the queued file took over during this call. boundary means the call stopped at a file's
// end after writing frames.
int AudioStream::take(float *out, int frames, bool &atEnd, bool &crossed, bool &boundary)
{
    const int channels = m_info.format.channels;
    int written = 0;
    bool took = false;
    atEnd = false;
    crossed = false;
    boundary = false;
    while (written < frames) {
        const quint32 head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire)) {
            // An empty ring is the end only once the file is past its end and no takeover can
            // come. Otherwise it is starvation, unless the stream has already ended.
            if (m_pastEnd && (m_finished || m_acceptId.load(std::memory_order_acquire) == 0)) {
                atEnd = true; // nothing follows
                break;
            }
            if (!m_ended.load(std::memory_order_relaxed))
                m_starved.store(true, std::memory_order_relaxed);
            break;
        }
        const Block &b = m_blocks[head % kBlocks];
        const quint32 generation = m_seekGeneration.load(std::memory_order_acquire);
        const quint32 playing = m_playingId.load(std::memory_order_relaxed);
        if (b.generation != generation) {
            m_head.store(head + 1, std::memory_order_release); // from before a seek
            m_blockOffset = 0;
            took = true;
            continue;
        }
        if (b.item != playing) {
            quint32 accepted = b.item;
            // Takeover needs the playing file past its end and not broken off, nothing of the old
            // file in this call, and a won compare-exchange, so this and the control thread's
            // dropNext() cannot both succeed.
            if (m_pastEnd && !m_finished && written == 0
                && m_acceptId.compare_exchange_strong(accepted, 0, std::memory_order_acq_rel)) {
                // The queued file takes over with its first frame.
                m_playingId.store(b.item, std::memory_order_release);
                // The new length is held back until publishCrossing(), when the old file's last
                // frames have left the limiter.
                m_crossTotal = m_acceptFrames.load(std::memory_order_relaxed);
                // Its gain applies from its first frame on: this call's frames are all its own.
                m_gain.store(m_acceptGain.load(std::memory_order_relaxed), std::memory_order_relaxed);
                m_pastEnd = false;
                crossed = true;
                continue;
            }
            m_head.store(head + 1, std::memory_order_release); // a queued file dropped since
            m_blockOffset = 0;
            took = true;
            continue;
        }
        if (b.end) {
            m_decodingFailed.store(b.failed, std::memory_order_relaxed);
            // b.start of an end block is the file's final frame count, so the taken position lands
            // on the end.
            m_takenFrames = b.start;
            m_pastEnd = true;
            if (b.failed)
                m_finished = true; // a file that breaks off is not followed
            m_head.store(head + 1, std::memory_order_release);
            m_blockOffset = 0;
            took = true;
            if (written > 0) {
                boundary = true; // what follows is another file's: the next call's
                break;
            }
            continue;
        }
        m_starved.store(false, std::memory_order_relaxed);
        // Limited both by the room left in `out` and by what remains in the block.
        const int n = std::min(frames - written, b.frames - m_blockOffset);
        std::memcpy(out + size_t(written) * size_t(channels), b.samples.data() + size_t(m_blockOffset) * size_t(channels),
                    size_t(n) * size_t(channels) * sizeof(float));
        m_blockOffset += n;
        written += n;
        m_takenFrames = b.start + m_blockOffset;
        if (m_blockOffset == b.frames) {
            m_head.store(head + 1, std::memory_order_release);
            m_blockOffset = 0;
            took = true;
        }
    }
    // The decoder is woken only when a block was freed.
    if (took) {
        m_decoderWake.fetch_add(1, std::memory_order_release);
        m_decoderWake.notify_one();
    }
    return written;
}

bool AudioStream::isPrimed(quint32 generation)
{
    // A device starts by filling its whole buffer in one burst, faster than a
    // decoder that has only just begun: with nothing to give, a gap would open
    // a few frames in. So nothing plays until the queue is full or holds the end.
    quint32 head = m_head.load(std::memory_order_relaxed);
    const quint32 tail = m_tail.load(std::memory_order_acquire);
    while (head != tail && m_blocks[head % kBlocks].generation != generation)
        ++head; // from before a seek
    if (head != m_head.load(std::memory_order_relaxed)) {
        m_head.store(head, std::memory_order_release);
        m_blockOffset = 0;
        m_decoderWake.fetch_add(1, std::memory_order_release);
        m_decoderWake.notify_one();
    }
    // A full ring, or an end block for a short file or a seek near the end, is enough to start.
    if (tail - head >= kBlocks)
        return true;
    for (quint32 i = head; i != tail; ++i)
        if (m_blocks[i % kBlocks].end)
            return true;
    return false;
}

void AudioStream::publishCrossing()
{
    m_crossPending = false;
    // Length and the takeover count switch to the new file only now, in step with what is heard.
    m_totalFrames.store(m_crossTotal, std::memory_order_relaxed);
    m_crossings.fetch_add(1, std::memory_order_release);
}

void AudioStream::runChain(const EffectChain &chain, float *samples, int frames)
{
    const int channels = m_info.format.channels;
    for (const auto &effect : chain.before)
        effect->process(samples, frames);
    if (chain.equalizer)
        chain.equalizer->process(samples, frames);
    // Volume (with the item's gain), then balance: the far channel falls
    // linearly to nothing.
    const float volume = m_volume.load(std::memory_order_relaxed) * m_gain.load(std::memory_order_relaxed);
    const float pan = m_pan.load(std::memory_order_relaxed);
    // With pan -0.5, left keeps the full volume and right gets half of it.
    if (volume != 1.0f || pan != 0.0f) {
        const float left = volume * std::min(1.0f, 1.0f - pan);
        const float right = volume * std::min(1.0f, 1.0f + pan);
        for (int i = 0; i < frames; ++i) {
            samples[size_t(i) * size_t(channels)] *= left;
            if (channels > 1)
                samples[size_t(i) * size_t(channels) + 1] *= right;
        }
    }
    for (const auto &effect : chain.after)
        effect->process(samples, frames);
}

int AudioStream::render(float *out, int frames)
{
    // Hazard: announce the chain in use, then make sure it is still current.
    EffectChain *chain = m_chain.load();
    for (;;) {
        m_chainInUse.store(chain);
        EffectChain *again = m_chain.load();
        if (again == chain)
            break;
        chain = again;
    }

    const quint32 generation = m_seekGeneration.load(std::memory_order_acquire);
    if (generation != m_renderGeneration) {
        // What the limiter delays belongs to the place left behind.
        m_renderGeneration = generation;
        // A seek changes the generation, which resets the limiter and the end and priming state. A
        // crossing still pending is published so position and length describe the new file.
        m_limiter.reset();
        m_limiterEmpty = m_limiter.latency();
        m_limiterHeld = 0;
        m_pastEnd = m_finished = false;
        m_oldHeld = 0;
        m_primed = false;
        if (m_crossPending)
            publishCrossing();
    }
    // Until primed, render() returns 0 and the output plays silence.
    if (!m_primed && !(m_primed = isPrimed(generation))) {
        m_chainInUse.store(nullptr);
        return 0;
    }

    const int channels = m_info.format.channels;
    const int capacity = int(m_scratch.size()) / channels;
    int written = 0;
    bool atEnd = false;
    while (written < frames) {
        // Enough to bring `room` frames of the file out of the limiter's delay.
        const int room = frames - written;
        // With a latency of 64 and room for 256, want is 320. A first full call drops the 64
        // frames of initial silence, plays 256, and leaves 64 held in the limiter.
        const int want = std::min(room + m_limiterEmpty, capacity);
        float *chunk = m_scratch.data();
        const qint64 takenBefore = m_takenFrames;
        bool crossed = false;
        bool boundary = false;
        const int got = take(chunk, want, atEnd, crossed, boundary);
        if (crossed) {
            // What the limiter still delays is the last of the file before.
            m_oldHeld = m_limiterHeld;
            m_oldEnd = takenBefore;
            m_crossPending = true;
            if (m_oldHeld == 0)
                publishCrossing();
        }
        if (got > 0)
            runChain(*chain, chunk, got);
        int fed = got;
        if (atEnd && got < want) {
            // Nothing follows: silence pushes out what the limiter still holds.
            const int pad = std::min(want - got, m_limiterEmpty + m_limiterHeld);
            std::fill(chunk + size_t(got) * size_t(channels), chunk + size_t(got + pad) * size_t(channels), 0.0f);
            fed += pad;
        }
        if (fed == 0)
            break;
        m_limiter.process(chunk, fed);
        const int dropped = std::min(fed, m_limiterEmpty);
        // Output never exceeds the held frames plus the new ones, so padding beyond what the
        // limiter held is not played.
        const int played = std::min(fed - dropped, m_limiterHeld + got);
        std::memcpy(out + size_t(written) * size_t(channels), chunk + size_t(dropped) * size_t(channels),
                    size_t(played) * size_t(channels) * sizeof(float));
        written += played;
        m_limiterEmpty -= dropped;
        m_limiterHeld += got - played;
        if (m_oldHeld > 0) {
            m_oldHeld -= std::min(played, m_oldHeld);
            if (m_oldHeld == 0)
                publishCrossing();
        }
        // While the old file drains, the position counts back from its end. After that it is the
        // taken frames minus those still delayed.
        m_playedFrames.store(m_oldHeld > 0 ? m_oldEnd - m_oldHeld : m_takenFrames - m_limiterHeld,
                             std::memory_order_relaxed);
        m_playedGeneration.store(generation, std::memory_order_release);
        // A short take without a file boundary means starvation or the end. At a boundary, the
        // loop goes on so the next file starts in this same callback.
        if (got < want && !boundary)
            break; // starved, or at the end
    }
    // The stream ends only when the limiter holds no file audio. m_ended then makes activity()
    // report Stopped and stops pull() from waiting.
    if (atEnd && m_limiterHeld == 0) {
        m_limiterEmpty = m_limiter.latency(); // only silence is left in its delay
        m_finished = true;
        m_ended.store(true);
    }
    m_chainInUse.store(nullptr);
    return written;
}

// Blocking variant: renders, then waits on the audio wake counter for new blocks until `frames`
// are filled or the stream has ended. The counter is read before each render, so a block published
// meanwhile is not missed.
int AudioStream::pull(float *out, int frames)
{
    const int channels = m_info.format.channels;
    int done = 0;
    while (done < frames) {
        const quint32 wake = m_audioWake.load(std::memory_order_acquire);
        done += render(out + size_t(done) * size_t(channels), frames - done);
        if (done >= frames || m_ended.load())
            break;
        m_audioWake.wait(wake);
    }
    return done;
}

bool AudioStream::play(AudioError *error)
{
    // A stopped stream cannot play again; it is refused with Ended.
    if (m_stopped) {
        if (error)
            *error = AudioError::Ended;
        return false;
    }
    if (m_output && !m_output->start(error))
        return false;
    if (m_output && m_paused)
        m_output->setPaused(false);
    m_started = true;
    m_paused = false;
    return true;
}

void AudioStream::pause()
{
    if (!m_started || m_paused)
        return;
    if (m_output)
        m_output->setPaused(true);
    m_paused = true;
}

void AudioStream::stop()
{
    if (m_output)
        m_output->stop();
    m_stopped = true;
}

AudioStream::Activity AudioStream::activity() const
{
    // An ended stream counts as Stopped. While it plays, running out of blocks shows as Stalled.
    if (!m_started || m_stopped || m_ended.load())
        return Activity::Stopped;
    if (m_paused)
        return Activity::Paused;
    return m_starved.load() ? Activity::Stalled : Activity::Playing;
}

AudioStream::Failure AudioStream::failure() const
{
    // A decoding failure is reported only after the stream has ended, so the audio decoded before
    // it plays out first.
    if (m_ended.load() && m_decodingFailed.load(std::memory_order_relaxed))
        return Failure::Decoding;
    // A paused or stopped output is idle on purpose.
    if (m_output && m_started && !m_paused && !m_stopped && m_output->hasFailed())
        return Failure::Output;
    return Failure::None;
}

qint64 AudioStream::length() const
{
    return m_totalFrames.load(std::memory_order_relaxed) * bytesPerFrame();
}

qint64 AudioStream::position() const
{
    const quint32 generation = m_playedGeneration.load(std::memory_order_acquire);
    // Until the audio thread renders after a seek, position() reports the seek target, so the seek
    // shows at once.
    if (generation != m_seekGeneration.load(std::memory_order_acquire))
        return m_seekTarget.load() * bytesPerFrame();
    return m_playedFrames.load(std::memory_order_relaxed) * bytesPerFrame();
}

bool AudioStream::setPosition(qint64 bytes)
{
    // For example, 176400 bytes at stereo Int16 is frame 44100. A frame equal to the known total
    // is accepted as the end.
    const qint64 frame = bytes / bytesPerFrame();
    const qint64 total = m_totalFrames.load(std::memory_order_relaxed);
    if (frame < 0 || (total > 0 && frame > total))
        return false;
    m_seekTarget.store(frame);
    // Clearing the end lets activity() leave Stopped. The target is stored before the generation
    // is bumped, so the decoder reads it on seeing the new generation.
    m_ended.store(false);
    m_decodingFailed.store(false, std::memory_order_relaxed);
    m_seekGeneration.fetch_add(1, std::memory_order_acq_rel);
    m_decoderWake.fetch_add(1);
    m_decoderWake.notify_all();
    return true;
}

double AudioStream::bytesToSeconds(qint64 bytes) const
{
    return double(bytes) / bytesPerFrame() / m_info.format.sampleRate;
}

qint64 AudioStream::secondsToBytes(double seconds) const
{
    // 1.5 s at 44100 Hz is 66150 frames, which is 264600 bytes at 4 bytes per frame.
    return qint64(std::llround(seconds * m_info.format.sampleRate)) * bytesPerFrame();
}

qint64 AudioStream::bytesToMs(qint64 bytes) const
{
    // Integer division truncates: 66150 frames gives 1500 ms, and 66149 frames gives 1499 ms.
    return bytes / bytesPerFrame() * 1000 / m_info.format.sampleRate;
}

bool AudioStream::queueNext(const QString &path, qint64 startFrame, float gain, AudioError *error)
{
    // A takeover not yet noted means the file queued before is playing: what
    // follows it is asked for once it is announced.
    if (!dropNext() || m_crossings.load(std::memory_order_acquire) != m_noted || m_stopped || m_ended.load()) {
        if (error)
            *error = AudioError::Ended;
        return false;
    }
    AudioError e = AudioError::Ok;
    auto decoder = AudioDecoder::open(path, &e);
    if (!decoder) {
        if (error)
            *error = e;
        return false;
    }
    // The same output continues into this file, so its sample rate must match; decoders always
    // deliver stereo.
    if (!(decoder->info().format == m_info.format)) {
        if (error)
            *error = AudioError::Format;
        return false;
    }
    // Seeking happens here on the control thread, so the decoder thread only rewinds when it has
    // read past the start.
    if (startFrame > 0 && !decoder->seek(startFrame)) {
        if (error)
            *error = AudioError::FileFormat;
        return false;
    }
    auto item = std::make_shared<Item>();
    item->decoder = std::move(decoder);
    item->startFrame = startFrame;
    m_nextInfo = item->decoder->info();
    {
        std::lock_guard lock(m_itemsMutex);
        // The id is assigned and the item stored under the mutex before m_acceptId publishes it,
        // so the decoder can find it.
        item->id = ++m_lastId;
        m_items.push_back(item);
    }
    m_acceptFrames.store(m_nextInfo.totalFrames, std::memory_order_relaxed);
    // Non-finite gain becomes 1; otherwise it is clamped to 0..kMaxGain.
    m_acceptGain.store(std::isfinite(gain) ? std::clamp(gain, 0.0f, kMaxGain) : 1.0f, std::memory_order_relaxed);
    m_acceptId.store(item->id, std::memory_order_release);
    m_decoderWake.fetch_add(1);
    m_decoderWake.notify_all();
    if (error)
        *error = AudioError::Ok;
    return true;
}

bool AudioStream::dropNext()
{
    quint32 id = m_acceptId.load(std::memory_order_acquire);
    if (id == 0)
        return true;
    // Losing the compare-exchange means the audio thread accepted this file, so the file stays.
    if (!m_acceptId.compare_exchange_strong(id, 0, std::memory_order_acq_rel))
        return false; // the audio thread took it over just now
    std::lock_guard lock(m_itemsMutex);
    std::erase_if(m_items, [id](const std::shared_ptr<Item> &i) { return i->id == id; });
    return true;
}

void AudioStream::noteCrossings()
{
    const quint32 crossings = m_crossings.load(std::memory_order_acquire);
    if (crossings != m_noted) {
        m_noted = crossings;
        // Replaced once per takeover, so info() and the byte conversions follow the file now
        // playing.
        m_info = m_nextInfo;
    }
}

void AudioStream::setVolume(float volume)
{
    m_volume.store(std::clamp(volume, 0.0f, 1.0f));
}

void AudioStream::setPan(float pan)
{
    m_pan.store(std::clamp(pan, -1.0f, 1.0f));
}

void AudioStream::setGain(float gain)
{
    m_gain.store(std::isfinite(gain) ? std::clamp(gain, 0.0f, kMaxGain) : 1.0f);
}

void AudioStream::setEffects(EffectChain chain)
{
    auto prepared = std::make_unique<EffectChain>(std::move(chain));
    // An effect leaving and coming back must not be prepared while an older
    // chain that holds it is still being run: let that block finish first.
    for (int i = 0; i < 200; ++i) {
        const EffectChain *inUse = m_chainInUse.load();
        if (!inUse || inUse == m_chain.load())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Effects the audio thread already runs keep their state; only new ones are prepared.
    const EffectChain &running = *m_chain.load();
    // Effects are matched by shared_ptr identity, so an instance kept from the running chain keeps
    // its state.
    auto isRunning = [&running](const std::shared_ptr<AudioEffect> &e) {
        return e == running.equalizer || std::find(running.before.begin(), running.before.end(), e) != running.before.end()
               || std::find(running.after.begin(), running.after.end(), e) != running.after.end();
    };
    auto prepare = [&](const std::shared_ptr<AudioEffect> &e) {
        if (e && !isRunning(e))
            e->prepare(format());
    };
    std::for_each(prepared->before.begin(), prepared->before.end(), prepare);
    prepare(prepared->equalizer);
    std::for_each(prepared->after.begin(), prepared->after.end(), prepare);
    // The new chain is published before old ones are freed, and a chain still announced as in use
    // is kept until a later call.
    m_chain.store(prepared.get());
    m_chains.push_back(std::move(prepared));
    collectRetiredChains();
}

const EffectChain &AudioStream::effects() const
{
    return *m_chain.load();
}

void AudioStream::collectRetiredChains()
{
    const EffectChain *current = m_chain.load();
    const EffectChain *inUse = m_chainInUse.load();
    std::erase_if(m_chains, [&](const std::unique_ptr<EffectChain> &c) {
        return c.get() != current && c.get() != inUse;
    });
}

} // namespace tavlo
