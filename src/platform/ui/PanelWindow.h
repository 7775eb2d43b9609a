#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tavlo {

// A small window that holds a panel the main window lends it (the playlist,
// the folder pane) while the user shows that panel on its own. Closing or
// destroying it hands the panel back through panelReleased.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    ~PanelWindow() override;

    // Moves `panel` into the window, makes it visible and shows the window.
    void showPanel(QWidget *panel);
    QWidget *panel() const { return m_panel; }

signals:
    // The window let go of the panel: it is hidden and has no parent. The
    // receiver puts it back into the main window. Also sent from the
    // destructor, so destroy this window while the receiver still exists.
    void panelReleased(QWidget *panel);

protected:
    PanelWindow(const QString &objectName, const QString &caption, QSize size, Qt::WindowFlags flags,
                QWidget *parent);
    void closeEvent(QCloseEvent *event) override;

private:
    void release();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_panel;
};

} // namespace tavlo
