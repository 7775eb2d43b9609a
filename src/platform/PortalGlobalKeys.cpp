/*
 * Takes global keys through the desktop portal's GlobalShortcuts interface over D-Bus. grab,
 * release, grabMediaKeys and releaseMediaKeys only record the wanted rows and the media flag, then
 * ask scheduleBind for a single bind in the next event-loop turn. bind closes any open session and
 * requests a new one. The portal answers with a Response signal on a request object, and
 * onSessionCreated then sends BindShortcuts with every row and, if wanted, the media keys. Presses
 * arrive as Activated signals, which onActivated maps back to a row or a media key, but only for
 * the current session.
 */
#include "PortalGlobalKeys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QHash>
#include <QTimer>

namespace tavlo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRowPrefix = QStringLiteral("row-");

struct MediaShortcut {
    const char *id;
    const char *trigger;
    const char *description;
    GlobalKeys::MediaKey key;
};
// Each media key has a fixed id, the trigger name offered to the portal, and the key emitted when
// onActivated sees that id.
constexpr MediaShortcut kMediaShortcuts[] = {
    {"media-playpause", "XF86AudioPlay", "Play/Pause", GlobalKeys::MediaKey::PlayPause},
    {"media-stop", "XF86AudioStop", "Stop", GlobalKeys::MediaKey::Stop},
    {"media-next", "XF86AudioNext", "Next", GlobalKeys::MediaKey::Next},
    {"media-previous", "XF86AudioPrev", "Previous", GlobalKeys::MediaKey::Previous},
    {"media-mute", "XF86AudioMute", "Mute", GlobalKeys::MediaKey::Mute},
    {"media-volumeup", "XF86AudioRaiseVolume", "Volume up", GlobalKeys::MediaKey::VolumeUp},
    {"media-volumedown", "XF86AudioLowerVolume", "Volume down", GlobalKeys::MediaKey::VolumeDown},
};

// The names the portal's triggers use for keys (XKB keysym names).
QString keyName(const QString &name, bool keypad)
{
    if (keypad) {
        static const QHash<QString, QString> pad = {
            {QStringLiteral("*"), QStringLiteral("KP_Multiply")}, {QStringLiteral("+"), QStringLiteral("KP_Add")},
            {QStringLiteral("-"), QStringLiteral("KP_Subtract")}, {QStringLiteral("/"), QStringLiteral("KP_Divide")},
            {QStringLiteral("."), QStringLiteral("KP_Decimal")},  {QStringLiteral("="), QStringLiteral("KP_Equal")},
            {QStringLiteral("enter"), QStringLiteral("KP_Enter")},
        };
        // On the keypad a digit becomes "KP_5"; other keypad keys come from pad, and anything not
        // in it gives an empty name.
        if (name.size() == 1 && name.front().isDigit())
            return QStringLiteral("KP_") + name;
        return pad.value(name.toLower());
    }
    static const QHash<QString, QString> named = {
        {QStringLiteral("space"), QStringLiteral("space")},     {QStringLiteral("enter"), QStringLiteral("Return")},
        {QStringLiteral("return"), QStringLiteral("Return")},   {QStringLiteral("left"), QStringLiteral("Left")},
        {QStringLiteral("right"), QStringLiteral("Right")},     {QStringLiteral("up"), QStringLiteral("Up")},
        {QStringLiteral("down"), QStringLiteral("Down")},       {QStringLiteral("del"), QStringLiteral("Delete")},
        {QStringLiteral("delete"), QStringLiteral("Delete")},   {QStringLiteral("ins"), QStringLiteral("Insert")},
        {QStringLiteral("insert"), QStringLiteral("Insert")},   {QStringLiteral("home"), QStringLiteral("Home")},
        {QStringLiteral("end"), QStringLiteral("End")},         {QStringLiteral("pgup"), QStringLiteral("Prior")},
        {QStringLiteral("pageup"), QStringLiteral("Prior")},    {QStringLiteral("pgdown"), QStringLiteral("Next")},
        {QStringLiteral("pgdn"), QStringLiteral("Next")},       {QStringLiteral("pagedown"), QStringLiteral("Next")},
        {QStringLiteral("esc"), QStringLiteral("Escape")},      {QStringLiteral("escape"), QStringLiteral("Escape")},
        {QStringLiteral("tab"), QStringLiteral("Tab")},         {QStringLiteral("backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("pause"), QStringLiteral("Pause")},     {QStringLiteral("print"), QStringLiteral("Print")},
        {QStringLiteral("="), QStringLiteral("equal")},         {QStringLiteral("-"), QStringLiteral("minus")},
        {QStringLiteral("+"), QStringLiteral("plus")},          {QStringLiteral(","), QStringLiteral("comma")},
        {QStringLiteral("."), QStringLiteral("period")},        {QStringLiteral("/"), QStringLiteral("slash")},
        {QStringLiteral(";"), QStringLiteral("semicolon")},     {QStringLiteral("'"), QStringLiteral("apostrophe")},
        {QStringLiteral("["), QStringLiteral("bracketleft")},   {QStringLiteral("]"), QStringLiteral("bracketright")},
        {QStringLiteral("\\"), QStringLiteral("backslash")},    {QStringLiteral("`"), QStringLiteral("grave")},
    };
    const QString lower = name.toLower();
    // A single ASCII letter or digit is its own keysym name in lower case: "P" gives "p".
    if (name.size() == 1 && name.front().isLetterOrNumber() && name.front().unicode() < 0x80)
        return lower;
    // F1 to F24 keep their number; names starting "f0" are left out, and "F25" falls through to
    // named, which gives an empty name.
    if (lower.size() >= 2 && lower.front() == QLatin1Char('f') && !lower.startsWith(QLatin1String("f0"))) {
        bool ok = false;
        const int n = lower.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24)
            return QStringLiteral("F%1").arg(n);
    }
    // An empty result means the key has no known name, which makes portalTrigger return empty as
    // well.
    return named.value(lower);
}

} // namespace

