#pragma once

#include "PlaybackEngine.h"
#include "audio/AudioStream.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class AudioEngine;
class EqualizerSettings;
class Options;
class DiscNavigation;
class Playercore;

// Where the video engine draws: a native window and its size.
struct VideoTarget {
    quintptr window = 0;
    int width = 0;
    int height = 0;
};

// Which engine plays a file: the audio engine takes its own extensions while
// it is enabled; everything else goes to the video engine.
EngineKind engineFor(const QString &path, bool audioEngineEnabled);

// The one playing item of the program and the transport operations on it.
// It picks the engine for each item, and it is the one place that knows how
// the engines differ: the clock, seeking and the volume ask it, never an engine.
class Player : public QObject {
    Q_OBJECT
public:
    // The playlist entry a CUE track comes from: its track number and duration fields.
    struct CueEntry {
        QString trackField;
        QString durationField;
    };

    explicit Player(Options &options, QObject *parent = nullptr);
    ~Player() override;

    // The audio engine ("Enable"): lists the devices and checks that each can
    // be opened. Failing devices are reported and leave the engine off.
    // Switching it on stops an item playing on the video engine.
    bool setAudioEngineEnabled(bool on);
    bool isAudioEngineEnabled() const { return m_enabled; }
    QStringList devices() const { return m_devices; }
    int deviceIndex() const { return m_deviceIndex; }
    // A new device takes effect at once for a playing stream (which stops),
    // else at the next stream.
    void selectDevice(int index);
    // The device number new streams use: the override when there is one, else
    // the selected device, or 0 ("No sound") when the machine has none.
    int outputDevice() const;
    // Where new streams go whatever devices the machine lists, so that a run
    // without a listener (tests, benchmarks) does not depend on the machine:
    // AudioStream::kNoOutput, or 0 for "No sound" in real time.
    void setOutputOverride(std::optional<int> device) { m_outputOverride = device; }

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

    // The loudness correction of each item as it opens (an amplitude, 1.0
    // none), asked with the file that plays: a cue sheet's audio file.
    void setGainFor(std::function<double(const QString &path)> gainFor) { m_gainFor = std::move(gainFor); }

    // Builds the effect chain of each new stream.
    void setEffectChainBuilder(std::function<EffectChain()> builder) { m_chainBuilder = std::move(builder); }
    // Rebuilds the playing stream's chain (an effect was switched on or off).
    void refreshEffects();
    // The loudness settings changed: the playing item takes its gain again at
    // once, and the item joined ahead is chosen again with its own.
    void refreshGain();

    bool playFile(const QString &path, const CueEntry *cue = nullptr);
    // Gapless play: the item that would play once the playing one ends, as
    // playFile would be asked for it. The engine opens it ahead when it can,
    // and at the boundary reports the end at once (reachedEnd); the playFile
    // for that item then takes over the engine as it plays. The same item
    // again changes nothing; another replaces it.
    void setNext(const QString &path, const CueEntry *cue = nullptr);
    // Nothing known follows (Stop after current, a draw, …): the item ends as usual.
    void clearNext();
    // Whether the engine has taken the next item: the playing one ends where
    // the engine says, not by its listed length.
    bool joinsNext() const { return m_next && m_next->joined; }
    // An item may take a while to open, and the user does not wait: a play
    // or stop request made meanwhile takes over, and the open gives way.
    // Whether the last playFile to return false gave way so.
    bool wasOvertaken() const { return m_overtaken; }
    // Counts play and stop requests, so that a caller can tell whether its
    // own call asked the player for anything.
    quint64 requests() const { return m_requests; }
    // Ends the item and reports stopped; the playlists are not touched.
    void stop();
    // The Stop command: stop(), and with "Resume playback from last position
    // after stop" on, the item's place is kept. Playing the same item again
    // starts there; playing any other forgets it.
    void stopKeepingPlace();
    // That setting, for the run only; switching it off forgets a kept place.
    void setResumeAfterStop(bool on);
    bool resumesAfterStop() const { return m_resumeAfterStop; }
    void pause();
    // Pauses or resumes; nothing when it already is so.
    void setPaused(bool paused);

    bool isActive() const { return m_engine != nullptr; }
    bool isPaused() const { return m_paused; }
    // What the engine does now; Stopped when nothing plays.
    PlaybackEngine::State state() const;
    // The video engine while it plays the item, for what only video does
    // (pictures, frame grabs, audio tracks, filters, image adjustment); null
    // while the audio engine plays or nothing does.
    Playercore *video() const;
    // The DVD navigator while a disc plays; null otherwise. Next and Previous
    // move by chapter then, and the disc's end stops it.
    DiscNavigation *disc() const;
    QString playingFile() const { return m_playingFile; }
    // How full the playing stream's buffer is; 100 when nothing fills.
    int bufferPercent() const { return m_bufferPercent; }

    // Milliseconds. The position counts from a cue track's start; the audio
    // engine counts an item's length in whole seconds. Zero length when
    // nothing plays or the item does not say.
    qint64 position() const;
    qint64 length() const;
    // Moves to `ms` of the item (from a cue track's start).
    void seek(qint64 ms);
    bool isCueTrack() const { return m_cue; }
    // Where a cue track starts in its file.
    qint64 cueStart() const { return m_cueStart; }
    // Where the engine stands in the file itself.
    qint64 filePosition() const;

