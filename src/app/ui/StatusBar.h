#pragma once

#include <QStatusBar>

class QLabel;

namespace tavlo {

// The window's status bar: the scrolling status line, and on the right the
// selection's totals, the playlist's totals and its entry count.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);

    QLabel *statusLine() const { return m_statusLine; }
    void setCountText(const QString &text);
    void setTotalText(const QString &text);
    void setSelectionText(const QString &text);
    // "Buffering N%" in place of the status line while a stream's buffer
    // fills (below 100); the status line again once it is full.
    void showBuffering(int percent);

signals:
    void statusLineDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_statusLine = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_selectionLabel = nullptr;
    QString m_bufferingText; // shown now, or empty
};

} // namespace tavlo
