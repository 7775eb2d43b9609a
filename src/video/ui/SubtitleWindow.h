#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QSizeGrip;

namespace tavlo {

class SubtitleTrack;

// The subtitle window: a borderless, always-on-top, see-through black strip
// that the user drags by its text and resizes by the grip in its bottom-right
// corner. It shows the text as it is, never as markup: subtitle files come
// from anywhere.
class SubtitleWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int Alpha = 175;
    static constexpr int SnapDistance = 10;

    // `owner` (the main window) is what the window is centred on the first time
    // it is shown.
    explicit SubtitleWindow(QWidget *owner = nullptr);

    void setText(const QString &text);
    void clear() { setText(QString()); }
    QString text() const;

    void setTextFont(const QFont &font);
    QFont textFont() const;
    void setTextColor(const QColor &color);
    QColor textColor() const;

    // Called by the playback clock on every tick and when the offset changes;
    // the label is touched only when the text differs from what it shows.
    void showAt(const SubtitleTrack &track, qint64 positionMs, int offsetSeconds);

    QLabel *label() const { return m_label; }
    QSizeGrip *grip() const { return m_grip; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint snapped(QPoint topLeft) const;

    QLabel *m_label = nullptr;
    QSizeGrip *m_grip = nullptr;
    QWidget *m_owner = nullptr;
    bool m_placed = false;
    bool m_dragging = false;
    QPoint m_grabOffset;
};

} // namespace tavlo
