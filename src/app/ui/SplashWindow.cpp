#include "SplashWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWindow>

// The pictures are compiled into the static library: without a reference
// the linker leaves them out. Outside any namespace, as the macro needs.
static void loadPictures()
{
    Q_INIT_RESOURCE(tavlo);
}

namespace tavlo {

namespace {
constexpr QSize kSize(243, 120);
constexpr int kYearHeight = 18;
} // namespace

SplashWindow::SplashWindow(const QRect &mainWindowGeometry) : QSplashScreen(picture())
{
    setObjectName(QStringLiteral("TForm30"));
    setWindowTitle(QStringLiteral("Tavlo Media Player"));
    if (mainWindowGeometry.isValid()) {
        QRect r(QPoint(), kSize);
        r.moveCenter(mainWindowGeometry.center());
        move(r.topLeft());
    }
}

QPixmap SplashWindow::picture()
{
    loadPictures();
    QPixmap pixmap(kSize);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The logo's dark lettering needs a light card to be read on black.
    const QRect card(4, 4, kSize.width() - 8, kSize.height() - 8 - kYearHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 6, 6);
    const QPixmap logo(QStringLiteral(":/tavlo/logo.png"));
    if (!logo.isNull()) {
        const QPixmap scaled = logo.scaled(card.size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(card.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
    }
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(0, kSize.height() - kYearHeight - 2, kSize.width() - 8, kYearHeight), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("2012"));
    return pixmap;
}

void SplashWindow::showNow()
{
    show();
    raise();
    // Painted now, before the rest of the start-up keeps the event loop busy;
    // a display that never exposes it is not waited for long.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 50);
    repaint();
}

} // namespace tavlo
