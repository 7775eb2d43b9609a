/*
 * Offers the player over D-Bus as an MPRIS media player. The root and player adaptors forward
 * calls here, and each method either performs the same commands the menus do or reads state back
 * from the player, transport, command dispatcher and playlists. Many service signals all restart
 * one zero-interval single-shot timer, so a burst of changes within one event-loop pass leads to a
 * single announceChanges call. That call compares a fresh snapshot of the changing properties with
 * the last one and sends PropertiesChanged with only the differences. The constructor registers
 * the object first and then asks for the bus name; the destructor gives back whichever it got.
 */
#include "app/Mpris.h"

#include "app/CommandDispatcher.h"
#include "app/DvdCommands.h"
#include "app/HandOverReceiver.h"
#include "app/Services.h"
#include "app/Transport.h"
#include "metadata/AudioCd.h"
#include "playback/Player.h"
#include "playlists/PlaylistEntry.h"
#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/GstHandles.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace tavlo {

namespace {

// The interface named as the first argument of each PropertiesChanged signal.
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// MPRIS has a single Shuffle flag: any of these four modes being on reads as shuffle, and turning
// it off clears all four.
constexpr Command kShuffles[] = {Command::ShuffleTracks, Command::ShufflePlaylists, Command::ShuffleAlbums,
                                 Command::ShuffleFolders};

// A playlist field holds "-" for what a file does not say.
bool known(const QString &field)
{
    // Empty and "-" both mean unknown, so such a field adds no metadata key.
    return !field.isEmpty() && field != QLatin1String("-");
}

// The protocols GStreamer's installed sources read; the in-process ones
// (application data, descriptors) mean nothing to another program.
QStringList gstreamerSchemes()
{
    // Lists every source element factory in the GStreamer registry at any rank, keeps those that
    // read from URIs, and collects their protocols in lower case. If GStreamer cannot be started,
    // the list is empty; duplicates are removed by the caller.
    QStringList schemes;
    if (!gsthandle::ensureGstreamer())
        return schemes;
    const gsthandle::ObjectListPtr factories(
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_SRC, GST_RANK_NONE));
    for (GList *item = factories.get(); item; item = item->next) {
        auto *factory = GST_ELEMENT_FACTORY(item->data);
        if (gst_element_factory_get_uri_type(factory) != GST_URI_SRC)
            continue;
        const gchar *const *protocols = gst_element_factory_get_uri_protocols(factory);
        for (; protocols && *protocols; ++protocols)
            schemes << QString::fromUtf8(*protocols).toLower();
    }
    schemes.removeAll(QStringLiteral("appsrc"));
    schemes.removeAll(QStringLiteral("fd"));
    return schemes;
}

} // namespace

Mpris::Mpris(Services &services, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_services(services), m_bus(std::move(bus)), m_rootAdaptor(*this), m_playerAdaptor(*this)
{
    m_changes.setSingleShot(true);
    m_changes.setInterval(0);
    connect(&m_changes, &QTimer::timeout, this, &Mpris::announceChanges);
    // Starting a single-shot timer that is already running restarts it, so every connected signal
    // below merges into one later announcement.
    auto changed = [this] { m_changes.start(); };

    Player &player = services.player();
    // The serial goes up before the announcement, so each start yields a new trackid, even when
    // the same file plays again.
    connect(&player, &Player::started, this, [this, changed] {
        ++m_trackSerial;
        changed();
    });
    connect(&player, &Player::stopped, this, changed);
    connect(&player, &Player::pausedChanged, this, changed);
    // Seeked is sent at once, not batched with the timer. Player positions are in milliseconds and
    // MPRIS uses microseconds: 1,500 ms becomes 1,500,000.
    connect(&player, &Player::seeked, this, [this](qint64 ms) { emit m_playerAdaptor.Seeked(ms * 1000); });
    connect(&services.transport(), &Transport::levelChanged, this, changed);
    // Of all the options, only the volume-range key changes what volume() reports.
    connect(&services.options(), &Options::changed, this, [changed](OptionKey key) {
        if (key == opt::System_VolSens) // the volume's range
            changed();
    });
    connect(&services.commands(), &CommandDispatcher::checkedChanged, this, changed);
    connect(&services.commands(), &CommandDispatcher::enabledChanged, this, changed);
    const PlaylistSet &set = services.playlists();
    connect(&set, &PlaylistSet::entryChanged, this, changed);
    connect(&set, &PlaylistSet::entriesInserted, this, changed);
    connect(&set, &PlaylistSet::entriesRemoved, this, changed);
    connect(&set, &PlaylistSet::entriesReordered, this, changed);
    connect(&set, &PlaylistSet::currentChanged, this, changed);
    connect(&set, &PlaylistSet::playlistsReset, this, changed);
    connect(&set, &PlaylistSet::playlistLoaded, this, changed);
    // Seeded with the state at construction, so the first announcement carries only later changes.
    m_announced = changingProperties();

    // Without a bus connection the object still works but stays unregistered, and announceChanges
    // stops before sending anything.
    if (!m_bus.isConnected())
        return;
    m_registered = m_bus.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAdaptors);
    if (!m_registered || !m_bus.interface())
        return;
    // A player started with RELOAD takes the name over from the one closing.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
        QString::fromLatin1(ServiceName), QDBusConnectionInterface::ReplaceExistingService,
        QDBusConnectionInterface::AllowReplacement);
    // The name counts as owned only when it was granted outright. A queued or failed request
    // leaves the flag false, so the destructor releases no name it never held.
    m_ownsName = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

