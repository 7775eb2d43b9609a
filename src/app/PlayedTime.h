#pragma once

#include <QObject>
#include <QString>

namespace tavlo {

class Options;
class PlaybackClock;

// The total time the player has played, over all runs: milliseconds kept in
// the options (stored with them at exit), added to at every tick of the
// playback clock, shown as days and hh:mm:ss. The settings page shows
// text() and follows textChanged; its "Reset" button calls reset().
class PlayedTime : public QObject {
    Q_OBJECT
public:
    PlayedTime(Options &options, PlaybackClock &clock, QObject *parent = nullptr);

    qint64 milliseconds() const;
    void add(qint64 milliseconds);
    void reset();
    QString text() const { return format(milliseconds()); }

    // "D hh:mm:ss" in whole seconds: 90061000 → "1 01:01:01".
    static QString format(qint64 milliseconds);

signals:
    // The shown text changed (at most once a second while something plays).
    void textChanged(const QString &text);

private:
    void store(qint64 milliseconds);

    Options &m_options;
};

} // namespace tavlo
