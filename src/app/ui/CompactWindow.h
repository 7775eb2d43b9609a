#pragma once

#include <QCheckBox>
#include <QPoint>
#include <QWidget>

class QAction;
class QLabel;
class QSlider;
class QToolButton;

namespace tavlo {

// The "on top" box of the compact window: ticked keeps the window above the
// others; grey counts as unticked and turns back into it. A click goes from
// unticked to ticked, and from ticked through grey back to unticked.
class OnTopCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit OnTopCheckBox(QWidget *parent = nullptr);

protected:
    void nextCheckState() override;
};

// The seek bar of the compact window: a filled part for the position; a
// click asks to seek there.
class CompactSeekBar : public QWidget {
    Q_OBJECT
public:
    explicit CompactSeekBar(QWidget *parent = nullptr);
    // 0..1 of the bar filled.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return {200, 10}; }

signals:
    // A left click at `x` of a bar `width` pixels wide: seek to length × x ÷ width.
    void clicked(int x, int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double m_fraction = 0;
};

// What the compact window's transport buttons and close button perform; a
// button without an action does nothing.
struct CompactWindowActions {
    QAction *previous = nullptr, *pause = nullptr, *stop = nullptr, *next = nullptr, *exit = nullptr;
};

// "Small Panel": a small tool window that stands in for the main window,
// with its own transport buttons, volume slider, time and seek bar. It holds
// no playback state; its buttons perform the commands' actions, the rest is
// asked for through the signals, and the setters keep it current.
class CompactWindow : public QWidget {
    Q_OBJECT
public:
    using Actions = CompactWindowActions;
    explicit CompactWindow(Actions actions = {}, QWidget *parent = nullptr);

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *pauseButton() const { return m_pause; }
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *mainButton() const { return m_main; }
    QToolButton *closeButton() const { return m_close; }
    QToolButton *trayButton() const { return m_tray; }
    OnTopCheckBox *onTopBox() const { return m_onTop; }
    QSlider *volumeSlider() const { return m_volume; }
    QLabel *timeLabel() const { return m_time; }
    CompactSeekBar *seekBar() const { return m_seek; }

    // The main pause button's picture, which this one follows.
    void setPauseIcon(const QIcon &icon);
    void setTimeText(const QString &text);
    // The volume level L of 0..maximum (maximum = sensitivity × 100); no signal.
    void setVolumeRange(int maximum);
    void setVolume(int level);
    // The seek bar's filled part; a zero or unknown length empties it.
    void setPosition(qint64 position, qint64 length);
    bool isOnTop() const;

signals:
    // The user moved the slider to level L: apply it and clear mute.
    void volumeChanged(int level);
    // A wheel notch over the volume slider: one "Volume step" up or down.
    void volumeStepRequested(bool up);
    // Toggle elapsed/remaining, as a click on the main time label does.
    void timeModeToggled();
    void seekClicked(int x, int width);
    // The window hid itself: show the main window (and hide the tray icon
    // unless "Always show").
    void mainWindowRequested();
    // The window hid itself to the tray: show the tray icon.
    void trayRequested();
    // Shown or hidden; the "Small Panel" menu checks follow it.
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyOnTop(Qt::CheckState state);

    QToolButton *m_previous = nullptr;
    QToolButton *m_pause = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_main = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_tray = nullptr;
    OnTopCheckBox *m_onTop = nullptr;
    QSlider *m_volume = nullptr;
    QLabel *m_time = nullptr;
    CompactSeekBar *m_seek = nullptr;
    bool m_settingVolume = false;
    bool m_restyling = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace tavlo
