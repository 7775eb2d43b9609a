#pragma once

#include "ActionLookup.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QMenu;

namespace tavlo {

class Options;
class SeekSlider;
class VolumeButtons;

// The transport row under the panes: rewind and fast-forward pictures at its
// ends, the transport and volume buttons on their commands' actions, the
// elapsed time and the item's length around the seek bar. It also holds the
// window's own fixed keys (Ctrl+Q and the time jumps).
class ControlBar : public QWidget {
    Q_OBJECT
public:
    // `window` is the main window: its keys, and where the volume hint and pop-up go.
    // `pauseMenu`: the pause button's drop-down (the play modes), made elsewhere.
    ControlBar(const ActionLookup &action, Options &options, QMenu *pauseMenu, QWidget *window);

    // The clock's display: the time text, the item's length and how far into
    // it playback is (0..1). The seek bar holds still while dragged.
    void showClock(const QString &time, const QString &length, double fraction);
    void resetClock();
    // The elapsed-time label alone (the time under a dragged thumb).
    void showTime(const QString &time);
    void setSeekEnabled(bool on);

    SeekSlider *seekBar() const { return m_seek; }
    // The pause button's drop-down (the play modes).
    QMenu *pauseMenu() const { return m_pauseMenu; }
    VolumeButtons *volumeButtons() const { return m_volumeButtons; }

signals:
    void seekRequested(double fraction);
    void seekDragging(bool dragging);
    void seekDragged(double fraction);
    void timeLabelClicked();
    void rewindClicked();
    void fastForwardClicked();
    void timeJumpRequested(int jump, bool forward);
    void volumePopupToggled(QPoint bottomLeft);
    void commandRequested(Command command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addKeys(QWidget *window);

    SeekSlider *m_seek = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_remaining = nullptr;
    QMenu *m_pauseMenu = nullptr;
    VolumeButtons *m_volumeButtons = nullptr;
};

} // namespace tavlo
