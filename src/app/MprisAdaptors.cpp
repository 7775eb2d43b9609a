/*
 * Forwards each bus property read, property write and method call of the two media-player
 * interfaces to the owning Mpris. The adaptors keep no state beyond that reference. OpenUri is the
 * one place that sends an answer of its own: a failed open becomes an error reply instead of the
 * usual empty one.
 */
#include "app/MprisAdaptors.h"

#include "app/Mpris.h"

#include <QDBusConnection>

namespace tavlo {

// Giving the owner as QObject parent is how QDBusAbstractAdaptor attaches these interfaces to the
// object that Mpris puts on the bus.
MprisRoot::MprisRoot(Mpris &owner) : QDBusAbstractAdaptor(&owner), m_owner(owner) {}

QStringList MprisRoot::supportedUriSchemes() const
{
    return m_owner.supportedUriSchemes();
}

QStringList MprisRoot::supportedMimeTypes() const
{
    return m_owner.supportedMimeTypes();
}

void MprisRoot::Raise()
{
    m_owner.raise();
}

void MprisRoot::Quit()
{
    m_owner.quit();
}

MprisPlayer::MprisPlayer(Mpris &owner) : QDBusAbstractAdaptor(&owner), m_owner(owner) {}

QString MprisPlayer::playbackStatus() const
{
    return m_owner.playbackStatus();
}

QString MprisPlayer::loopStatus() const
{
    return m_owner.loopStatus();
}

void MprisPlayer::setLoopStatus(const QString &status)
{
    m_owner.setLoopStatus(status);
}

bool MprisPlayer::shuffle() const
{
    return m_owner.shuffle();
}

void MprisPlayer::setShuffle(bool on)
{
    m_owner.setShuffle(on);
}

QVariantMap MprisPlayer::metadata() const
{
    return m_owner.metadata();
}

double MprisPlayer::volume() const
{
    return m_owner.volume();
}

void MprisPlayer::setVolume(double volume)
{
    m_owner.setVolume(volume);
}

qlonglong MprisPlayer::position() const
{
    return m_owner.position();
}

bool MprisPlayer::canGoNext() const
{
    return m_owner.canGoNext();
}

bool MprisPlayer::canGoPrevious() const
{
    return m_owner.canGoPrevious();
}

bool MprisPlayer::canPlay() const
{
    return m_owner.canPlay();
}

bool MprisPlayer::canPause() const
{
    return m_owner.canPause();
}

bool MprisPlayer::canSeek() const
{
    return m_owner.canSeek();
}

void MprisPlayer::Next()
{
    m_owner.next();
}

void MprisPlayer::Previous()
{
    m_owner.previous();
}

void MprisPlayer::Pause()
{
    m_owner.pause();
}

void MprisPlayer::PlayPause()
{
    m_owner.playPause();
}

void MprisPlayer::Stop()
{
    m_owner.stop();
}

void MprisPlayer::Play()
{
    m_owner.play();
}

// The offset is in microseconds, the unit Mpris::seek takes.
void MprisPlayer::Seek(qlonglong offset)
{
    m_owner.seek(offset);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    m_owner.setPosition(trackId, position);
}

void MprisPlayer::OpenUri(const QString &uri, const QDBusMessage &message)
{
    QString error;
    // On success the slot returns and Qt sends the normal empty reply. On failure, setDelayedReply
    // stops that automatic reply, so the caller receives only the InvalidArgs error carrying
    // openUri's reason.
    if (m_owner.openUri(uri, &error))
        return;
    // The caller learns why nothing plays.
    message.setDelayedReply(true);
    m_owner.bus().send(message.createErrorReply(QDBusError::InvalidArgs, error));
}

} // namespace tavlo
