#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tavlo {

// A-B repeat: "S" takes the start point, "E" the end point and starts the
// loop, "Stop" ends it. Points are whole seconds of the playing item; the
// loop itself runs in the playback clock.
class RepeatABWindow : public QWidget {
    Q_OBJECT
public:
    // The language's message for an end point before the start point.
    static constexpr int kEndBeforeStartMessage = 16;

    // `position` gives the playing item's position in whole seconds
    // (from a cue track's own start).
    explicit RepeatABWindow(std::function<qint64()> position, QWidget *parent = nullptr);

    bool isLooping() const { return m_looping; }

public slots:
    // Ends the loop as "Stop" does; nothing when no loop runs.
    void stop();

signals:
    // Seek to `a` and repeat from `b` back to `a`.
    void loopStarted(qint64 a, qint64 b);
    void loopStopped();

private:
    void takeStart();
    void takeEnd();

    std::function<qint64()> m_position;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_endButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    bool m_looping = false;
};

} // namespace tavlo
