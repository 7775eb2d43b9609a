/*
 * Keeps the running total of played time as milliseconds in the options text, adds one clock
 * interval on each clock tick, and reports the formatted text when its shown second changes.
 */
#include "app/PlayedTime.h"

#include "app/PlaybackClock.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

PlayedTime::PlayedTime(Options &options, PlaybackClock &clock, QObject *parent) : QObject(parent), m_options(options)
{
    // The clock ticks only while something plays and the seek thumb is not held.
    connect(&clock, &PlaybackClock::ticked, this, [this] { add(PlaybackClock::IntervalMs); });
}

qint64 PlayedTime::milliseconds() const
{
    bool ok = false;
    // The value is read from the options on each call, not cached. Text that is not a number, or a
    // value of zero or less, gives 0.
    const qint64 ms = m_options.text(opt::Playback_PlayedTime).trimmed().toLongLong(&ok);
    // A damaged value starts the count again rather than showing nonsense.
    return ok && ms > 0 ? ms : 0;
}

void PlayedTime::add(qint64 milliseconds)
{
    // Zero or negative amounts are ignored, so the total never goes down except through reset().
    if (milliseconds > 0)
        store(this->milliseconds() + milliseconds);
}

void PlayedTime::reset()
{
    store(0);
}

void PlayedTime::store(qint64 milliseconds)
{
    // The text is compared before and after the write, so with 100 ms ticks textChanged fires
    // about once every ten ticks.
    const QString before = text();
    m_options.setText(opt::Playback_PlayedTime, QString::number(milliseconds));
    const QString after = format(milliseconds);
    if (after != before)
        emit textChanged(after);
}

QString PlayedTime::format(qint64 milliseconds)
{
    // Example: 3725000 ms is 3725 s, which formats as "0 01:02:05". Hours wrap at 24 because whole
    // days go in front.
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1 %2:%3:%4")
        .arg(seconds / 86400)
        .arg(two(seconds / 3600 % 24), two(seconds / 60 % 60), two(seconds % 60));
}

} // namespace tavlo
