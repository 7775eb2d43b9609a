#pragma once

#include "AudioStream.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavlo {

class Options;
class PlaylistSet;

// Which engine plays a file: the audio engine takes its own extensions while
// it is enabled; everything else goes to the video engine.
enum class EngineKind { Audio, Video };
EngineKind engineFor(const QString &path, bool audioEngineEnabled);

// The one playing item of the program and the transport operations on it.
class Player : public QObject {
    Q_OBJECT
public:
    // The playlist entry a CUE track comes from: its track number and duration fields.
    struct CueEntry {
        QString trackField;
        QString durationField;
    };

    Player(Options &options, PlaylistSet &playlists, QObject *parent = nullptr);
    ~Player() override;

    // The audio engine ("Enable"): lists the devices and checks that each can
    // be opened. Failing devices are reported and leave the engine off.
    bool setAudioEngineEnabled(bool on);
    bool isAudioEngineEnabled() const { return m_enabled; }
    QStringList devices() const { return m_devices; }
    int deviceIndex() const { return m_deviceIndex; }
    // A new device takes effect at once for a playing stream (which stops),
    // else at the next stream.
    void selectDevice(int index);
    // The device number new streams use: the selected device, or 0 ("No sound")
    // when the machine has none.
    int outputDevice() const;
    // Where new streams go when there is no device to choose: tests and
    // benchmarks use AudioStream::kNoOutput.
    void setFallbackDevice(int device) { m_fallbackDevice = device; }

    // Builds the effect chain of each new stream.
    void setEffectChainBuilder(std::function<EffectChain()> builder) { m_chainBuilder = std::move(builder); }
    // Rebuilds the playing stream's chain (an effect was switched on or off).
    void refreshEffects();

    bool playFile(const QString &path, const CueEntry *cue = nullptr);
    void stop();
    void pause();

    bool isActive() const { return m_stream != nullptr; }
    bool isPaused() const { return m_paused; }
    AudioStream *audioStream() const { return m_stream.get(); }
    QString playingFile() const { return m_playingFile; }
    // Whole seconds for the audio engine.
    qint64 trackLength() const { return m_trackLength; }
    bool isCueTrack() const { return m_cue; }
    qint64 cueStart() const { return m_cueStart; }

    // Volume 0..100 and mute, as the volume controls set them.
    void setVolume(int percent);
    void setMuted(bool muted);
    // Balance -10000 (left) .. 10000 (right).
    void setBalance(int balance);

signals:
    // A message box for the user: the text, its caption, and whether it is an error.
    void message(const QString &text, const QString &caption);
    void started();
    void stopped();
    void pausedChanged(bool paused);
    void devicesChanged();

private:
    void releaseStream();
    void applyVolume();

    Options &m_options;
    PlaylistSet &m_playlists;
    bool m_enabled = false;
    QStringList m_devices;
    int m_deviceIndex = 0;
    int m_fallbackDevice = 0;
    std::function<EffectChain()> m_chainBuilder;

    std::unique_ptr<AudioStream> m_stream;
    bool m_paused = false;
    QString m_playingFile;
    qint64 m_trackLength = 0;
    bool m_cue = false;
    qint64 m_cueStart = 0;
    int m_volume = 100;
    bool m_muted = false;
    int m_balance = 0;
};

} // namespace tavlo