    // Whether a seek moves the item now: a paused audio stream holds its place.
    bool takesSeeks() const;
    // Whether a backward step nearer the start than the step always lands on
    // the start (the video engine), or may leave the item where it is.
    bool rewindsToStart() const;
    // True once for each time the item played to its end (a seek starts over).
    bool takeEnded();

    // Speed of videos, 1.0 normal; false without a video or when it was refused.
    bool setSpeed(double rate);
    double speed() const;

    // The volume level L of 0..S x 100 for a sensitivity S of 1..10: the
    // audio engine plays at L / (S x 100); the video engine gets
    // (L - S x 100) x (50 div S) hundredths of a decibel, silence at L = 0.
    void setVolume(int level, int sensitivity);
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }
    static float audioVolume(int level, int sensitivity);
    static int videoVolume(int level, int sensitivity);
    // The amplitude the playing engine has taken; 0 when nothing plays.
    double appliedVolume() const;
    // Balance -10000 (left) .. 10000 (right).
    void setBalance(int balance);

signals:
    // A message box for the user: the text, its caption, and whether it is an error.
    void message(const QString &text, const QString &caption);
    void started();
    // The Stop command reached a playing item, which still plays.
    void stopRequested();
    void stopped();
    void pausedChanged(bool paused);
    // The item moved to `ms` (from a cue track's start) other than by playing on.
    void seeked(qint64 ms);
    // The video engine could not render the file (the error window's case).
    void renderFailed(const QString &path);
    // The item broke off after it started. Sent while it is still the
    // playing item; the player stops it next unless a receiver already did.
    void failed(const QString &reason);
    // A stream's buffer is filling (0..99) or full (100); an item that goes
    // while it fills says 100 as it goes.
    void buffering(int percent);
    void devicesChanged();
    // The item played to its end, or the next one took over from it.
    void reachedEnd();

private:
    // What an item asked for plays: a cue track resolved to its file and index.
    struct Resolved {
        QString path;
        bool cue = false;
        qint64 cueStart = 0;
        int cueTrack = 0;
        qint64 cueLengthMs = 0;
        // Where the next track of the same file starts: this one ends there.
        // -1 when it plays to the file's end.
        qint64 cueEndMs = -1;
    };
    Resolved resolve(const QString &requested, const CueEntry *cue) const;
    struct NextItem {
        QString requested;
        QString cueTrack;
        Resolved item;
        bool joined = false; // the engine took it
        double gain = 1.0;   // its loudness correction, as the engine took it
    };
    // The playing engine moved on to the next item.
    void engineAdvanced();
    AudioEngine *audioEngine() const;
    // Another cue track whose index the playing stream of the same file has
    // just reached takes that stream over: seeking back to the index would play
    // the boundary twice, and opening the file again would put a gap in it.
    bool continuesPlayingTrack(const QString &path) const;
    // `startMs` counts in the file, a cue track's start included.
    bool openAudio(const QString &path, qint64 startMs, qint64 cueLengthMs);
    bool openVideo(const QString &path, qint64 startMs, qint64 cueLengthMs);
    void adopt(std::unique_ptr<PlaybackEngine> engine);
    void releaseEngine();
    void endItem();
    void engineFailed(const QString &reason);
    // The amplitude for the playing engine, by its own volume rule.
    double volumeFor(EngineKind kind) const;
    OpenRequest requestFor(const QString &path, qint64 startMs, EngineKind kind) const;
    void applyVolume();
    void applyVideoEqualizer();

    Options &m_options;
    bool m_enabled = false;
    QStringList m_devices;
    int m_deviceIndex = 0;
    std::optional<int> m_outputOverride;
    std::function<EffectChain()> m_chainBuilder;
    std::function<double(const QString &path)> m_gainFor;

    std::unique_ptr<PlaybackEngine> m_engine;
    std::optional<NextItem> m_next;
    std::optional<NextItem> m_advanced; // playing in the engine, not yet asked for
    quint64 m_item = 0; // counts engines, so that a late report of an old one is dropped
    quint64 m_requests = 0;
    bool m_overtaken = false;
    const EqualizerSettings *m_equalizer = nullptr;
    std::function<VideoTarget()> m_videoTarget;
    QString m_videoSink;
    QString m_audioSink;
    bool m_paused = false;
    bool m_ended = false;
    int m_bufferPercent = 100;
    QString m_playingFile;
    qint64 m_length = 0;
    bool m_cue = false;
    qint64 m_cueStart = 0;
    int m_cueTrack = 0; // the sheet's number of the playing track
    qint64 m_cueEnd = -1; // see Resolved::cueEndMs
    int m_level = 100;
    int m_sensitivity = 1;
    bool m_muted = false;
    int m_balance = 0;

    // What playFile was asked for last (a cue sheet and its track field), and
    // where Stop left it.
    struct Place {
        QString path;
        QString cueTrack;
        qint64 ms = 0; // from a cue track's start
    };
    Place m_requested;
    bool m_resumeAfterStop = false;
    std::optional<Place> m_keptPlace;
};

} // namespace tavlo
