#pragma once

#include "ActionLookup.h"

#include <QPoint>
#include <QWidget>

class QLabel;
class QMenu;
class QSpacerItem;
class QToolButton;

namespace tavlo {

class Options;
class SeekSlider;
class VolumeButtons;
class WindowDragger;

// The transport controls under the panes: the seek bar between the rewind and
// fast-forward pictures with the item's length, and under it the toolbar of
// transport and volume buttons on their commands' actions, the time label and
// the volume-level button that opens the volume pop-up. The toolbar sits at an
// indent that follows the bar's width. Dragging the bar's empty area moves the
// window.
class ControlBar : public QWidget {
    Q_OBJECT
public:
    // `window` is the main window: where the volume hint and pop-up go, and
    // what dragging the bar moves.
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
    // The pause button's drop-down: the repeat modes, or a disc's menus.
    void setPauseMenu(QMenu *menu);
    VolumeButtons *volumeButtons() const { return m_volumeButtons; }

    // "Volumatic control buttons": the time label and the volume-level button
    // hidden, the toolbar moved right by half the label's width.
    void setVolumatic(bool on);
    bool isVolumatic() const { return m_volumatic; }
    // Where the toolbar starts: width / 2 - 167, or with volumatic buttons
    // width / 2 + time-label width / 2 - 165; never left of the bar.
    int toolbarIndent() const;
    QWidget *toolbar() const { return m_toolbar; }

signals:
    void seekRequested(double fraction);
    void seekDragging(bool dragging);
    void seekDragged(double fraction);
    void timeLabelClicked();
    void rewindClicked();
    void fastForwardClicked();
    void volumePopupToggled(QPoint bottomLeft);
    void commandRequested(Command command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeToolbar();

    SeekSlider *m_seek = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_remaining = nullptr;
    QMenu *m_pauseMenu = nullptr;
    QToolButton *m_pause = nullptr;
    VolumeButtons *m_volumeButtons = nullptr;
    QWidget *m_toolbar = nullptr;       // placed by hand at its indent
    QSpacerItem *m_toolbarRow = nullptr; // keeps the toolbar's row in the layout
    QToolButton *m_volumeLevel = nullptr;
    WindowDragger *m_dragger = nullptr;
    bool m_volumatic = false;
};

} // namespace tavlo
