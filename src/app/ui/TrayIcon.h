#pragma once

#include "app/NowPlaying.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>


namespace tavlo {

class Options;
class PlaylistSet;
class TrackInfoPopup;

// The items of "Single click:" and "Double click:", as stored.
enum class TrayAction { Disable, PlayPause, FileProperties, Restore, VolumeControl, NextTrack, ShowTrackInfo };

// The desktop's side of the tray icon. Texts come in as plain text; each
// surface turns them into whatever its desktop shows them as.
class TraySurface {
public:
    virtual ~TraySurface() = default;
    virtual void setHint(const QString &plainText) = 0;
    // A notification that the desktop may remove by itself after `msecs`.
    virtual void showBalloon(const QString &title, const QString &plainText, int msecs) = 0;
    virtual void removeBalloon() = 0;
    virtual void setVisible(bool on) = 0;
    virtual bool isVisible() const = 0;
    virtual void setIcon(const QIcon &icon) = 0;
    // Whether the desktop has a tray to show the icon in.
    virtual bool isAvailable() const { return true; }

    // Set by the tray icon: the mouse actions as the desktop reports them.
    std::function<void(QSystemTrayIcon::ActivationReason)> activated;
};

// The desktop's notification area through QSystemTrayIcon.
std::unique_ptr<TraySurface> systemTraySurface(QMenu *menu);

// How a hint or notification body must be written so that the desktop shows
// the plain text as it is. With a StatusNotifierItem host the hint is a plain
// title and the body is markup; with the classic tray the hint is a tool tip
// (rich text when it looks like it) and the body is plain.
QString trayHintText(const QString &plainText, bool statusNotifierHost);
QString trayBalloonBody(const QString &plainText, bool statusNotifierHost);
// Whether the session has a StatusNotifierItem host (Qt then uses it).
bool hasStatusNotifierHost();

// The tray icon: its hint, the balloon with its timer, the mouse actions of
// the options, the track-info pop-up and the tray menu. What needs the player
// is asked for through the signals.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int BalloonStepMs = 1000;

    // `mute` is the Mute command's item, shown in the menu as it is. Without a
    // surface, the desktop's tray is used.
    TrayIcon(const Options &options, QAction *mute, std::unique_ptr<TraySurface> surface = {},
             QObject *parent = nullptr);
    ~TrayIcon() override;

    QMenu *menu() const { return m_menu.get(); }
    TrackInfoPopup *trackInfoPopup() const { return m_popup.get(); }

    void setHint(const QString &plainText);
    QString hint() const { return m_hint; }
    // Shows the balloon; it is removed after the balloon delay.
    void showBalloon(const QString &title, const QString &text);
    bool isBalloonCounting() const { return m_balloonTimer.isActive(); }
    // The tray's part of an announcement: the hint, and the balloon when asked.
    void present(const Announcement &announcement);

    void setVisible(bool on);
    bool isVisible() const;
    // Hides the icon unless "Always show" is ticked.
    void hideUnlessAlwaysShown();
    void setIcon(const QIcon &icon);
    // The picture the tray options choose, kept up to date as they change.
    QIcon icon() const { return m_icon; }

    // The window the icon stands in for when it hides to the tray.
    void setMainWindow(QWidget *window) { m_window = window; }
    // "Show when minimized" and "Autohide window": the main window was
    // minimized or came back.
    void mainWindowMinimized(bool minimized);
    // Shows the main window as the player starts; with "Minimize to tray at
    // startup" only the icon shows.
    void showMainWindowAtStart();

    // A press brings this window to the front when it shows (the compact window).
    void setCompactWindow(QWidget *window) { m_compact = window; }
    // The playing entry while something plays; nothing otherwise.
    void setTrackSource(std::function<std::optional<NowPlayingTrack>()> source) { m_trackSource = std::move(source); }
    // The menu's "Playlist" submenu lists these playlists' captions.
    void setPlaylists(const PlaylistSet *set) { m_playlists = set; }
    // The menu's "Favorites" submenu repeats this menu's items from the fourth on.
    void setFavoritesMenu(QMenu *menu) { m_favorites = menu; }
    void setSmallPanelChecked(bool on);

    // The mouse on the icon. The right button only opens the menu.
    void press(Qt::MouseButton button);
    void doubleClick();
    void perform(TrayAction action, bool fromDoubleClick);
    void toggleTrackInfo();
    // Rebuilds the "Playlist" and "Favorites" submenus (done as the menu opens).
    void rebuildSubmenus();
    QMenu *playlistMenu() const { return m_playlistMenu; }
    QMenu *favoritesMenu() const { return m_favoritesMenu; }
    QAction *smallPanelAction() const { return m_smallPanel; }

    // Where the volume pop-up opens for a pointer at `pointer`.
    static QPoint volumePopupPosition(const QPoint &pointer, const QRect &workArea, int popupHeight);

signals:
    void playPauseRequested();
    void filePropertiesRequested();
    // Hide the compact window, show, restore and raise the main window.
    void restoreRequested();
    // Toggle the volume pop-up; `pointer` is where the mouse was.
    void volumeControlRequested(const QPoint &pointer);
    void nextRequested();
    void smallPanelRequested();
    void playlistChosen(int index);

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void balloonStep();
    void refreshIcon();
    // Shows the icon in the window's place; it goes again when the window is back.
    void standIn();

    const Options &m_options;
    std::unique_ptr<QMenu> m_menu;
    QMenu *m_playlistMenu = nullptr;
    QMenu *m_favoritesMenu = nullptr;
    QAction *m_smallPanel = nullptr;
    std::unique_ptr<TraySurface> m_surface;
    std::unique_ptr<TrackInfoPopup> m_popup;
    QPointer<QWidget> m_compact;
    QPointer<QWidget> m_window;
    QPointer<QMenu> m_favorites;
    const PlaylistSet *m_playlists = nullptr;
    std::function<std::optional<NowPlayingTrack>()> m_trackSource;
    QString m_hint;
    QTimer m_balloonTimer;
    int m_balloonCount = 0;
    QIcon m_icon;
    bool m_standsIn = false; // shown only while the window is away
};

} // namespace tavlo
