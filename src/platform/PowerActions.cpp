/*
 * Shuts down, hibernates, logs off or locks by calling systemd-logind over D-Bus, with every call
 * made asynchronously through call() and answered in a callback. request() marks the object busy
 * and starts one of two chains: for shut down and hibernate, askThenRequest() asks the matching
 * Can* method and then sends the request itself; for log off and lock, findSession() walks a list
 * of session lookups and onSession() sends Lock or Terminate to the session found. Each chain ends
 * in succeed() or fail(), which clear m_busy and emit finished(). m_action is set before the first
 * call because the callbacks read it later. A request refused at the start goes through
 * finishLater() instead and leaves m_busy and m_action alone.
 */
#include "PowerActions.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace tavlo {

namespace {

// logind's bus name and manager object, and the two interfaces used: the manager for questions and
// power requests, the session for Lock and Terminate.
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// logind answers questions at once.
constexpr int kQueryTimeoutMs = 10000;
// The request itself may wait for the user to type a password for polkit.
constexpr int kRequestTimeoutMs = 5 * 60 * 1000;

// Opening words of every failure message; fail() appends ": " and the reason. A value outside the
// enum gives an empty prefix.
QString failurePrefix(PowerAction action)
{
    switch (action) {
    case PowerAction::Shutdown:
        return QStringLiteral("The computer was not shut down");
    case PowerAction::Hibernate:
        return QStringLiteral("The computer did not hibernate");
    case PowerAction::LogOff:
        return QStringLiteral("The session was not logged off");
    case PowerAction::Lock:
        return QStringLiteral("The session was not locked");
    }
    return {};
}

// Prefers logind's readable text and falls back to the error name when the text is empty.
QString errorText(const QDBusMessage &reply)
{
    const QString text = reply.errorMessage();
    return text.isEmpty() ? reply.errorName() : text;
}

// Anything but a method reply counts as failure, so error replies and the error Qt D-Bus produces
// on a timeout are treated alike.
bool isError(const QDBusMessage &reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

} // namespace

// Registration lets finished() carry a PowerResult across queued connections.
PowerActions::PowerActions(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    qRegisterMetaType<tavlo::PowerResult>();
}

bool PowerActions::endsSession(PowerAction action)
{
    return action == PowerAction::Shutdown || action == PowerAction::LogOff;
}

void PowerActions::request(PowerAction action)
{
    // A refusal here does not touch m_busy or m_action, so the request still running keeps its
    // state and its own result.
    if (m_busy) {
        finishLater({action, false,
                     failurePrefix(action) + QStringLiteral(": another power request is still waiting for an answer.")});
        return;
    }
    if (!m_bus.isConnected()) {
        finishLater({action, false, failurePrefix(action) + QStringLiteral(": the system bus is not available.")});
        return;
    }
    m_busy = true;
    m_action = action;
    switch (action) {
    case PowerAction::Shutdown:
        askThenRequest(QStringLiteral("CanPowerOff"), QStringLiteral("PowerOff"));
        break;
    case PowerAction::Hibernate:
        askThenRequest(QStringLiteral("CanHibernate"), QStringLiteral("Hibernate"));
        break;
    case PowerAction::LogOff:
    case PowerAction::Lock: {
        // The session the desktop gave us first; the process's own session
        // next (absent when the desktop starts programs in their own scopes);
        // last logind's pick of the caller's display session.
        m_lookups.clear();
        const QString id = qEnvironmentVariable("XDG_SESSION_ID");
        if (!id.isEmpty())
            m_lookups.push_back({QStringLiteral("GetSession"), id});
        // logind's GetSessionByPID takes an unsigned 32-bit pid, hence the uint.
        m_lookups.push_back({QStringLiteral("GetSessionByPID"), uint(QCoreApplication::applicationPid())});
        m_lookups.push_back({QStringLiteral("GetSession"), QStringLiteral("auto")});
        // Starts at the first lookup with no error yet; the first failure's text is the one
        // reported if every lookup misses.
        findSession(0, {});
        break;
    }
    }
}

void PowerActions::call(const QString &path, const QString &interface, const QString &method,
                        const QVariantList &arguments, int timeoutMs, ReplyHandler onReply)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    // Lets polkit prompt also for the calls that have no "interactive" argument.
    message.setInteractiveAuthorizationAllowed(true);
    // The watcher is a child of this object, so destroying PowerActions also drops any pending
    // reply and its handler.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [onReply = std::move(onReply)](QDBusPendingCallWatcher *w) {
                // deleteLater because the watcher is still emitting; the reply is read before the
                // deletion takes effect.
                w->deleteLater();
                onReply(w->reply());
            });
}