Mpris::~Mpris()
{
    if (m_ownsName)
        m_bus.unregisterService(QString::fromLatin1(ServiceName));
    if (m_registered)
        m_bus.unregisterObject(QString::fromLatin1(ObjectPath));
}

void Mpris::quit()
{
    m_services.commands().perform(Command::Exit);
}

// Built on the first call and kept in m_schemes. The five built-in schemes keep the list
// non-empty, so it is never built twice.
QStringList Mpris::supportedUriSchemes() const
{
    if (m_schemes.isEmpty()) {
        m_schemes = QStringList{QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                                QStringLiteral("cdda"), QStringLiteral("dvd")}
                    + gstreamerSchemes();
        m_schemes.removeDuplicates();
    }
    return m_schemes;
}

// Built again on each call from the associated extension lists. "*.MKV" becomes the file name
// "x.mkv", and the MIME database maps that name to its types. The database's default type is left
// out, so an unknown extension adds nothing.
QStringList Mpris::supportedMimeTypes() const
{
    const Options &options = m_services.options();
    const QString lists = options.text(opt::Associations_vExt) + u';' + options.text(opt::Associations_aExt);
    const QMimeDatabase db;
    QStringList types;
    for (QString ext : lists.split(u';', Qt::SkipEmptyParts)) {
        ext = ext.trimmed();
        if (ext.startsWith(QLatin1String("*.")))
            ext = ext.mid(2);
        if (ext.isEmpty())
            continue;
        for (const QMimeType &type : db.mimeTypesForFileName(QStringLiteral("x.") + ext.toLower()))
            if (!type.isDefault())
                types << type.name();
    }
    types.removeDuplicates();
    types.sort();
    return types;
}

// Stopped starts playback with Play; paused resumes with Pause, which toggles; already playing
// does nothing.
void Mpris::play()
{
    const Player &player = m_services.player();
    if (!player.isActive())
        m_services.commands().perform(Command::Play);
    else if (player.isPaused())
        m_services.commands().perform(Command::Pause);
}

// Acts only while playing unpaused, since Pause toggles and would otherwise resume.
void Mpris::pause()
{
    const Player &player = m_services.player();
    if (player.isActive() && !player.isPaused())
        m_services.commands().perform(Command::Pause);
}

void Mpris::playPause()
{
    // As the tray's play/pause: Pause plays when nothing plays.
    m_services.commands().perform(Command::Pause);
}

void Mpris::stop()
{
    m_services.commands().perform(Command::Stop);
}

void Mpris::next()
{
    m_services.commands().perform(Command::Next);
}

void Mpris::previous()
{
    m_services.commands().perform(Command::Previous);
}

// The offset is in microseconds and the position in milliseconds. At 10,000 ms, an offset of
// -15,000,000 µs targets -5,000, which is clamped to 0. A target at or past the length goes to the
// next track instead.
void Mpris::seek(qint64 offsetUs)
{
    Player &player = m_services.player();
    if (!canSeek() || !player.takesSeeks())
        return;
    const qint64 target = player.position() + offsetUs / 1000;
    // Past the end is the next track; before the start, the start.
    if (target >= player.length()) {
        next();
        return;
    }
    player.seek(std::max<qint64>(0, target));
}

