#pragma once

#include "AudioStream.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tavlo {

class EqualizerSettings;
class Options;
class Playercore;
class PlaylistSet;

// Where the video engine draws: a native window and its size.
struct VideoTarget {
    quintptr window = 0;
    int width = 0;
    int height = 0;
};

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

    // The equalizer window's settings, which the video engine applies itself.
    void setEqualizer(const EqualizerSettings *equalizer);
    // Where videos are drawn, asked at each open.
    void setVideoTarget(std::function<VideoTarget()> target) { m_videoTarget = std::move(target); }
    // Sinks used instead of the chosen ones (headless runs and tests).
    void setVideoSinkOverride(const QString &video, const QString &audio)
    {
        m_videoSink = video;
        m_audioSink = audio;
    }

    // Builds the effect chain of each new stream.
    void setEffectChainBuilder(std::function<EffectChain()> builder) { m_chainBuilder = std::move(builder); }
    // Rebuilds the playing stream's chain (an effect was switched on or off).
    void refreshEffects();

    bool playFile(const QString &path, const CueEntry *cue = nullptr);
    void stop();
    void pause();

    bool isActive() const { return m_stream != nullptr || m_video != nullptr; }
    bool isPaused() const { return m_paused; }
    AudioStream *audioStream() const { return m_stream.get(); }
    Playercore *videoEngine() const { return m_video.get(); }
    QString playingFile() const { return m_playingFile; }
    // Whole seconds for the audio engine, 100-ns units for the video engine.
    qint64 trackLength() const { return m_trackLength; }
    bool isCueTrack() const { return m_cue; }
    qint64 cueStart() const { return m_cueStart; }

    // The volume level L of 0..S x 100 for a sensitivity S of 1..10: the
    // audio engine plays at L / (S x 100); the video engine gets
    // (L - S x 100) x (50 div S) hundredths of a decibel, silence at L = 0.
    void setVolume(int level, int sensitivity);
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    static float audioVolume(int level, int sensitivity);
    static int videoVolume(int level, int sensitivity);

    // Where the playing item is, in its engine's units (seconds for the audio
    // engine, 100-ns units for the video engine) and relative to a cue
    // track's start. Zero length when nothing plays.
    struct Span {
        double position = 0;
        double length = 0;
        double unitsPerSecond = 1;
    };
    Span span() const;
    // Moves to `position` of the item in the units of span().
    void seekInItem(double position);
    // Pauses or resumes; nothing when it already is so.
    void setPaused(bool paused);
    // Balance -10000 (left) .. 10000 (right).
    void setBalance(int balance);

signals:
    // A message box for the user: the text, its caption, and whether it is an error.
    void message(const QString &text, const QString &caption);
    void started();
    void stopped();
    void pausedChanged(bool paused);
    // The video engine could not render the file (the error window's case).
    void renderFailed(const QString &path);
    void devicesChanged();

private:
    void releaseStream();
    void applyVolume();
    bool openVideo(const QString &path, qint64 cueLength);
    void applyVideoEqualizer();

    Options &m_options;
    PlaylistSet &m_playlists;
    bool m_enabled = false;
    QStringList m_devices;
    int m_deviceIndex = 0;
    int m_fallbackDevice = 0;
    std::function<EffectChain()> m_chainBuilder;

    std::unique_ptr<AudioStream> m_stream;
    std::unique_ptr<Playercore> m_video;
    const EqualizerSettings *m_equalizer = nullptr;
    std::function<VideoTarget()> m_videoTarget;
    QString m_videoSink;
    QString m_audioSink;
    bool m_paused = false;
    QString m_playingFile;
    qint64 m_trackLength = 0;
    bool m_cue = false;
    qint64 m_cueStart = 0;
    int m_level = 100;
    int m_sensitivity = 1;
    bool m_muted = false;
    int m_balance = 0;
};

} // namespace tavlo
