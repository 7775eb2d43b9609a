#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace tavlo {

class Options;
class Player;

// The position and level controls of the playing item: relative seeks, the
// fast-forward and rewind steps, the wheel, the volume level and mute, the
// speed of videos, and the silence held before each new item.
class Transport : public QObject {
    Q_OBJECT
public:
    Transport(Player &player, Options &options, QObject *parent = nullptr);

    // How a backward step treats a position nearer the start than the step.
    enum class Before { ClampToStart, StayPut };
    // Moves `seconds` back (negative) or forward within the item. Forward
    // steps that would pass the end do nothing; a paused audio stream does
    // not move. True when a seek was made.
    bool seekBy(qint64 seconds, Before rule = Before::ClampToStart);
    // The rewind and fast-forward pictures: the "Move when pressing FF/REW"
    // step; rewinding an audio stream nearer the start than that does nothing.
    bool rewind();
    bool fastForward();
    // Ctrl+Alt+Up/Down (`jump` 1) and Shift+Alt+Up/Down (2): the two time
    // jumps of the settings, 1..20000 seconds, as relative seeks.
    bool timeJump(int jump, bool forward);
    // The seek bar: `fraction` of the item; an audio stream moves only while it plays.
    bool seekToFraction(double fraction);

    // The Pause command: pauses or resumes the item. Each toggle on a video
    // then steps back by half the "Rewind after pause" seconds, or to the
    // start when it is nearer the start than the whole of them.
    void togglePause();
    // "Rewind after pause": 0..30 seconds, for this run only.
    void setRewindAfterPause(int seconds);
    int rewindAfterPause() const { return m_rewindAfterPause; }

    // What a wheel notch does under the main window's controls.
    enum class WheelAction { Seek, Volume, WindowSize, Brightness, Contrast, Nothing };
    // The first of plain, Alt, Ctrl, Shift whose modifier state matches and
    // whose choice is not "Do nothing".
    WheelAction wheelAction(Qt::KeyboardModifiers modifiers) const;
    // Whether a notch away from the user counts as forward ("Invert scroll wheel direction").
    bool wheelForward(int angleDelta) const;
    // One notch of the wheel's "Do FF/REW".
    bool wheelSeek(bool forward) { return seekBy(forward ? 5 : -5); }

    // The volume level L, 0..maximum(), and its sensitivity S (maximum = S x 100).
    int level() const;
    int sensitivity() const;
    int maximum() const { return sensitivity() * 100; }
    // Stores L (clamped), gives the engines their volume and unmutes.
    void setLevel(int level);
    // One "Volume step" up or down.
    void stepVolume(bool up);
    // The hint shown after a step: "Volume [" + L / S as "0.00" + "%]".
    QString volumeHint() const;
    bool isMuted() const;
    void setMuted(bool muted);
    void toggleMute() { setMuted(!isMuted()); }
    // Gives the engines the stored level and mute (at start-up).
    void applyVolume();

    // The video engine's speed: steps of 0.1, never below 0.1. False when no
    // video plays or the engine refused.
    bool changeSpeed(double delta);
    bool resetSpeed();
    double speed() const;

    // "Add Silence": an item that Next (or the advance) started waits this
    // many seconds, paused, before it plays; asked at each such start.
    void setSilenceSource(std::function<int()> seconds) { m_silenceSource = std::move(seconds); }
    // Seconds of silence held after a start by Next; 0 for none.
    int silenceSeconds() const { return m_silenceSource ? qMax(0, m_silenceSource()) : 0; }
    // The item just started by Next: holds it for the silence, if any.
    void holdSilence();
    bool isHoldingSilence() const { return m_silenceTimer.isActive(); }

signals:
    void levelChanged(int level);
    void mutedChanged(bool muted);
    // The silence before an item began or ended.
    void silenceChanged(bool holding);

private:
    void silenceTick();
    void endSilence();

    Player &m_player;
    Options &m_options;
    std::function<int()> m_silenceSource;
    int m_silence = 0;
    int m_silenceCount = 0;
    QTimer m_silenceTimer;
    int m_rewindAfterPause = 0;
};

} // namespace tavlo
