#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tavlo {

// "Explorer": the folder pane in a window of its own (View ▸ Show ▸
// Explorer). Closing or destroying it hands the pane back through
// paneReleased.
class ExplorerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerWindow(QWidget *parent = nullptr);
    ~ExplorerWindow() override;

    // Moves `pane` into the window, makes it visible and shows the window.
    void showPane(QWidget *pane);
    QWidget *pane() const { return m_pane; }

signals:
    // The window let go of the pane (hidden, without a parent); the receiver
    // puts it back into the main window.
    void paneReleased(QWidget *pane);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void release();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_pane;
};

} // namespace tavlo
