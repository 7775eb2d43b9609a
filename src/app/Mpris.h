#pragma once

#include "app/MprisAdaptors.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace tavlo {

class Services;

// The player as the desktop's media-player service (MPRIS 2): sound menus,
// media keys of the desktop and `playerctl` see what plays and drive it.
// Every action is the command the menus perform, through the dispatcher, so
// it works with no window; only Raise needs one, and asks for it by signal.
// With no session bus there is no service, and nothing is said.
class Mpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ServiceName = "org.mpris.MediaPlayer2.tavlo";
    static constexpr const char *ObjectPath = "/org/mpris/MediaPlayer2";
    // The track id while nothing plays.
    static constexpr const char *NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    explicit Mpris(Services &services, QDBusConnection bus = QDBusConnection::sessionBus(),
                   QObject *parent = nullptr);
    ~Mpris() override;

    // Whether the object is on the bus (the name may still belong to another player).
    bool isRegistered() const { return m_registered; }
    QDBusConnection bus() const { return m_bus; }

    // org.mpris.MediaPlayer2
    void raise() { emit raiseRequested(); }
    void quit();
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

    // org.mpris.MediaPlayer2.Player
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qint64 offsetUs);
    void setPosition(const QDBusObjectPath &track, qint64 positionUs);
    // Adds the item as a hand-over of a file would and plays it; false, with
    // the reason, for what could not be added.
    bool openUri(const QString &uri, QString *error);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString &status);
    bool shuffle() const;
    void setShuffle(bool on);
    double volume() const;
    void setVolume(double volume);
    qint64 position() const;
    QVariantMap metadata() const;
    // The picture shown for the playing track (empty: none); it becomes mpris:artUrl.
    void setArtFile(const QString &file);
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

signals:
    // Raise: the main window is to be shown and brought to the front.
    void raiseRequested();

private:
    // The properties that announce their changes, by name, as they are now.
    QVariantMap changingProperties() const;
    // Sends PropertiesChanged for what differs from the last announcement.
    void announceChanges();
    QDBusObjectPath trackId() const;
    int playlistWithEntries() const;

    Services &m_services;
    QDBusConnection m_bus;
    MprisRoot m_rootAdaptor;
    MprisPlayer m_playerAdaptor;
    bool m_registered = false;
    bool m_ownsName = false;
    // Each item that starts is a track of its own.
    quint64 m_trackSerial = 0;
    QVariantMap m_announced;
    QTimer m_changes; // gathers the changes of one event loop pass into one signal
    mutable QStringList m_schemes;
    QString m_artFile;
};

} // namespace tavlo
