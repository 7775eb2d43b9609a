#pragma once

#include <QDialog>
#include <QTimer>

namespace tavlo {

// Shown when a file cannot be rendered. With "Play the next item after 2
// seconds when failed to play" it closes itself after two seconds and asks for
// the next item, once.
class ErrorWindow : public QDialog {
    Q_OBJECT
public:
    static const QString &failureText();

    explicit ErrorWindow(QWidget *parent = nullptr);

    // Shows the window; `advance` starts the two-second timer.
    void report(bool advance);
    bool isCounting() const { return m_timer.isActive(); }

signals:
    void nextRequested();
    void codecsRequested();

private:
    QTimer m_timer;
};

} // namespace tavlo
