/*
 * TrayIcon owns the tray menu and the track-info pop-up, and talks to the desktop through a
 * TraySurface. That surface is the QSystemTrayIcon wrapper below unless the caller passes one in.
 * Mouse activations come back through the surface's activated callback and are mapped to press or
 * doubleClick, then to a TrayAction read from the options, which mostly ends as a signal. Hints
 * and balloons travel as plain text, and trayHintText and trayBalloonBody reshape them for a
 * StatusNotifierItem host or for the classic tray. A repeating one-second timer counts the balloon
 * delay, and m_standsIn records that the icon was shown only in place of a minimized window, so it
 * can go again when the window returns.
 */
#include "TrayIcon.h"

#include "TrackInfoPopup.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/TrayIconChoice.h"
#include "settings/ui/TrayIconImages.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QScreen>
#include <QTextDocument>

#include <utility>

namespace tavlo {

namespace {

class SystemTraySurface final : public TraySurface {
public:
    // The D-Bus probe runs once, here; the hint and balloon formats keep following that answer for
    // the surface's lifetime.
    explicit SystemTraySurface(QMenu *menu) : m_statusNotifier(hasStatusNotifierHost())
    {
        m_icon.setContextMenu(menu);
        // The std::function is called only while TrayIcon has set it; TrayIcon's destructor
        // empties it, so an activation during teardown calls nothing.
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (activated)
                activated(reason);
        });
    }

    void setHint(const QString &plainText) override
    {
        m_icon.setToolTip(trayHintText(plainText, m_statusNotifier));
    }

    void showBalloon(const QString &title, const QString &plainText, int msecs) override
    {
        // msecs goes to the desktop as the notification's timeout, while TrayIcon's own timer
        // removes the balloon as well.
        m_icon.showMessage(title, trayBalloonBody(plainText, m_statusNotifier), QSystemTrayIcon::Information, msecs);
    }

    void removeBalloon() override
    {
        // An empty message takes the classic tray's balloon away; a desktop
        // notification expires by itself after the time it was given, and an
        // empty one would only show an empty notification.
        if (!m_statusNotifier)
            m_icon.showMessage(QString(), QString());
    }

    void setVisible(bool on) override { m_icon.setVisible(on); }
    bool isVisible() const override { return m_icon.isVisible(); }
    void setIcon(const QIcon &icon) override { m_icon.setIcon(icon); }
    // Asks Qt about the whole session, not about this icon, so it can be true while the icon
    // itself is hidden.
    bool isAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

private:
    QSystemTrayIcon m_icon;
    // True when a StatusNotifierItem host was found at construction; chooses the text formats in
    // setHint and showBalloon and whether removeBalloon acts.
    bool m_statusNotifier;
};

// A single & in a Qt menu caption marks a shortcut letter, so it is doubled: "Rock & Roll" becomes
// "Rock && Roll" and shows as typed.
QString menuCaption(const QString &text)
{
    QString caption = text;
    return caption.replace(u'&', QStringLiteral("&&"));
}

} // namespace

std::unique_ptr<TraySurface> systemTraySurface(QMenu *menu)
{
    return std::make_unique<SystemTraySurface>(menu);
}

// A classic tool tip that looks like markup is shown as rich text, so the text is converted to
// HTML that shows it literally and without wrapping; an empty hint is passed on unchanged.
QString trayHintText(const QString &plainText, bool statusNotifierHost)
{
    if (statusNotifierHost || plainText.isEmpty())
        return plainText;
    return Qt::convertFromPlainText(plainText, Qt::WhiteSpaceNoWrap);
}

QString trayBalloonBody(const QString &plainText, bool statusNotifierHost)
{
    // The StatusNotifierItem host reads the body as markup, so "<" and "&" are escaped; the
    // classic tray shows the body as given.
    return statusNotifierHost ? plainText.toHtmlEscaped() : plainText;
}

// False with no session bus or no bus interface; otherwise true only when the
// StatusNotifierWatcher service is registered on the session bus.
bool hasStatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

