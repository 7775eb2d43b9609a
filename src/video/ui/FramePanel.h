#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tavlo {

struct Thumbnail;

// TForm34: the pop-up over the seek bar with the frame under the mouse and
// its time. It floats above everything, takes neither focus nor clicks, and
// has no window frame: the time sits in a title strip of its own.
class FramePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 223;
    static constexpr int PictureHeight = 109;
    static constexpr int AboveCursor = 20;
    static constexpr int EdgeMargin = 12;

    // `owner` is the main window: the panel stays inside its left and right edges.
    explicit FramePanel(QWidget *owner = nullptr);

    // Places the panel for the mouse at `cursor` (global) with `timeText` as
    // its title, and shows it. The picture is kept until the next one arrives.
    void showAt(QPoint cursor, const QString &timeText);

    void setTimeText(const QString &text);
    QString timeText() const { return m_time; }
    void setThumbnail(const QImage &image);
    void setThumbnail(const Thumbnail &thumbnail);
    void clearThumbnail();
    QImage thumbnail() const { return m_image; }

    // Top-left corner of a panel of `size` for the mouse at `cursor`: its
    // bottom edge 20 pixels above the cursor, centred on the cursor, but kept
    // 12 pixels inside the left and right edges of `ownerFrame` (the left one
    // wins when the window is too narrow for both).
    static QPoint placement(QPoint cursor, const QRect &ownerFrame, QSize size);
    // Where a picture of `image` size goes in `area`: as large as fits,
    // keeping its shape, centred.
    static QRect pictureRect(QSize image, const QRect &area);
    // A position in 100-ns units as hh:mm:ss, each part at least two digits.
    static QString formatTime(qint64 position);
    static QImage toImage(const Thumbnail &thumbnail);

    // The title strip and the picture area, in the panel's coordinates.
    QRect titleRect() const;
    QRect pictureArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_owner = nullptr;
    QString m_time;
    QImage m_image;
};

} // namespace tavlo
