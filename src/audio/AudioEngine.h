#pragma once

#include "AudioStream.h"
#include "playback/PlaybackEngine.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

// Our audio engine behind the playback interface: one AudioStream per item.
// The stream's end and its failures happen on the decoder and output threads;
// a timer on the engine's own thread looks for them and sends the signals.
class AudioEngine final : public PlaybackEngine {
    Q_OBJECT
public:
    // `effects` builds the effect chain of each stream; may be empty.
    explicit AudioEngine(const AudioStream::Options &options, std::function<EffectChain()> effects = {},
                         QObject *parent = nullptr);
    ~AudioEngine() override;

    EngineKind kind() const override { return EngineKind::Audio; }
    bool open(const OpenRequest &request) override;
    bool play() override;
    void pause() override;
    void stop() override;
    State state() const override;
    qint64 position() const override;
    qint64 length() const override;
    bool seek(qint64 ms) override;
    bool setNext(const OpenRequest &request) override;
    void clearNext() override;
    void setVolume(double amplitude) override;
    double volume() const override;
    void setBalance(int balance) override;
    void setGain(double gain) override;

    // Why the last open failed; Ok after a good one.
    AudioError openError() const { return m_openError; }
    // Builds the chain again for the playing stream (an effect came or went).
    void refreshEffects();
    // The playing stream; null before a good open.
    const AudioStream *stream() const { return m_stream.get(); }

    static QString failureText(AudioStream::Failure failure);

private:
    void watch();

    AudioStream::Options m_options;
    std::function<EffectChain()> m_effects;
    std::unique_ptr<AudioStream> m_stream;
    AudioError m_openError = AudioError::Ok;
    QTimer m_watch;
    bool m_reported = false; // the end or failure of this run was sent
    quint32 m_crossings = 0; // takeovers reported
    // The next item continues the playing file from here on (a cue sheet's
    // next track): no second stream, the item changes where playing reaches it.
    std::optional<qint64> m_markMs;
    QString m_path;     // of the file playing
    QString m_nextPath; // of the file queued behind it
    double m_volume = 1.0;
    int m_balance = 0;
};

} // namespace tavlo