// The menu is built before the surface is chosen because the default surface takes it as its
// context menu; an injected surface gets no menu from here.
TrayIcon::TrayIcon(const Options &options, QAction *mute, std::unique_ptr<TraySurface> surface, QObject *parent)
    : QObject(parent), m_options(options), m_menu(std::make_unique<QMenu>()),
      m_popup(std::make_unique<TrackInfoPopup>())
{
    m_menu->setObjectName(QStringLiteral("PopupMenu5"));
    m_smallPanel = m_menu->addAction(QStringLiteral("Small Panel"));
    m_smallPanel->setCheckable(true);
    // The check follows the compact window, not the click.
    connect(m_smallPanel, &QAction::triggered, this, [this] {
        // A checkable action has already flipped its check when triggered fires; flipping it back
        // leaves the check to setSmallPanelChecked, called once the compact window really changes.
        m_smallPanel->setChecked(!m_smallPanel->isChecked());
        emit smallPanelRequested();
    });
    // A null mute item is simply left out of the menu.
    if (mute)
        m_menu->addAction(mute);
    m_menu->addSeparator();
    m_playlistMenu = m_menu->addMenu(QStringLiteral("Playlist"));
    m_favoritesMenu = m_menu->addMenu(QStringLiteral("Favorites"));
    // Both submenus are rebuilt on each opening, so playlist names and favorites are current when
    // shown.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::rebuildSubmenus);

    m_surface = surface ? std::move(surface) : systemTraySurface(m_menu.get());
    m_surface->activated = [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); };

    // The timer repeats every BalloonStepMs until balloonStep stops it.
    m_balloonTimer.setInterval(BalloonStepMs);
    connect(&m_balloonTimer, &QTimer::timeout, this, &TrayIcon::balloonStep);

    // The first icon is set here; later ones follow only option changes that concern the tray
    // icon.
    refreshIcon();
    connect(&m_options, &Options::changed, this, [this](OptionKey key) {
        if (isTrayIconKey(key))
            refreshIcon();
    });
}

TrayIcon::~TrayIcon()
{
    // The callback captures this; emptying it keeps a late activation from reaching a TrayIcon
    // that is being destroyed.
    if (m_surface)
        m_surface->activated = nullptr;
}

void TrayIcon::setHint(const QString &plainText)
{
    // The plain text is kept, so hint() returns what was given rather than the surface's formatted
    // version.
    m_hint = plainText;
    m_surface->setHint(plainText);
}

void TrayIcon::showBalloon(const QString &title, const QString &text)
{
    m_balloonCount = 0;
    // qMax gives the desktop a timeout of at least 1 ms; with a delay of 0 or less the first timer
    // step already reaches the delay and removes the balloon.
    m_surface->showBalloon(title, text, qMax(1, m_options.integer(opt::Tray_Delay)));
    m_balloonTimer.start();
}

void TrayIcon::balloonStep()
{
    // With a delay of 2500 ms the count is 1000, 2000, then 3000, so the balloon goes about three
    // seconds after it showed.
    m_balloonCount += BalloonStepMs;
    // Reached or passed: a delay that is not a whole number of steps still ends.
    if (m_balloonCount < m_options.integer(opt::Tray_Delay))
        return;
    m_balloonCount = 0;
    m_balloonTimer.stop();
    m_surface->removeBalloon();
}

void TrayIcon::present(const Announcement &announcement)
{
    // Without a balloon only the hint changes; a balloon already counting keeps its countdown.
    if (!announcement.showBalloon) {
        setHint(announcement.trayHint);
        return;
    }
    // The old countdown stops and the old balloon goes first, so the new balloon gets the full
    // delay.
    m_balloonTimer.stop();
    m_surface->removeBalloon();
    setHint(announcement.trayHint);
    showBalloon(announcement.balloonTitle, announcement.balloonText);
}

void TrayIcon::setVisible(bool on)
{
    m_surface->setVisible(on);
}

bool TrayIcon::isVisible() const
{
    return m_surface->isVisible();
}

void TrayIcon::hideUnlessAlwaysShown()
{
    if (!m_options.flag(opt::Tray_AlwaysShow))
        m_surface->setVisible(false);
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon = icon;
    m_surface->setIcon(icon);
}

void TrayIcon::refreshIcon()
{
    setIcon(trayIconFor(m_options));
}

void TrayIcon::standIn()
{
    // Only an icon that this call made visible is marked, so an icon that was already showing is
    // not hidden when the window returns.
    if (m_surface->isVisible())
        return;
    m_surface->setVisible(true);
    m_standsIn = true;
}

void TrayIcon::mainWindowMinimized(bool minimized)
{
    if (!minimized) {
        if (std::exchange(m_standsIn, false))
            hideUnlessAlwaysShown();
        return;
    }
    // Without a tray there would be no way back to a hidden window: it stays
    // minimized in the task bar instead.
    const bool hide = m_options.flag(opt::Tray_Autohide) && m_surface->isAvailable();
    // The icon appears when the window is about to be hidden, or when "Show when minimized" asks
    // for it anyway.
    if (hide || m_options.flag(opt::Tray_ShowWM))
        standIn();
    // Hidden once the minimizing is over: a window minimized by the program
    // is shown (minimized) right after its state changes.
    if (hide && m_window)
        QMetaObject::invokeMethod(
            m_window, [window = m_window] {
                // The QPointer copy is null if the window is gone by then, and a window restored
                // in the meantime is not minimized, so it stays shown.
                if (window && window->isMinimized())
                    window->hide();
            },
            Qt::QueuedConnection);
}

