/*
 * Declares the bus face of the player. Q_CLASSINFO names each interface, and each Q_PROPERTY
 * becomes a bus property under its MPRIS name. Public slots become bus methods, and the Seeked
 * signal becomes a bus signal. Fixed answers are kept here; every other value comes from Mpris.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace tavlo {

class Mpris;

// The two interfaces of the media-player object as the bus sees them; each
// hands every call and property on to Mpris, which holds the logic.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRoot(Mpris &owner);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // These adaptors offer no org.mpris.MediaPlayer2.TrackList interface.
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Tavlo Media Player"); }
    // The installed desktop file, tavlo.desktop.
    QString desktopEntry() const { return QStringLiteral("tavlo"); }
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    Mpris &m_owner;
};

class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayer(Mpris &owner);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString &status);
    // Videos change speed only from the menu: the bus sees normal speed alone.
    double rate() const { return 1.0; }
    // Writes to Rate are accepted and dropped. MinimumRate and MaximumRate read the same rate(),
    // so clients see a range of exactly 1.0 to 1.0.
    void setRate(double) {}
    bool shuffle() const;
    void setShuffle(bool on);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // qlonglong maps to the D-Bus int64 type that MPRIS uses for Position, which it counts in
    // microseconds.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    // Always true; the individual Can* properties tell what applies at the moment.
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    // Qt fills the trailing QDBusMessage with the incoming call, and it is not part of the bus
    // signature. This lets OpenUri answer with its own error reply.
    void OpenUri(const QString &uri, const QDBusMessage &message);

signals:
    // No forwarding method of this adaptor emits Seeked.
    void Seeked(qlonglong position);

private:
    Mpris &m_owner;
};

} // namespace tavlo
