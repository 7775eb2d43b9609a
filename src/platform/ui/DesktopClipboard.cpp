#include "DesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tavlo {

void DesktopClipboard::put(std::unique_ptr<QMimeData> data)
{
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

} // namespace tavlo
