#pragma once

#include <QPoint>
#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace tavlo {

class SeekSlider;
class VideoPanel;

// The fullscreen video window: the picture over the whole screen, a title bar
// at the top and the transport controls at the bottom that hide themselves
// (and the pointer) while the mouse rests.
class FullscreenWindow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        QAction *previous, *next, *stop, *pause, *volumeDown, *volumeUp, *mute, *imageAdjustment;
    };
    FullscreenWindow(const Actions &actions, QWidget *parent = nullptr);

    VideoPanel *videoPanel() const { return m_video; }
    void setTitle(const QString &title);
    void setTopBarEnabled(bool on); // "Fullscreen topbar"
    void setHideCursor(bool on);    // "Hide mouse cursor"
    void setAutoHide(bool on);      // "Allow autohide of playback controls"
    void setKeepOnTop(bool on);     // "Keep on top in Full screen"
    // Whether the controls are counting down to hide themselves.
    bool autoHideRunning() const { return m_idle.isActive(); }
    void setTime(const QString &text);
    SeekSlider *seekBar() const { return m_seek; }
    // Shows it on the screen the main window is on.
    void enter(QWidget *over);
    bool controlsVisible() const;
    // The "<" side panel: a widget shown along the right edge, or none.
    void setSidePanel(QWidget *panel);
    QWidget *sidePanel() const { return m_sidePanel; }

signals:
    void exitRequested();
    void sidePanelRequested();
    // The context menu is about to open: callers add the items of the moment.
    void menuAboutToShow(QMenu *menu);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showControls();
    void hideControls();
    void onIdle();
    void layoutBars();

    VideoPanel *m_video = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_controls = nullptr;
    QToolButton *m_side = nullptr;
    QWidget *m_sidePanel = nullptr;
    SeekSlider *m_seek = nullptr;
    QLabel *m_time = nullptr;
    QMenu *m_menu = nullptr;
    QTimer m_idle;
    QPoint m_lastMouse;
    bool m_topBar = false;
    bool m_hideCursor = true;
    bool m_autoHide = true;
};

// "V-Dual": the video in a window of its own that the user sizes freely.
class FreeVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit FreeVideoWindow(QWidget *parent = nullptr);
    VideoPanel *videoPanel() const { return m_video; }

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    VideoPanel *m_video = nullptr;
    QPoint m_dragOffset;
    bool m_border = true;
};

} // namespace tavlo
