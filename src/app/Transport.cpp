/*
 * Puts the playback controls on top of `Player` and `Options`: seeking by steps or fractions,
 * pausing with an optional rewind for video, mouse-wheel mapping, volume, mute and speed, and a
 * timed silence between items. Volume and mute live in the options and are pushed to the player,
 * so `applyVolume` can restore them onto a fresh player. The silence pauses the player and counts
 * one-second ticks; the player's own signals cut it short when a new item starts, playback stops
 * or the user resumes.
 */
#include "app/Transport.h"

#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <algorithm>
#include <cmath>

namespace tavlo {

Transport::Transport(Player &player, Options &options, QObject *parent)
    : QObject(parent), m_player(player), m_options(options)
{
    m_silenceTimer.setInterval(1000);
    m_silenceTimer.setTimerType(Qt::PreciseTimer); // a coarse one may end the silence early
    connect(&m_silenceTimer, &QTimer::timeout, this, &Transport::silenceTick);
    // A new item ends the silence held for the one before.
    connect(&m_player, &Player::started, this, &Transport::endSilence);
    connect(&m_player, &Player::stopped, this, &Transport::endSilence);
    // The user resumed by hand: the silence is over.
    connect(&m_player, &Player::pausedChanged, this, [this](bool paused) {
        if (!paused)
            endSilence();
    });
}

bool Transport::seekBy(qint64 seconds, Before rule)
{
    if (!m_player.isActive() || seconds == 0 || !m_player.takesSeeks())
        return false;
    const qint64 position = m_player.position();
    const qint64 length = m_player.length();
    if (length <= 0)
        return false;
    // Steps are whole seconds and positions milliseconds: -10 gives a step of 10000.
    const qint64 step = std::abs(seconds) * 1000;
    qint64 target = 0;
    if (seconds < 0) {
        // At 4000 ms a 10-second step back goes to 0, unless the rule is StayPut on a player that
        // does not rewind to the start; then nothing happens.
        if (position >= step)
            target = position - step;
        else if (rule == Before::StayPut && !m_player.rewindsToStart())
            return false;
    } else {
        // A forward step must land strictly before the end: length 180000, step 10000 and position
        // 175000 is refused instead of seeking past the end.
        if (!(position < length - step))
            return false;
        target = position + step;
    }
    m_player.seek(target);
    return true;
}

bool Transport::timeJump(int jump, bool forward)
{
    // Jump 1 reads JT1 and any other value JT2, each clamped to 1..20000 seconds.
    const int seconds = std::clamp(m_options.integer(jump == 1 ? opt::Playback_JT1 : opt::Playback_JT2), 1, 20000);
    return seekBy(forward ? seconds : -seconds);
}

bool Transport::seekToFraction(double fraction)
{
    if (!m_player.isActive() || !m_player.takesSeeks())
        return false;
    const qint64 length = m_player.length();
    if (length <= 0)
        return false;
    // The fraction is clamped first: 0.25 of 200000 ms seeks to 50000, and 1.5 seeks to the end.
    m_player.seek(qint64(double(length) * std::clamp(fraction, 0.0, 1.0)));
    return true;
}

void Transport::togglePause()
{
    m_player.pause();
    // The rewind applies only with a non-zero setting and only to video.
    if (m_rewindAfterPause <= 0 || !m_player.video())
        return;
    const qint64 whole = qint64(m_rewindAfterPause) * 1000;
    const qint64 position = m_player.position();
    // Half the setting is rewound, but only from a position of at least the whole setting: 4
    // seconds at 60000 ms seeks to 58000, and at 3000 ms to 0.
    m_player.seek(position >= whole ? position - whole / 2 : 0);
}

void Transport::setRewindAfterPause(int seconds)
{
    m_rewindAfterPause = std::clamp(seconds, 0, 30);
}

Transport::WheelAction Transport::wheelAction(Qt::KeyboardModifiers modifiers) const
{
    auto choice = [this](const OptionKey &key) {
        const int c = m_options.integer(key);
        // A stored value outside the enum range reads as Nothing.
        return c >= 0 && c <= int(WheelAction::Nothing) ? WheelAction(c) : WheelAction::Nothing;
    };
    const struct {
        bool down;
        OptionKey key;
    } rules[] = {
        {!(modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)), opt::Playback_moAction},
        {bool(modifiers & Qt::AltModifier), opt::Playback_amoAction},
        {bool(modifiers & Qt::ControlModifier), opt::Playback_cmoAction},
        {bool(modifiers & Qt::ShiftModifier), opt::Playback_smoAction},
    };
    // Rules are tried as no modifier, Alt, Ctrl, Shift. The first held one with a real action
    // wins, so Ctrl+Shift with Ctrl set to Nothing uses Shift's action.
    for (const auto &rule : rules)
        if (rule.down && choice(rule.key) != WheelAction::Nothing)
            return choice(rule.key);
    return WheelAction::Nothing;
}

