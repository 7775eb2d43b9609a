/*
 * Drives one AudioStream per played item behind the PlaybackEngine interface, converting the
 * player's milliseconds into the stream's byte positions and frames. open() replaces any previous
 * stream, then applies the start position, effects, gain, volume and balance, and only then starts
 * output and the watch timer. setNext() either queues a second file on the same stream, or, for a
 * later start in the same file, only records a mark. The timer's watch() polls the stream's
 * takeover count, the mark, the failure state and the activity, and turns the first that applies
 * into one signal.
 */
#include "AudioEngine.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {
// How soon an end or a failure on the audio threads is seen; well inside the
// playback clock's 100 ms tick.
constexpr int kWatchMs = 20;
// With an item queued behind the playing one, its takeover is told sooner:
// what the player does at an item's end runs close to the boundary.
constexpr int kWatchQueuedMs = 5;
} // namespace

AudioEngine::AudioEngine(const AudioStream::Options &options, std::function<EffectChain()> effects, QObject *parent)
    : PlaybackEngine(parent), m_options(options), m_effects(std::move(effects))
{
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &AudioEngine::watch);
}

AudioEngine::~AudioEngine()
{
    if (m_stream)
        m_stream->stop();
}

bool AudioEngine::open(const OpenRequest &request)
{
    // The old stream is stopped and destroyed before the new one is opened, so its output and
    // decoder thread are gone first.
    stop();
    m_stream.reset();
    // Per-run state starts afresh: the new run may report its own end, and the takeover count of a
    // new stream starts from zero.
    m_reported = false;
    m_crossings = 0;
    m_markMs.reset();
    m_path = request.path;
    m_watch.setInterval(kWatchMs);
    m_openError = AudioError::Ok;
    auto stream = AudioStream::open(request.path, m_options, &m_openError);
    if (!stream)
        return false;
    // The position is set before play() so the first blocks decoded already come from there. For
    // example, startMs 2500 at 44100 Hz with stereo Int16 output gives frame 110250, which is byte
    // 441000.
    if (request.startMs > 0)
        stream->setPosition(stream->secondsToBytes(double(request.startMs) / 1000.0));
    if (m_effects)
        stream->setEffects(m_effects());
    stream->setGain(float(request.gain));
    m_stream = std::move(stream);
    // These run after m_stream is assigned so the clamped values reach the new stream as well as
    // being kept for volume().
    setVolume(request.volume);
    setBalance(request.balance);
    // A stream that cannot start is dropped, so state() reports Stopped and openError() holds the
    // reason.
    if (!m_stream->play(&m_openError)) {
        m_stream.reset();
        return false;
    }
    m_watch.start();
    return true;
}

bool AudioEngine::play()
{
    return m_stream && m_stream->play();
}

void AudioEngine::pause()
{
    if (m_stream)
        m_stream->pause();
}

void AudioEngine::stop()
{
    m_watch.stop();
    if (m_stream)
        m_stream->stop();
}

PlaybackEngine::State AudioEngine::state() const
{
    if (!m_stream)
        return State::Stopped;
    switch (m_stream->activity()) {
    case AudioStream::Activity::Playing:
    case AudioStream::Activity::Stalled:
        return State::Playing;
    case AudioStream::Activity::Paused:
        return State::Paused;
    case AudioStream::Activity::Stopped:
        break;
    }
    return State::Stopped;
}

qint64 AudioEngine::position() const
{
    return m_stream ? m_stream->bytesToMs(m_stream->position()) : 0;
}

qint64 AudioEngine::length() const
{
    return m_stream ? m_stream->bytesToMs(m_stream->length()) : 0;
}

bool AudioEngine::seek(qint64 ms)
{
    // Negative times seek to 0. setPosition refuses frames past a known length, and that refusal
    // is returned as false.
    if (!m_stream || !m_stream->setPosition(m_stream->secondsToBytes(double(std::max<qint64>(0, ms)) / 1000.0)))
        return false;
    // Clearing the flag lets watch() report an end or failure again after seeking back from the
    // end.
    m_reported = false; // it may end again
    return true;
}

