/*
 * Paints the stored pixmap centred, shrunk to fit inside a 4-pixel margin but never enlarged.
 */
#include "PictureBox.h"

#include <QPainter>

namespace tavlo {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize room = size().shrunkBy({4, 4, 4, 4});
    QSize fitted = m_picture.size();
    // A 400×300 picture in a 204×204 box (room 196×196) is drawn at 196×147, placed at (4, 28).
    if (fitted.width() > room.width() || fitted.height() > room.height())
        fitted.scale(room, Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawPixmap(target, m_picture);
}

} // namespace tavlo