bool Transport::wheelForward(int angleDelta) const
{
    // The invert option flips the sign's meaning.
    return (angleDelta > 0) != m_options.flag(opt::System_mInvert);
}

bool Transport::rewind()
{
    // A step of 0 makes `seekBy` return false, so the button does nothing.
    const int step = std::clamp(m_options.integer(opt::Playback_ffrewb), 0, 600);
    return seekBy(-step, Before::StayPut);
}

bool Transport::fastForward()
{
    return seekBy(std::clamp(m_options.integer(opt::Playback_ffrewb), 0, 600));
}

int Transport::sensitivity() const
{
    return std::clamp(m_options.integer(opt::System_VolSens), 1, 10);
}

int Transport::level() const
{
    return std::clamp(m_options.integer(opt::Positions_Volume), 0, maximum());
}

void Transport::setLevel(int level)
{
    level = std::clamp(level, 0, maximum());
    m_options.setInteger(opt::Positions_Volume, level);
    // A level chosen while muted is meant to be heard.
    if (isMuted()) {
        m_options.setFlag(opt::Options_Mute, false);
        m_player.setMuted(false);
        emit mutedChanged(false);
    }
    // The player receives the level and the sensitivity together.
    m_player.setVolume(level, sensitivity());
    emit levelChanged(level);
}

void Transport::stepVolume(bool up)
{
    const int step = std::clamp(m_options.integer(opt::System_VolStep), 1, 10);
    setLevel(level() + (up ? step : -step));
}

QString Transport::volumeHint() const
{
    // The level divided by the sensitivity, with two decimals: 150 at sensitivity 2 gives "Volume
    // [75.00%]".
    return QStringLiteral("Volume [%1%]").arg(double(level()) / sensitivity(), 0, 'f', 2);
}

bool Transport::isMuted() const
{
    return m_options.flag(opt::Options_Mute);
}

void Transport::setMuted(bool muted)
{
    m_options.setFlag(opt::Options_Mute, muted);
    m_player.setMuted(muted);
    emit mutedChanged(muted);
}

void Transport::applyVolume()
{
    m_player.setVolume(level(), sensitivity());
    m_player.setMuted(isMuted());
}

bool Transport::changeSpeed(double delta)
{
    // Whole tenths, so that ten steps up and ten down come back to 1.0 exactly.
    const double rate = std::max(1.0, std::round(m_player.speed() * 10 + delta * 10)) / 10;
    // 1.0 plus 0.1 gives round(11)/10 = 1.1. The floor is 0.1: 0.1 minus 0.1 rounds to 0, is
    // raised to 1, and gives 0.1.
    return m_player.setSpeed(rate);
}

bool Transport::resetSpeed()
{
    return m_player.setSpeed(1.0);
}

double Transport::speed() const
{
    return m_player.speed();
}

void Transport::holdSilence()
{
    // A silence already running is dropped, so each call starts a fresh count.
    endSilence();
    if (!m_player.isActive())
        return;
    m_silence = silenceSeconds();
    if (m_silence <= 0)
        return;
    // Pausing emits `pausedChanged(true)`, which the constructor's handler ignores.
    m_player.setPaused(true);
    m_silenceCount = 0;
    m_silenceTimer.start();
    emit silenceChanged(true);
}

void Transport::silenceTick()
{
    // The count ends on the tick that reaches `m_silence`, so 3 seconds unpauses on the third
    // tick.
    if (++m_silenceCount < m_silence)
        return;
    // The timer stops before unpausing, so the `pausedChanged(false)` that follows finds it idle,
    // and `silenceChanged(false)` is emitted only once.
    m_silenceTimer.stop();
    m_player.setPaused(false);
    emit silenceChanged(false);
}

void Transport::endSilence()
{
    // Calls with no silence running, such as every ordinary start or stop, emit nothing.
    if (!m_silenceTimer.isActive())
        return;
    m_silenceTimer.stop();
    emit silenceChanged(false);
}

} // namespace tavlo