// Refused when the id is stale, the position is negative, or it lies past the length. A valid
// 2,500,000 µs seeks to 2,500 ms.
void Mpris::setPosition(const QDBusObjectPath &track, qint64 positionUs)
{
    Player &player = m_services.player();
    // A client that read an earlier track's id is too late.
    if (!canSeek() || track.path() != trackId().path() || positionUs < 0 || positionUs / 1000 > player.length())
        return;
    player.seek(positionUs / 1000);
}

bool Mpris::openUri(const QString &uri, QString *error)
{
    const QUrl url(uri);
    const QString scheme = url.scheme().toLower();
    PlaylistSet &set = m_services.playlists();
    // A disc track is added the way the command line adds it.
    if (scheme == QLatin1String("file") || isCdAddress(uri)) {
        const QString path = isCdAddress(uri) ? uri : url.toLocalFile();
        if (!isCdAddress(uri) && !QFileInfo(path).isFile()) {
            *error = QStringLiteral("No such file: %1").arg(path);
            return false;
        }
        int playlist = -1;
        int first = -1;
        // Only insertions made while handle() runs are seen, because the connection is dropped
        // right after. The first non-empty one gives the playlist and the first new row.
        const QMetaObject::Connection watch =
            connect(&set, &PlaylistSet::entriesInserted, this, [&](int p, int at, int count) {
                if (playlist < 0 && count > 0) {
                    playlist = p;
                    first = at;
                }
            });
        m_services.receiver().handle({HandOverCode::File, {path}, {}});
        disconnect(watch);
        if (playlist < 0) {
            *error = QStringLiteral("%1 was not added to a playlist").arg(path);
            return false;
        }
        m_services.playEntry(playlist, first);
        return true;
    }
    if (scheme == QLatin1String("dvd")) {
        // The player's own form keeps the drive or folder unescaped.
        if (m_services.dvd().openAddress(QStringLiteral("dvd://") + url.path()))
            return true;
        *error = QStringLiteral("No DVD-Video could be played from %1").arg(uri);
        return false;
    }
    // Any other address needs a listed scheme; a bare path, which has no scheme, is refused.
    if (scheme.isEmpty() || !supportedUriSchemes().contains(scheme)) {
        *error = QStringLiteral("Addresses of this kind are not played: %1").arg(uri);
        return false;
    }
    // An address has no tags to read: it becomes an entry as it is.
    if (set.count() == 0)
        set.createPlaylist();
    // With no title known, the whole URI is shown as the title.
    TrackInfo info = TrackInfo::forFile(uri);
    if (info.title.isEmpty())
        info.title = uri;
    // A negative index means the set refused the entry, which is reported as still loading.
    const int entry = set.addEntry(info);
    if (entry < 0) {
        *error = QStringLiteral("The playlist is still loading");
        return false;
    }
    m_services.playEntry(set.current(), entry);
    return true;
}

QString Mpris::playbackStatus() const
{
    const Player &player = m_services.player();
    if (!player.isActive())
        return QStringLiteral("Stopped");
    return player.isPaused() ? QStringLiteral("Paused") : QStringLiteral("Playing");
}

// Repeat track wins when both repeat items are checked.
QString Mpris::loopStatus() const
{
    const CommandDispatcher &commands = m_services.commands();
    if (commands.isChecked(Command::RepeatTrack))
        return QStringLiteral("Track");
    if (commands.isChecked(Command::RepeatAll))
        return QStringLiteral("Playlist");
    return QStringLiteral("None");
}

void Mpris::setLoopStatus(const QString &status)
{
    CommandDispatcher &commands = m_services.commands();
    // The repeat items toggle, as when the user picks them in the menu.
    auto want = [&commands](Command c, bool on) {
        if (commands.isChecked(c) != on)
            commands.perform(c);
    };
    if (status == QLatin1String("Track"))
        want(Command::RepeatTrack, true);
    else if (status == QLatin1String("Playlist"))
        want(Command::RepeatAll, true);
    else if (status == QLatin1String("None")) {
        want(Command::RepeatTrack, false);
        want(Command::RepeatAll, false);
    }
}

bool Mpris::shuffle() const
{
    const CommandDispatcher &commands = m_services.commands();
    return std::any_of(std::begin(kShuffles), std::end(kShuffles), [&](Command c) { return commands.isChecked(c); });
}

// On turns on track shuffle only and leaves the other modes as they are. Off toggles off each mode
// that is checked.
void Mpris::setShuffle(bool on)
{
    CommandDispatcher &commands = m_services.commands();
    if (on) {
        if (!commands.isChecked(Command::ShuffleTracks))
            commands.perform(Command::ShuffleTracks);
        return;
    }
    for (Command c : kShuffles)
        if (commands.isChecked(c))
            commands.perform(c);
}