void TrayIcon::showMainWindowAtStart()
{
    if (!m_window)
        return;
    if (!m_options.flag(opt::Tray_ToTray)) {
        m_window->show();
        return;
    }
    // Reached only with "Minimize to tray at startup" on.
    if (!m_surface->isAvailable()) {
        // No tray to come back from: the task bar keeps it.
        m_window->showMinimized();
        return;
    }
    // The icon is marked as standing in, so the window's return hides it unless "Always show" is
    // ticked.
    standIn();
    // Minimized while hidden, so every way back (the tray, a second start)
    // shows it normal and lets the icon go.
    m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

void TrayIcon::setSmallPanelChecked(bool on)
{
    m_smallPanel->setChecked(on);
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Context needs nothing here because the menu is the icon's own context menu; Unknown is
    // ignored.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        press(Qt::LeftButton);
        break;
    case QSystemTrayIcon::MiddleClick:
        press(Qt::MiddleButton);
        break;
    case QSystemTrayIcon::DoubleClick:
        doubleClick();
        break;
    case QSystemTrayIcon::Context:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

static TrayAction storedAction(const Options &options, OptionKey key)
{
    const int n = options.integer(key);
    // A stored number outside the enum turns into Disable: 7 or -1 gives Disable, 3 gives Restore.
    if (n < 0 || n > int(TrayAction::ShowTrackInfo))
        return TrayAction::Disable;
    return TrayAction(n);
}

void TrayIcon::press(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        return;
    // The compact window is raised on every left or middle press, whether or not that button's
    // action is enabled.
    if (m_compact && m_compact->isVisible()) {
        m_compact->raise();
        m_compact->activateWindow();
    }
    // Both buttons perform the one single-click action, each behind its own flag; doubleClick has
    // no such flag.
    const bool enabled = (button == Qt::LeftButton && m_options.flag(opt::Tray_LeftBtn))
                         || (button == Qt::MiddleButton && m_options.flag(opt::Tray_MidBtn));
    if (enabled)
        perform(storedAction(m_options, opt::Tray_SClick), false);
}

void TrayIcon::doubleClick()
{
    perform(storedAction(m_options, opt::Tray_DClick), true);
}

void TrayIcon::perform(TrayAction action, bool fromDoubleClick)
{
    switch (action) {
    case TrayAction::Disable:
        break;
    case TrayAction::PlayPause:
        emit playPauseRequested();
        break;
    case TrayAction::FileProperties:
        emit filePropertiesRequested();
        break;
    case TrayAction::Restore:
        // Only a double click hides the icon before restoring; a single click leaves it as it is.
        if (fromDoubleClick)
            hideUnlessAlwaysShown();
        emit restoreRequested();
        break;
    case TrayAction::VolumeControl:
        // The pointer position is read when the action runs, not when the desktop reported the
        // click.
        emit volumeControlRequested(QCursor::pos());
        break;
    case TrayAction::NextTrack:
        emit nextRequested();
        break;
    case TrayAction::ShowTrackInfo:
        toggleTrackInfo();
        break;
    }
}

void TrayIcon::toggleTrackInfo()
{
    // With no track source this is the same as nothing playing: the pop-up is hidden.
    const std::optional<NowPlayingTrack> track = m_trackSource ? m_trackSource() : std::nullopt;
    if (m_popup->isVisible() || !track) {
        m_popup->hide();
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    // A fixed 800×600 area stands in for the work area when there is no primary screen.
    m_popup->showTrack(*track, screen ? screen->availableGeometry() : QRect(0, 0, 800, 600));
}

void TrayIcon::rebuildSubmenus()
{
    m_playlistMenu->clear();
    if (m_playlists) {
        for (int i = 0; i < m_playlists->count(); ++i) {
            QAction *item = m_playlistMenu->addAction(menuCaption(m_playlists->at(i).name));
            // Each item captures its index at build time; rebuilding on each opening keeps the
            // index matching the playlist set as it is then.
            connect(item, &QAction::triggered, this, [this, i] { emit playlistChosen(i); });
        }
    }

    m_favoritesMenu->clear();
    if (m_favorites) {
        const QList<QAction *> items = m_favorites->actions();
        // The source menu's first three items and its separators are skipped; the remaining
        // actions are added themselves, not copies of them.
        for (qsizetype i = 3; i < items.size(); ++i)
            if (!items.at(i)->isSeparator())
                m_favoritesMenu->addAction(items.at(i));
    }
    // An empty submenu gets a "..." item.
    if (m_favoritesMenu->isEmpty())
        m_favoritesMenu->addAction(QStringLiteral("..."));
}

QPoint TrayIcon::volumePopupPosition(const QPoint &pointer, const QRect &workArea, int popupHeight)
{
    // For a pointer at x 500, a work area whose bottom is 1079 and a 200 px pop-up, the result is
    // (485, 875): 15 px left of the pointer and 5 px above the work area's lower edge, whatever
    // the pointer's height.
    return {pointer.x() - 15, workArea.bottom() + 1 - popupHeight - 5};
}

} // namespace tavlo
