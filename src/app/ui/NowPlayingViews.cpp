/*
 * Delivers one announcement to each view that is set, skipping null ones, and measures whether a
 * text fits a label.
 */
#include "NowPlayingViews.h"

#include "CompactWindow.h"
#include "InfoBarWindow.h"
#include "TrayIcon.h"

#include <QLabel>
#include <QPointer>

namespace tavlo {

void NowPlayingViews::present(const Announcement &a) const
{
    if (statusLine)
        statusLine->setNowPlaying(a.nowPlaying);
    if (infoBar) {
        infoBar->setText(a.infoBarText);
        // The info bar's text is updated on every announcement, but it pops up only when asked to,
        // after the fullscreen top-bar text is hidden.
        if (a.showInfoBar) {
            if (hideTopBarText)
                hideTopBarText();
            infoBar->showText(a.infoBarText);
        }
    }
    if (compact)
        compact->setWindowTitle(a.compactCaption);
    if (tray)
        tray->present(a);
}

std::function<bool(const QString &)> fitsLabel(const QLabel *label)
{
    // Once the label is destroyed, the QPointer reads null and every text counts as fitting.
    return [guard = QPointer<const QLabel>(label)](const QString &text) {
        if (!guard)
            return true;
        return guard->fontMetrics().horizontalAdvance(text) <= guard->contentsRect().width();
    };
}

} // namespace tavlo
