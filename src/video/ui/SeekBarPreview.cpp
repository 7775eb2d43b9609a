/*
 * Watches the seek bar and its parent for mouse moves and turns the pointer's x into a time in the
 * playing file. Each hover can show a tooltip-style time label above the cursor and the FramePanel
 * at the pointer, each depending on its own option flag. It also asks the ThumbnailGrabber for the
 * frame at that time, and a ready thumbnail replaces the panel's picture. Leaving the bar hides
 * both and cancels the pending grab.
 */
#include "video/ui/SeekBarPreview.h"

#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/ThumbnailGrabber.h"
#include "video/ui/FramePanel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace tavlo {

namespace {
constexpr int kHintAbove = 20;
// A new frame is asked for only once the mouse has moved this far.
constexpr int kMoveBeforeRequest = 2;
} // namespace

SeekBarPreview::SeekBarPreview(QWidget *seekBar, QWidget *owner, const Options &options,
                               std::function<Source()> source, QObject *parent)
    : QObject(parent), m_bar(seekBar), m_owner(owner), m_options(options), m_source(std::move(source)),
      m_hint(std::make_unique<QLabel>(owner, Qt::ToolTip)), m_panel(std::make_unique<FramePanel>(owner)),
      m_grabber(std::make_unique<ThumbnailGrabber>())
{
    m_hint->setObjectName(QStringLiteral("SeekTimeHint"));
    m_hint->setForegroundRole(QPalette::ToolTipText);
    m_hint->setBackgroundRole(QPalette::ToolTipBase);
    m_hint->setAutoFillBackground(true);
    m_hint->setMargin(3);
    m_hint->setFrameShape(QFrame::Box);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The request id is ignored, and a null thumbnail leaves the previous picture in place.
    connect(m_grabber.get(), &ThumbnailGrabber::thumbnailReady, this,
            [this](quint64, const Thumbnail &thumbnail) {
                if (!thumbnail.isNull())
                    m_panel->setThumbnail(thumbnail);
            });
    // A disabled bar passes its mouse moves to its parent, so both are watched.
    for (QWidget *w : {m_bar, m_bar->parentWidget()}) {
        if (!w)
            continue;
        // Tracking makes moves arrive even when no button is held.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

SeekBarPreview::~SeekBarPreview() = default;

bool SeekBarPreview::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        const QPoint onBar = m_bar->mapFromGlobal(move->globalPosition().toPoint());
        // A move outside the bar hides the preview only when the parent reports it. On the bar
        // itself, for example while dragging past its end, nothing changes.
        if (m_bar->rect().contains(onBar))
            hover(onBar.x(), move->globalPosition().toPoint());
        else if (watched != m_bar)
            hide();
        break;
    }
    case QEvent::Leave:
    case QEvent::Hide:
        // A Leave or Hide from the parent hides the preview only when the pointer is not over the
        // bar.
        if (watched == m_bar || !m_bar->underMouse())
            hide();
        break;
    default:
        break;
    }
    // Always false, so events are only observed and never consumed.
    return false;
}

void SeekBarPreview::hover(int x, QPoint global)
{
    const Source source = m_source ? m_source() : Source{};
    const int width = m_bar->width();
    // Hides the preview when there is no source function, the length is zero or negative, or the
    // bar has no width.
    if (source.duration <= 0 || width <= 0) {
        hide();
        return;
    }
    // x is clamped to the bar. A 10-minute file (6,000,000,000 units) on a 400 px bar at x = 100
    // gives 1,500,000,000, shown as 00:02:30.
    const qint64 position = source.duration * qBound(0, x, width) / width;
    const QString time = FramePanel::formatTime(position);

    if (m_options.flag(opt::System_TInfo)) {
        m_hint->setText(time);
        m_hint->adjustSize();
        const QSize frame = m_hint->frameGeometry().size();
        // Centred on the cursor with its bottom edge 20 px above it. The frame size is used so the
        // box border is included.
        m_hint->move(global.x() - frame.width() / 2, global.y() - kHintAbove - frame.height());
        m_hint->show();
    } else {
        m_hint->hide();
    }

    if (!m_options.flag(opt::System_VThumb)) {
        m_panel->hide();
        return;
    }
    m_panel->showAt(global, time);
    // While a grab is under way, new positions only move the panel. The next grab starts once the
    // grabber is free and the pointer is more than 2 px from the last requested x.
    if (!m_grabber->isBusy() && std::abs(x - m_lastRequestX) > kMoveBeforeRequest) {
        m_lastRequestX = x;
        m_grabber->request(source.path, position, FramePanel::PictureWidth);
    }
}

void SeekBarPreview::hide()
{
    m_hint->hide();
    m_panel->hide();
    m_grabber->cancel();
    // Far outside any x on the bar, so the first hover after hiding always requests a frame.
    m_lastRequestX = -1000;
}

} // namespace tavlo
