/*
 * Holds off the screen saver over D-Bus in one of two modes. inhibit() first calls Inhibit on each
 * known object path and keeps the cookie and path that succeed. Failing that, it sends
 * SimulateUserActivity once and, if that is accepted, repeats it from a timer. uninhibit() ends
 * whichever mode is active: it stops the timer, or sends UnInhibit with the cookie. Blocking calls
 * wait at most two seconds, and an unreachable service ends the search at once.
 */
#include "ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace tavlo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// The freedesktop path first; older KDE and some proxies serve only the short one.
const QString kPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};

// A healthy service answers at once; a hung one must not freeze the window.
constexpr int kCallTimeoutMs = 2000;

// Every call goes to the same service and interface; only the path and the method vary.
QDBusMessage methodCall(const QString &path, const QString &method)
{
    return QDBusMessage::createMethodCall(kService, path, kInterface, method);
}

// Errors after which asking again elsewhere is pointless.
bool serviceUnreachable(const QDBusMessage &reply)
{
    // Any other error, such as an unknown object or method, lets the caller try the next path.
    const QDBusError::ErrorType type = QDBusError(reply).type();
    return type == QDBusError::ServiceUnknown || type == QDBusError::NoReply || type == QDBusError::Timeout
        || type == QDBusError::Disconnected || type == QDBusError::NoServer;
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    // Sent to the path that answered in startKeepAlive. Replies are not awaited.
    connect(&m_keepAlive, &QTimer::timeout, this,
            [this] { m_bus.asyncCall(methodCall(m_path, QStringLiteral("SimulateUserActivity"))); });
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    uninhibit();
}

bool ScreenSaverInhibitor::inhibit(const QString &reason)
{
    if (m_held)
        return true;
    if (!m_bus.isConnected())
        return false;
    // The keep-alive is tried only when callInhibit returned false.
    m_held = callInhibit(reason) || startKeepAlive();
    return m_held;
}

bool ScreenSaverInhibitor::callInhibit(const QString &reason)
{
    for (const QString &path : kPaths) {
        QDBusMessage call = methodCall(path, QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << reason;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        // A usable reply carries exactly one argument that converts to an unsigned cookie.
        // Anything else counts as a refusal on this path.
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
            bool ok = false;
            const uint cookie = reply.arguments().constFirst().toUInt(&ok);
            if (ok) {
                m_cookie = cookie;
                m_path = path;
                return true;
            }
        }
        if (serviceUnreachable(reply))
            return false;
    }
    return false;
}

bool ScreenSaverInhibitor::startKeepAlive()
{
    for (const QString &path : kPaths) {
        const QDBusMessage reply
            = m_bus.call(methodCall(path, QStringLiteral("SimulateUserActivity")), QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            m_path = path;
            m_keepAlive.start(m_keepAliveMs);
            return true;
        }
        if (serviceUnreachable(reply))
            return false;
    }
    return false;
}

void ScreenSaverInhibitor::uninhibit()
{
    if (!m_held)
        return;
    // Cleared first, so the destructor's call after an explicit uninhibit() returns at once.
    m_held = false;
    // In keep-alive mode there is no cookie, so stopping the timer is all that is needed.
    if (m_keepAlive.isActive()) {
        m_keepAlive.stop();
        return;
    }
    QDBusMessage call = methodCall(m_path, QStringLiteral("UnInhibit"));
    call << m_cookie;
    // No need to wait: the service also drops a cookie when our connection closes.
    m_bus.asyncCall(call);
}

} // namespace tavlo
