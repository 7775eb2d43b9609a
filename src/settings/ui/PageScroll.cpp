#include "PageScroll.h"

#include <QBoxLayout>
#include <QEvent>

namespace tavlo {

PageScroll::PageScroll(QWidget *content, QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(content);
    // Captions change width with the language and the font.
    content->installEventFilter(this);
}

void PageScroll::addColumnPair(QBoxLayout *pair)
{
    m_pairs.push_back(pair);
}

void PageScroll::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    arrange();
}

bool PageScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        arrange();
    return QScrollArea::eventFilter(watched, event);
}

void PageScroll::arrange()
{
    if (m_arranging || !widget() || !widget()->layout())
        return;
    m_arranging = true;
    // Measured against the room the page has, not the content's own width,
    // which side-by-side columns would widen to fit themselves.
    const QMargins margins = widget()->layout()->contentsMargins();
    const int room = viewport()->width() - margins.left() - margins.right();
    for (QBoxLayout *pair : m_pairs) {
        int needed = pair->spacing() * (pair->count() - 1);
        for (int i = 0; i < pair->count(); ++i)
            if (QLayout *column = pair->itemAt(i)->layout())
                needed += column->minimumSize().width();
        const auto direction = needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (pair->direction() != direction)
            pair->setDirection(direction);
    }
    m_arranging = false;
}

} // namespace tavlo