void PowerActions::askThenRequest(const QString &askMethod, const QString &requestMethod)
{
    call(kManagerPath, kManager, askMethod, {}, kQueryTimeoutMs, [this, requestMethod](const QDBusMessage &reply) {
        if (isError(reply)) {
            fail(errorText(reply));
            return;
        }
        // The Can* methods answer with a string; "na" means the machine lacks the feature, and any
        // answer other than "yes" or "challenge" is taken as a refusal.
        const QString answer = reply.arguments().value(0).toString();
        if (answer == QLatin1String("na")) {
            fail(m_action == PowerAction::Hibernate ? QStringLiteral("this computer cannot hibernate.")
                                                    : QStringLiteral("this computer cannot be shut down from here."));
            return;
        }
        // "challenge" means polkit will ask for a password, which the request allows.
        if (answer != QLatin1String("yes") && answer != QLatin1String("challenge")) {
            fail(QStringLiteral("you are not allowed to do this."));
            return;
        }
        if (!saveIfLeaving())
            return;
        // The single true is the "interactive" argument of PowerOff and Hibernate.
        send(kManagerPath, kManager, requestMethod, {true});
    });
}

// Tries the lookups in order, each reply starting the next attempt. Example: with XDG_SESSION_ID
// unset the list has two entries; if GetSessionByPID fails with error E and GetSession("auto")
// fails too, attempt reaches 2, equal to the size, and the message quotes E.
void PowerActions::findSession(size_t attempt, const QString &firstError)
{
    if (attempt >= m_lookups.size()) {
        fail(QStringLiteral("the login session of the player was not found (%1).").arg(firstError));
        return;
    }
    const SessionLookup &lookup = m_lookups[attempt];
    call(kManagerPath, kManager, lookup.method, {lookup.argument}, kQueryTimeoutMs,
         [this, attempt, firstError](const QDBusMessage &reply) {
             const QDBusObjectPath path = reply.arguments().value(0).value<QDBusObjectPath>();
             // An error reply and an empty object path both count as a miss.
             if (!isError(reply) && !path.path().isEmpty()) {
                 onSession(path.path());
                 return;
             }
             findSession(attempt + 1, firstError.isEmpty() ? errorText(reply) : firstError);
         });
}

void PowerActions::onSession(const QString &sessionPath)
{
    // Locking keeps the session, so no save runs; only Terminate goes through the save hook.
    if (m_action == PowerAction::Lock) {
        send(sessionPath, kSession, QStringLiteral("Lock"), {});
        return;
    }
    if (!saveIfLeaving())
        return;
    send(sessionPath, kSession, QStringLiteral("Terminate"), {});
}

void PowerActions::send(const QString &path, const QString &interface, const QString &method,
                        const QVariantList &arguments)
{
    // The long timeout covers a polkit password prompt.
    call(path, interface, method, arguments, kRequestTimeoutMs, [this](const QDBusMessage &reply) {
        if (isError(reply))
            fail(errorText(reply));
        else
            succeed();
    });
}

bool PowerActions::saveIfLeaving()
{
    // True without saving for actions that keep the session or when no hook is set. On false,
    // fail() has already reported, so callers just return.
    if (!endsSession(m_action) || !m_saveFirst || m_saveFirst())
        return true;
    fail(QStringLiteral("the player's data could not be saved."));
    return false;
}

void PowerActions::succeed()
{
    // m_busy is cleared before the signal, so a slot connected to finished() may start a new
    // request at once.
    m_busy = false;
    emit finished({m_action, true, {}});
}

void PowerActions::fail(const QString &reason)
{
    m_busy = false;
    emit finished({m_action, false, failurePrefix(m_action) + QStringLiteral(": ") + reason});
}

void PowerActions::finishLater(const PowerResult &result)
{
    // A zero-delay timer delivers the result on a later pass of the event loop. The result is
    // captured by value because the argument may not outlive this call.
    QTimer::singleShot(0, this, [this, result] { emit finished(result); });
}

} // namespace tavlo
