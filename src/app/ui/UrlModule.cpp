/*
 * Shows the "Enter URL" window on the StreamingUrl command, plays its address through the URL
 * commands, and passes the player's buffering reports to the status bar when that bar is a
 * StatusBar.
 */
#include "UrlModule.h"

#include "MainWindow.h"
#include "StatusBar.h"
#include "app/Services.h"
#include "app/UrlCommands.h"
#include "playback/Player.h"
#include "video/ui/UrlWindow.h"

#include <QPointer>

namespace tavlo {

UrlModule::UrlModule(Services &services, MainWindow &window)
    : FeatureModule(services, window), m_urlWindow(std::make_unique<UrlWindow>(&window))
{
    handle(Command::StreamingUrl, [this] {
        m_urlWindow->show();
        m_urlWindow->raise();
        m_urlWindow->activateWindow();
    });
    connect(m_urlWindow.get(), &UrlWindow::playRequested, this, &UrlModule::play);
    if (auto *bar = qobject_cast<StatusBar *>(window.statusBar()))
        connect(&services.player(), &Player::buffering, bar, &StatusBar::showBuffering);
}

UrlModule::~UrlModule() = default;

void UrlModule::play(const QString &text)
{
    // Opening a stream keeps the window responsive: a second OK meanwhile
    // would only cut the first one short.
    if (m_opening)
        return;
    m_opening = true;
    const QPointer<UrlModule> alive(this);
    const bool started = services().urlCommands().playAddress(text);
    // Nothing of this module is touched after playAddress if it was destroyed meanwhile; the
    // window closes only when playback started, so a failed address stays for correction.
    if (!alive)
        return;
    m_opening = false;
    if (started)
        m_urlWindow->close();
}

} // namespace tavlo
