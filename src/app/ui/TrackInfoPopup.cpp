/*
 * Builds a frameless, stay-on-top tool window of four plain-text labels that takes no focus and is
 * not activated when shown. showTrack fills the labels, sizes and places the window, and starts a
 * single-shot timer whose timeout hides it. Hovering hides it at once. Every hide stops the timer,
 * so isCounting turns false however the pop-up was hidden.
 */
#include "TrackInfoPopup.h"

#include "app/NowPlaying.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavlo {

TrackInfoPopup::TrackInfoPopup(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TForm38"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        // Tag texts are the user's data, never markup.
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(220);
        label->setMaximumWidth(420);
        QFont f = label->font();
        if (i == 0)
            f.setBold(true);
        // The fourth line is set at 85% of the point size, so 10 pt becomes 8.5 pt.
        if (i == 3)
            f.setPointSizeF(f.pointSizeF() * 0.85);
        label->setFont(f);
        layout->addWidget(label);
        m_lines[i] = label;
    }

    m_timer.setSingleShot(true);
    m_timer.setInterval(ShowMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

QString TrackInfoPopup::line(int i) const
{
    // Indexes outside 0 to 3 give an empty string and never touch the array.
    return i >= 0 && i < 4 ? m_lines[i]->text() : QString();
}

void TrackInfoPopup::showTrack(const NowPlayingTrack &track, const QRect &workArea)
{
    m_lines[0]->setText(track.title);
    m_lines[1]->setText(track.artist);
    m_lines[2]->setText(track.album);
    m_lines[3]->setText(track.ext + QStringLiteral(", ") + track.bitrate + QStringLiteral(", ") + track.duration);
    // Sized before the move, so the placement uses the new size. right() + 1 is the area's outer
    // edge: a right of 1919 and a width of 300 put the left at 1620.
    adjustSize();
    move(workArea.right() + 1 - width(), workArea.bottom() + 1 - height());
    show();
    m_timer.start();
}

void TrackInfoPopup::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hide();
}

void TrackInfoPopup::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace tavlo
