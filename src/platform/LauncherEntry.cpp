/*
 * Puts the playing progress on the program's icon by sending Update signals of the launcher-entry
 * interface, and answers Query for docks that ask later. The constructor derives the app uri and
 * the object path and registers the object so Query can be called. setProgress and clear first
 * check whether the icon would change, and only then call send.
 */
#include "platform/LauncherEntry.h"

#include <QDBusMessage>

#include <cmath>
#include <utility>

namespace tavlo {

namespace {

const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kProgress = QStringLiteral("progress");
const QString kProgressVisible = QStringLiteral("progress-visible");

// Snap's desktop profile lets an application send these signals only from
// /com/canonical/unity/launcherentry/<digits>; the digits are the djb2 hash
// of the app uri, as the reference library picks them.
QString pathFor(const QString &appUri)
{
    // djb2 over the UTF-8 bytes, wrapping modulo 2^32 as quint32 arithmetic does.
    quint32 hash = 5381;
    for (const char c : appUri.toUtf8())
        hash = hash * 33 + quint32(static_cast<unsigned char>(c));
    return QStringLiteral("/com/canonical/unity/launcherentry/") + QString::number(hash);
}

} // namespace

LauncherEntry::LauncherEntry(const QString &desktopFileId, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_appUri(QStringLiteral("application://") + desktopFileId),
      m_path(pathFor(m_appUri))
{
    // ExportScriptableSlots publishes the Q_SCRIPTABLE Query; without a bus nothing is registered,
    // and the destructor then skips unregistering.
    if (m_bus.isConnected())
        m_registered = m_bus.registerObject(m_path, this, QDBusConnection::ExportScriptableSlots);
}

LauncherEntry::~LauncherEntry()
{
    clear();
    if (m_registered && m_bus.isConnected())
        m_bus.unregisterObject(m_path);
}

void LauncherEntry::setProgress(double fraction)
{
    if (!m_bus.isConnected())
        return;
    // Negative values are caught here too, and values of 1 or more become exactly Steps below.
    if (!(fraction > 0)) // NaN as well
        fraction = 0;
    // 0.4567 gives lround(456.7) = 457 steps; a later 0.4571 also gives 457 and sends nothing.
    const int steps = fraction >= 1 ? Steps : int(std::lround(fraction * Steps));
    if (m_shown && steps == m_steps)
        return;
    m_shown = true;
    m_steps = steps;
    send({{kProgress, double(steps) / Steps}, {kProgressVisible, true}});
}

void LauncherEntry::setProgress(qint64 position, qint64 length)
{
    if (length <= 0)
        return;
    // 30000 of 120000 gives 0.25, which is 250 steps.
    setProgress(double(position) / double(length));
}

void LauncherEntry::clear()
{
    if (!m_shown || !m_bus.isConnected())
        return;
    m_shown = false;
    send({{kProgressVisible, false}});
}

QVariantMap LauncherEntry::Query() const
{
    // Reports the last steps even while hidden; the visibility flag tells the dock whether to draw
    // them.
    return {{kProgress, double(m_steps) / Steps}, {kProgressVisible, m_shown}};
}

void LauncherEntry::send(const QVariantMap &properties)
{
    QDBusMessage update = QDBusMessage::createSignal(m_path, kInterface, QStringLiteral("Update"));
    update << m_appUri << properties;
    m_bus.send(update);
}

} // namespace tavlo
