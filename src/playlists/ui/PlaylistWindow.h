#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tavlo {

// The detached playlist window ("Playlist"): holds the main window's playlist
// panel while the user shows the playlist on its own. Closing or destroying
// it hands the panel back through panelReleased.
class PlaylistWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlaylistWindow(QWidget *parent = nullptr);
    ~PlaylistWindow() override;

    // Moves `panel` into the window, makes it visible and shows the window.
    void showPanel(QWidget *panel);
    QWidget *panel() const { return m_panel; }

signals:
    // The window let go of the panel: it is hidden and has no parent. The
    // receiver puts it back into the main window (and hides it there in video
    // mode) and unchecks View > Show > Playlist. Also sent from the destructor,
    // so destroy this window while the receiver still exists.
    void panelReleased(QWidget *panel);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void release();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace tavlo
