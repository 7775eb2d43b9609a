#pragma once

#include <QDBusConnection>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

class QDBusMessage;

namespace tavlo {

enum class PowerAction { Shutdown, Hibernate, LogOff, Lock };

struct PowerResult {
    PowerAction action = PowerAction::Shutdown;
    // logind took the request (the machine is going down, the session ends...).
    bool done = false;
    // Why not, in words for the user; empty when done.
    QString message;
};

// Shuts the computer down, hibernates it, logs off or locks the session
// through systemd-logind (org.freedesktop.login1 on the system bus).
//
// Nothing is forced: logind is first asked whether the user may do it, and
// the request itself lets polkit ask the user for a password. The answer,
// good or bad, always comes through finished(), never inside request(), so a
// refusal can be shown and the program keeps running. Shut down and log off
// end the program, so the save hook runs just before they are sent; the
// application closes its windows only after a result that is done.
class PowerActions : public QObject {
    Q_OBJECT
public:
    explicit PowerActions(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    // Called after logind agreed and before a shut down or log off is sent;
    // false (a save failed) cancels the request.
    void setSaveFirst(std::function<bool()> save) { m_saveFirst = std::move(save); }

    // Starts a request; while one waits for its answer, another is refused.
    void request(PowerAction action);
    bool isBusy() const { return m_busy; }

    // Whether a done request ends this program (the session goes away).
    static bool endsSession(PowerAction action);

signals:
    void finished(const tavlo::PowerResult &result);

private:
    using ReplyHandler = std::function<void(const QDBusMessage &)>;
    struct SessionLookup {
        QString method;
        QVariant argument;
    };

    void call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
              int timeoutMs, ReplyHandler onReply);
    void askThenRequest(const QString &askMethod, const QString &requestMethod);
    void findSession(size_t attempt, const QString &firstError);
    void onSession(const QString &sessionPath);
    void send(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments);
    bool saveIfLeaving();
    void succeed();
    void fail(const QString &reason);
    void finishLater(const PowerResult &result);

    QDBusConnection m_bus;
    std::function<bool()> m_saveFirst;
    bool m_busy = false;
    PowerAction m_action = PowerAction::Shutdown;
    std::vector<SessionLookup> m_lookups;
};

} // namespace tavlo

Q_DECLARE_METATYPE(tavlo::PowerResult)