bool AudioEngine::setNext(const OpenRequest &request)
{
    clearNext();
    if (!m_stream || m_reported)
        return false;
    // The same file at a later start is a cue-sheet track: no decoder is opened, and watch() emits
    // advanced() once playback reaches the mark.
    if (request.path == m_path && request.startMs > position()) {
        m_markMs = request.startMs;
        m_watch.setInterval(kWatchQueuedMs);
        return true;
    }
    // Milliseconds become frames of the playing stream's rate, e.g. startMs 90000 at 44100 Hz
    // gives frame 3969000.
    const qint64 startFrame =
        std::llround(double(std::max<qint64>(0, request.startMs)) / 1000.0 * m_stream->format().sampleRate);
    AudioError error = AudioError::Ok;
    if (!m_stream->queueNext(request.path, startFrame, float(request.gain), &error))
        return false;
    m_nextPath = request.path;
    m_watch.setInterval(kWatchQueuedMs);
    return true;
}

void AudioEngine::clearNext()
{
    m_markMs.reset();
    // dropNext() is also true when nothing was queued. It is false when the audio thread has
    // already taken the file over, and then the fast interval stays so that watch() sees the
    // takeover soon.
    if (m_stream && m_stream->dropNext())
        m_watch.setInterval(kWatchMs);
}

void AudioEngine::setVolume(double amplitude)
{
    m_volume = std::clamp(amplitude, 0.0, 1.0);
    if (m_stream)
        m_stream->setVolume(float(m_volume));
}

double AudioEngine::volume() const
{
    return m_stream ? double(m_stream->volume()) : m_volume;
}

void AudioEngine::setBalance(int balance)
{
    // The range -10000..10000 maps to a pan of -1..1. For example, 5000 gives 0.5, which halves
    // the left channel and leaves the right one as it is.
    m_balance = std::clamp(balance, -10000, 10000);
    if (m_stream)
        m_stream->setPan(float(m_balance) / 10000.0f);
}

void AudioEngine::setGain(double gain)
{
    if (m_stream)
        m_stream->setGain(float(gain));
}

void AudioEngine::refreshEffects()
{
    if (m_stream && m_effects)
        m_stream->setEffects(m_effects());
}

QString AudioEngine::failureText(AudioStream::Failure failure)
{
    switch (failure) {
    case AudioStream::Failure::Decoding:
        return QStringLiteral("The audio could not be decoded any further.");
    case AudioStream::Failure::Output:
        return QStringLiteral("The audio device stopped playing.");
    case AudioStream::Failure::None:
        break;
    }
    return {};
}

// Checks run in a fixed order: a takeover first, so a file that hands over is not reported as
// ended; then the mark; then a failure before Stopped, because a decoding failure also ends the
// stream.
void AudioEngine::watch()
{
    if (!m_stream || m_reported)
        return;
    if (const quint32 crossings = m_stream->crossings(); crossings != m_crossings) {
        m_crossings = crossings;
        // Noting the takeover makes the stream adopt the new file's info and lets queueNext()
        // accept another file.
        m_stream->noteCrossings();
        // m_path follows the file now playing, so a later setNext() for that file can use a mark.
        m_path = m_nextPath;
        if (!m_stream->hasNext())
            m_watch.setInterval(kWatchMs);
        emit advanced();
        return;
    }
    if (m_markMs && position() >= *m_markMs) {
        m_markMs.reset();
        m_watch.setInterval(kWatchMs);
        emit advanced();
        return;
    }
    if (const AudioStream::Failure failure = m_stream->failure(); failure != AudioStream::Failure::None) {
        m_reported = true;
        emit failed(failureText(failure));
        return;
    }
    if (m_stream->activity() == AudioStream::Activity::Stopped) {
        m_reported = true;
        emit ended();
    }
}

} // namespace tavlo