// Marshals a shortcut as a D-Bus structure of its id and its property map, the element type of the
// list BindShortcuts takes.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcut &shortcut)
{
    arg.beginStructure();
    arg << shortcut.id << shortcut.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcut &shortcut)
{
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.properties;
    arg.endStructure();
    return arg;
}

QString portalTrigger(const QString &keyText)
{
    QString rest = keyText.trimmed();
    QStringList modifiers;
    bool keypad = false;
    const std::pair<QLatin1String, QString> prefixes[] = {
        {QLatin1String("Shift+"), QStringLiteral("SHIFT")},
        {QLatin1String("Ctrl+"), QStringLiteral("CTRL")},
        {QLatin1String("Alt+"), QStringLiteral("ALT")},
        {QLatin1String("Num+"), QString()},
    };
    // As on X11: a prefix counts only with a key after it ("Ctrl++").
    for (bool more = true; more;) {
        more = false;
        for (const auto &[text, modifier] : prefixes) {
            // The size test keeps a prefix with nothing after it as the key itself. Each pass
            // checks the prefixes in order, and passes repeat until none matches, so "Ctrl+Alt+P"
            // gives "CTRL+ALT+p" and "Ctrl++" gives "CTRL+plus".
            if (rest.size() > text.size() && rest.startsWith(text, Qt::CaseInsensitive)) {
                rest = rest.mid(text.size());
                // Num+ adds no modifier; it only sends the key to the keypad names.
                if (modifier.isEmpty())
                    keypad = true;
                else if (!modifiers.contains(modifier))
                    modifiers << modifier;
                more = true;
            }
        }
    }
    const QString key = keyName(rest, keypad);
    if (key.isEmpty())
        return {};
    modifiers << key;
    return modifiers.join(QLatin1Char('+'));
}

PortalGlobalKeys::PortalGlobalKeys(QDBusConnection bus, QObject *parent) : GlobalKeys(parent), m_bus(std::move(bus))
{
    // The custom types must be known to Qt D-Bus before a list of them can go into a message.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!m_bus.isConnected())
        return;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // Asks for the interface's version property and blocks up to three seconds; any error reply,
    // such as a missing portal or interface, leaves the object unavailable.
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, 3000);
    m_available = reply.type() == QDBusMessage::ReplyMessage;
    if (m_available) {
        // Connected once for the object's lifetime; onActivated then filters by the current
        // session.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusMessage)));
    }
}

PortalGlobalKeys::~PortalGlobalKeys()
{
    closeSession();
}

bool PortalGlobalKeys::grab(int row, const QString &keyText)
{
    // True means the portal exists and the key text has a trigger, not that the desktop accepted
    // the key; binding happens later, in bind.
    if (!m_available || portalTrigger(keyText).isEmpty())
        return false;
    // A new grab of the same row replaces its key text.
    m_rows[row] = keyText;
    scheduleBind();
    return true;
}

void PortalGlobalKeys::release(int row)
{
    if (m_rows.remove(row))
        scheduleBind();
}