double Mpris::volume() const
{
    const Transport &transport = m_services.transport();
    // Reported as a fraction of the maximum: level 50 of a maximum 100 gives 0.5.
    return double(transport.level()) / transport.maximum();
}

void Mpris::setVolume(double volume)
{
    Transport &transport = m_services.transport();
    if (std::isnan(volume))
        return;
    // NaN is ignored, and other values are clamped to 0 to 1, scaled and rounded: 0.333 with a
    // maximum of 100 sets level 33.
    transport.setLevel(int(std::lround(std::clamp(volume, 0.0, 1.0) * transport.maximum())));
}

qint64 Mpris::position() const
{
    return m_services.player().position() * 1000;
}

// NoTrack while stopped; otherwise a path ending in the serial, so serial 3 gives ".../track/3".
QDBusObjectPath Mpris::trackId() const
{
    if (!m_services.player().isActive())
        return QDBusObjectPath(QString::fromLatin1(NoTrack));
    return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/tavlo/track/%1").arg(m_trackSerial));
}

QVariantMap Mpris::metadata() const
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    const Player &player = m_services.player();
    if (!player.isActive())
        return map;
    const QString file = player.playingFile();
    const std::optional<NowPlayingTrack> track = m_services.playingTrack();
    // The player's length wins. If it is unknown, the playlist's duration in seconds is used, so
    // 200 s gives 200,000 ms, reported as 200,000,000 µs.
    qint64 lengthMs = player.length();
    if (lengthMs <= 0 && track)
        lengthMs = durationSeconds(track->duration) * 1000;
    if (lengthMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(lengthMs * 1000));
    map.insert(QStringLiteral("xesam:title"),
               track && known(track->title) ? track->title : file.section(u'/', -1));
    if (track && known(track->artist))
        map.insert(QStringLiteral("xesam:artist"), QStringList{track->artist});
    if (track && known(track->album))
        map.insert(QStringLiteral("xesam:album"), track->album);
    map.insert(QStringLiteral("xesam:url"),
               !isAddress(file) ? QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded()) : file);
    if (!m_artFile.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), QString::fromUtf8(QUrl::fromLocalFile(m_artFile).toEncoded()));
    return map;
}

void Mpris::setArtFile(const QString &file)
{
    // Setting the same file again announces nothing.
    if (file == m_artFile)
        return;
    m_artFile = file;
    m_changes.start();
}

int Mpris::playlistWithEntries() const
{
    const PlaylistSet &set = m_services.playlists();
    // The playing playlist is checked first, then the current one. Either counts only if its index
    // is valid and it has entries; otherwise the result is -1.
    for (int p : {set.playingPlaylist(), set.current()})
        if (p >= 0 && p < set.count() && set.entryCount(p) > 0)
            return p;
    return -1;
}

bool Mpris::canGoNext() const
{
    return m_services.commands().isEnabled(Command::Next) && playlistWithEntries() >= 0;
}

bool Mpris::canGoPrevious() const
{
    return m_services.commands().isEnabled(Command::Previous) && playlistWithEntries() >= 0;
}

bool Mpris::canPlay() const
{
    // Play also counts as possible while something is active, even when no playlist has entries.
    return m_services.commands().isEnabled(Command::Play)
           && (m_services.player().isActive() || playlistWithEntries() >= 0);
}

bool Mpris::canPause() const
{
    return m_services.commands().isEnabled(Command::Pause)
           && (m_services.player().isActive() || playlistWithEntries() >= 0);
}

// Needs a positive length, so a stream whose length is 0 cannot seek.
bool Mpris::canSeek() const
{
    const Player &player = m_services.player();
    return player.isActive() && player.length() > 0;
}

// The properties that announceChanges watches. Position is not among them, since it changes all
// the time; clients learn of jumps through Seeked instead.
QVariantMap Mpris::changingProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

void Mpris::announceChanges()
{
    const QVariantMap now = changingProperties();
    QVariantMap changed;
    // QVariant equality decides what counts as changed. A key missing from the last snapshot reads
    // as an invalid variant, so it always counts.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // The snapshot is updated even when nothing is sent, so later announcements compare against
    // the current state.
    m_announced = now;
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the changed values, and an empty list of invalidated names.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

} // namespace tavlo