int PortalGlobalKeys::grabMediaKeys()
{
    if (!m_available)
        return 0;
    m_media = true;
    scheduleBind();
    // The table's count, seven, whenever the portal exists; whether the desktop grants the keys is
    // not known at this point.
    return int(std::size(kMediaShortcuts));
}

void PortalGlobalKeys::releaseMediaKeys()
{
    if (!m_media)
        return;
    m_media = false;
    scheduleBind();
}

void PortalGlobalKeys::scheduleBind()
{
    // Several grabs and releases in one event-loop turn collapse into one bind, run from a
    // zero-time timer.
    if (m_bindPending)
        return;
    m_bindPending = true;
    QTimer::singleShot(0, this, &PortalGlobalKeys::bind);
}

QString PortalGlobalKeys::requestPath(const QString &token) const
{
    // The portal puts the request object under the caller's unique bus name, without its colon and
    // with dots turned into underscores: ":1.42" with token tavlo3 gives .../request/1_42/tavlo3.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void PortalGlobalKeys::bind()
{
    m_bindPending = false;
    // Every bind starts over with a new session that holds all current rows; when nothing is left
    // to hold, no session stays open.
    closeSession();
    if (m_rows.isEmpty() && !m_media)
        return;
    // m_serial grows with each request, so tokens, and with them request paths, do not repeat
    // within the process.
    const QString token = QStringLiteral("tavlo%1").arg(++m_serial);
    // The answer comes as a signal on the request object; listening starts
    // before asking, so that a quick answer is not missed.
    m_waitingRequest = requestPath(token);
    m_bus.connect(kService, m_waitingRequest, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, SLOT(onSessionCreated(uint, QVariantMap)));
    QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), token}};
    // Sent without waiting for a reply; the result arrives only through onSessionCreated.
    m_bus.send(create);
}

void PortalGlobalKeys::onSessionCreated(uint response, const QVariantMap &results)
{
    // Disconnected first so that a later signal on this path is not taken for a new answer.
    m_bus.disconnect(kService, m_waitingRequest, QStringLiteral("org.freedesktop.portal.Request"),
                     QStringLiteral("Response"), this, SLOT(onSessionCreated(uint, QVariantMap)));
    m_waitingRequest.clear();
    // Any non-zero response means the session was not created, so nothing is bound.
    if (response != 0)
        return;
    // A string by the portal's documentation; an object path from some backends.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session = handle.metaType() == QMetaType::fromType<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                           : handle.toString();
    if (m_session.isEmpty())
        return;

    QList<PortalShortcut> shortcuts;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        // Row ids are "row-" plus the row number, which onActivated parses back; the description
        // shown is the key text itself.
        shortcuts.append({kRowPrefix + QString::number(it.key()),
                          {{QStringLiteral("description"), it.value()},
                           {QStringLiteral("preferred_trigger"), portalTrigger(it.value())}}});
    }
    if (m_media) {
        for (const MediaShortcut &media : kMediaShortcuts) {
            shortcuts.append({QLatin1String(media.id),
                              {{QStringLiteral("description"), QString::fromLatin1(media.description)},
                               {QStringLiteral("preferred_trigger"), QString::fromLatin1(media.trigger)}}});
        }
    }
    QDBusMessage bindCall = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    // The arguments are the session path, the shortcuts, an empty parent window and options with a
    // fresh handle token; the answer to this request is not listened for.
    bindCall << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
             << QVariantMap{{QStringLiteral("handle_token"), QStringLiteral("tavlo%1").arg(++m_serial)}};
    m_bus.send(bindCall);
}

void PortalGlobalKeys::closeSession()
{
    if (m_session.isEmpty() || !m_bus.isConnected())
        return;
    m_bus.call(QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::NoBlock);
    // Cleared so that Activated signals from the closed session no longer match.
    m_session.clear();
}

void PortalGlobalKeys::onActivated(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // The first argument names the session the press belongs to; presses from an older session are
    // ignored.
    if (args.size() < 2 || m_session.isEmpty() || args.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    const QString id = args.at(1).toString();
    if (id.startsWith(kRowPrefix)) {
        bool ok = false;
        const int row = id.mid(kRowPrefix.size()).toInt(&ok);
        // A row released since binding no longer emits.
        if (ok && m_rows.contains(row))
            emit rowPressed(row);
        return;
    }
    for (const MediaShortcut &media : kMediaShortcuts) {
        // Media presses count only while the media keys are wanted.
        if (m_media && id == QLatin1String(media.id))
            emit mediaKeyPressed(media.key);
    }
}

} // namespace tavlo
