/*
 * Tests PowerActions against fake systemd-logind manager and session objects on a private D-Bus,
 * checking the calls made and the result reported through finished. Every fake call and each run
 * of the save hook appends to one shared log, so a test compares the whole sequence. That covers
 * asking CanPowerOff or CanHibernate before acting, saving only after permission or a session is
 * found, and finding the session by XDG_SESSION_ID, then by process id, then by "auto". Other
 * tests cover refusals, a failed save, a second request while one is pending, and a missing
 * service or bus.
 */
#include "platform/PowerActions.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using namespace tavlo;

namespace {

const QString kSessionRoot = QStringLiteral("/org/freedesktop/login1/session/");

// Stands in for systemd-logind's manager object. Every call is written to
// the shared log as "Method(arguments)"; `refuse` names the method that
// answers with an error, as logind does when polkit says no.
class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeManager(QStringList &log) : m_log(log) {}

    // Answers to CanPowerOff and CanHibernate; tests set them to "yes", "no", "na", "challenge" or
    // an unknown word.
    QString canPowerOff = QStringLiteral("yes");
    QString canHibernate = QStringLiteral("yes");
    // Empty refuses nothing; otherwise it must match the bare method name passed to record, not
    // the logged entry with its arguments.
    QString refuse;
    QMap<QString, QString> sessionsById; // "auto" included when logind would find one
    QMap<uint, QString> sessionsByPid;
    // When set, PowerOff gets no reply until the test sends one for held, which keeps the client's
    // request pending.
    bool holdPowerOff = false;
    QDBusMessage held;

public slots:
    QString CanPowerOff() { return answer(QStringLiteral("CanPowerOff"), canPowerOff); }
    QString CanHibernate() { return answer(QStringLiteral("CanHibernate"), canHibernate); }
    void PowerOff(bool interactive)
    {
        // A refused PowerOff is not held, because record has already sent its error reply.
        if (record(QStringLiteral("PowerOff(%1)").arg(text(interactive)), QStringLiteral("PowerOff")) && holdPowerOff) {
            setDelayedReply(true);
            held = message();
        }
    }
    void Hibernate(bool interactive)
    {
        record(QStringLiteral("Hibernate(%1)").arg(text(interactive)), QStringLiteral("Hibernate"));
    }
    QDBusObjectPath GetSession(const QString &id)
    {
        return lookup(QStringLiteral("GetSession(%1)").arg(id), sessionsById.value(id));
    }
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        return lookup(QStringLiteral("GetSessionByPID(%1)").arg(pid), sessionsByPid.value(pid));
    }

private:
    static QString text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    // False when the call was answered with an error.
    bool record(const QString &entry, const QString &method)
    {
        // Logged before the refusal check, so a refused call still shows in the log.
        m_log << entry;
        if (refuse != method)
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Interactive authentication required."));
        return false;
    }
    QString answer(const QString &method, const QString &value)
    {
        // The method name serves as both the log entry and the refuse key, so a refused question
        // logs as e.g. "CanPowerOff" and returns an empty string along with the error reply.
        return record(method, method) ? value : QString();
    }
    QDBusObjectPath lookup(const QString &entry, const QString &path)
    {
        m_log << entry;
        // QMap::value gives an empty string for a key it lacks, so an unknown id or pid ends up
        // here.
        if (path.isEmpty()) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), QStringLiteral("No such session."));
            return {};
        }
        return QDBusObjectPath(path);
    }

    QStringList &m_log;
};

class FakeSession : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
public:
    FakeSession(QStringList &log, bool refuse) : m_log(log), m_refuse(refuse) {}

public slots:
    void Terminate() { record(QStringLiteral("Terminate")); }
    void Lock() { record(QStringLiteral("Lock")); }

private:
    void record(const QString &method)
    {
        // Logs the method with the object path it was called on, e.g. "Lock
        // /org/freedesktop/login1/session/c3", which shows which session was chosen.
        m_log << QStringLiteral("%1 %2").arg(method, message().path());
        if (m_refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Access denied to session."));
    }

    QStringList &m_log;
    const bool m_refuse;
};

// A private bus with a fake logind on one connection and the code under
// test on another. The save hook writes "save" into the same log, so the
// order of saving and asking shows.
class PowerActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // XDG_SESSION_ID from the environment would steer the session lookup, so it is saved and
        // cleared here and restored in TearDown, set or unset as before.
        m_savedSessionId = qgetenv("XDG_SESSION_ID");
        m_hadSessionId = qEnvironmentVariableIsSet("XDG_SESSION_ID");
        qunsetenv("XDG_SESSION_ID");

        ASSERT_TRUE(m_bus.start()) << m_bus.error().toStdString();
        const QString address = m_bus.address();

        // QtDBus named connections are process-wide, so names derived from this fixture's address
        // keep them apart from any other fixture's.
        const QString id = QString::number(quintptr(this), 16);
        m_serviceName = QStringLiteral("logind-") + id;
        m_clientName = QStringLiteral("player-") + id;
        ASSERT_TRUE(QDBusConnection::connectToBus(address, m_serviceName).isConnected());
        ASSERT_TRUE(QDBusConnection::connectToBus(address, m_clientName).isConnected());

        m_actions = std::make_unique<PowerActions>(QDBusConnection(m_clientName));
        QObject::connect(m_actions.get(), &PowerActions::finished,
                         [this](const PowerResult &result) { m_results.push_back(result); });
        // The hook only logs and returns saveSucceeds, so the log shows where saving falls among
        // the bus calls.
        m_actions->setSaveFirst([this] {
            log << QStringLiteral("save");
            return saveSucceeds;
        });
    }

    void TearDown() override
    {
        // The code under test goes first, then the connections, and the fake objects last, once
        // nothing on the bus can call them.
        m_actions.reset();
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_serviceName);
        m_manager.reset();
        m_sessions.clear();
        if (m_hadSessionId)
            qputenv("XDG_SESSION_ID", m_savedSessionId);
        else
            qunsetenv("XDG_SESSION_ID");
    }

    QDBusConnection service() const { return QDBusConnection(m_serviceName); }

    // Exports the manager at logind's object path and claims its service name; a test that never
    // calls this sees no logind at all.
    FakeManager &serve()
    {
        m_manager = std::make_unique<FakeManager>(log);
        EXPECT_TRUE(service().registerObject(QStringLiteral("/org/freedesktop/login1"), m_manager.get(),
                                             QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(service().registerService(QStringLiteral("org.freedesktop.login1")));
        return *m_manager;
    }

    // A session object at kSessionRoot + name.
    QString addSession(const QString &name, bool refuse = false)
    {
        const QString path = kSessionRoot + name;
        service().unregisterObject(path); // a case of its own replaces an earlier one
        // Replaced objects stay owned in m_sessions until TearDown.
        m_sessions.push_back(std::make_unique<FakeSession>(log, refuse));
        EXPECT_TRUE(service().registerObject(path, m_sessions.back().get(), QDBusConnection::ExportAllSlots));
        return path;
    }

    // Runs one request to its answer.
    PowerResult run(PowerAction action)
    {
        // Results are counted before asking, so only an answer to this request ends the wait.
        const size_t before = m_results.size();
        m_actions->request(action);
        EXPECT_TRUE(test::waitFor([&] { return m_results.size() > before; }, 15000));
        // After a timeout a failed result reading "<no answer>" is returned, so the caller's
        // checks fail with a readable message instead of reading an element that is not there.
        if (m_results.size() <= before)
            return {action, false, QStringLiteral("<no answer>")};
        // Each request must bring exactly one answer.
        EXPECT_EQ(m_results.size(), before + 1);
        return m_results.back();
    }

    QStringList log;
    bool saveSucceeds = true;
    std::unique_ptr<PowerActions> m_actions;
    std::vector<PowerResult> m_results;

private:
    test::PrivateBus m_bus;
    QString m_serviceName;
    QString m_clientName;
    std::unique_ptr<FakeManager> m_manager;
    std::vector<std::unique_ptr<FakeSession>> m_sessions;
    QByteArray m_savedSessionId;
    bool m_hadSessionId = false;
};

TEST_F(PowerActionsTest, ShutdownAsksSavesThenPowersOffInteractively)
{
    serve();
    const PowerResult result = run(PowerAction::Shutdown);
    EXPECT_TRUE(result.done) << result.message.toStdString();
    EXPECT_EQ(result.action, PowerAction::Shutdown);
    EXPECT_TRUE(result.message.isEmpty());
    // Ask first, save only once shutdown is allowed, then call PowerOff with interactive true, so
    // polkit may ask for a password.
    EXPECT_EQ(log, QStringList({"CanPowerOff", "save", "PowerOff(true)"}));
    EXPECT_FALSE(m_actions->isBusy());
}

// One row of ShutdownAndHibernateFollowLogindsAnswer: the can-answer, the method to refuse, the
// calls expected in the log, and the text the message must contain.
struct AskCase {
    const char *name;
    PowerAction action;
    const char *canAnswer;
    const char *refuse; // method answered with an error
    QStringList expectedLog;
    bool done;
    QStringList messageParts;
};

TEST_F(PowerActionsTest, ShutdownAndHibernateFollowLogindsAnswer)
{
    // "challenge" lets the action go on, as the hibernate case shows, while "maybe" is reported as
    // not allowed. Hibernate never saves, and shutdown saves only after it is allowed.
    const std::vector<AskCase> cases = {
        {"shutdown not allowed", PowerAction::Shutdown, "no", "", {"CanPowerOff"}, false,
         {"The computer was not shut down", "not allowed"}},
        {"shutdown not available", PowerAction::Shutdown, "na", "", {"CanPowerOff"}, false,
         {"The computer was not shut down", "cannot be shut down"}},
        {"shutdown unknown answer", PowerAction::Shutdown, "maybe", "", {"CanPowerOff"}, false, {"not allowed"}},
        {"shutdown question refused", PowerAction::Shutdown, "yes", "CanPowerOff", {"CanPowerOff"}, false,
         {"Interactive authentication required."}},
        {"shutdown refused by polkit", PowerAction::Shutdown, "challenge", "PowerOff",
         {"CanPowerOff", "save", "PowerOff(true)"}, false,
         {"The computer was not shut down", "Interactive authentication required."}},
        {"hibernate after a password", PowerAction::Hibernate, "challenge", "", {"CanHibernate", "Hibernate(true)"},
         true, {}},
        {"hibernate not available", PowerAction::Hibernate, "na", "", {"CanHibernate"}, false,
         {"The computer did not hibernate", "cannot hibernate"}},
        {"hibernate refused", PowerAction::Hibernate, "yes", "Hibernate", {"CanHibernate", "Hibernate(true)"}, false,
         {"The computer did not hibernate", "Interactive authentication required."}},
    };
    FakeManager &fake = serve();
    for (const AskCase &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Both answers are set alike, since each case asks only one of them.
        fake.canPowerOff = fake.canHibernate = QString::fromLatin1(c.canAnswer);
        fake.refuse = QString::fromLatin1(c.refuse);
        const PowerResult result = run(c.action);
        EXPECT_EQ(result.action, c.action);
        EXPECT_EQ(result.done, c.done) << result.message.toStdString();
        EXPECT_EQ(log, c.expectedLog);
        if (c.done) {
            EXPECT_TRUE(result.message.isEmpty());
        }
        for (const QString &part : c.messageParts)
            EXPECT_TRUE(result.message.contains(part)) << result.message.toStdString();
    }
}

TEST_F(PowerActionsTest, LogOffAndLockUseThePlayersOwnSession)
{
    // The test's own pid, which appears in the expected GetSessionByPID entries.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    struct Case {
        const char *name;
        PowerAction action;
        const char *envId;   // XDG_SESSION_ID, empty for unset
        const char *byId;    // the session logind knows under envId
        bool byPid;          // logind finds the session from our process
        const char *autoId;  // what GetSession("auto") finds
        bool refuse;
        QStringList expectedLog;
        bool done;
        QStringList messageParts;
    };
    // Lookups go from the session variable to the process to "auto" and stop at the first session
    // found. Log off saves between finding the session and calling Terminate; lock never saves.
    const std::vector<Case> cases = {
        {"log off by the session variable", PowerAction::LogOff, "c7", "c7", true, "", false,
         {"GetSession(c7)", "save", "Terminate " + kSessionRoot + "c7"}, true, {}},
        {"lock by the process", PowerAction::Lock, "", "", true, "", false,
         {"GetSessionByPID(" + pid + ")", "Lock " + kSessionRoot + "mine"}, true, {}},
        {"stale variable, no own session, the display session", PowerAction::LogOff, "gone", "", false, "c2",
         false, {"GetSession(gone)", "GetSessionByPID(" + pid + ")", "GetSession(auto)", "save",
                 "Terminate " + kSessionRoot + "c2"}, true, {}},
        {"no session at all", PowerAction::Lock, "", "", false, "", false,
         {"GetSessionByPID(" + pid + ")", "GetSession(auto)"}, false,
         {"The session was not locked", "not found", "No such session."}},
        {"log off refused", PowerAction::LogOff, "c9", "c9", false, "", true,
         {"GetSession(c9)", "save", "Terminate " + kSessionRoot + "c9"}, false,
         {"The session was not logged off", "Access denied to session."}},
    };
    FakeManager &fake = serve();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Lookups are reset for each case, so sessions registered by earlier cases stay on the bus
        // but can no longer be found.
        fake.sessionsById.clear();
        fake.sessionsByPid.clear();
        if (*c.envId)
            qputenv("XDG_SESSION_ID", c.envId);
        else
            qunsetenv("XDG_SESSION_ID");
        if (*c.byId)
            fake.sessionsById[QString::fromLatin1(c.byId)] = addSession(QString::fromLatin1(c.byId), c.refuse);
        if (c.byPid)
            fake.sessionsByPid[uint(QCoreApplication::applicationPid())] = addSession(QStringLiteral("mine"));
        if (*c.autoId)
            fake.sessionsById[QStringLiteral("auto")] = addSession(QString::fromLatin1(c.autoId));

        const PowerResult result = run(c.action);
        EXPECT_EQ(result.action, c.action);
        EXPECT_EQ(result.done, c.done) << result.message.toStdString();
        EXPECT_EQ(log, c.expectedLog);
        for (const QString &part : c.messageParts)
            EXPECT_TRUE(result.message.contains(part)) << result.message.toStdString();
    }
}

TEST_F(PowerActionsTest, AFailedSaveKeepsTheSessionRunning)
{
    FakeManager &fake = serve();
    fake.sessionsById[QStringLiteral("c3")] = addSession(QStringLiteral("c3"));
    qputenv("XDG_SESSION_ID", "c3");
    saveSucceeds = false;

    // Shutdown is allowed and then fails at saving, so PowerOff is never called. Log off finds the
    // session and then fails at saving, so Terminate is never called.
    PowerResult result = run(PowerAction::Shutdown);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.message.contains(QStringLiteral("could not be saved"))) << result.message.toStdString();
    result = run(PowerAction::LogOff);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.message.contains(QStringLiteral("The session was not logged off")));
    EXPECT_EQ(log, QStringList({"CanPowerOff", "save", "GetSession(c3)", "save"}));

    // Locking does not end the program, so nothing is saved for it.
    log.clear();
    result = run(PowerAction::Lock);
    EXPECT_TRUE(result.done) << result.message.toStdString();
    EXPECT_EQ(log, QStringList({"GetSession(c3)", "Lock " + kSessionRoot + "c3"}));
}

TEST_F(PowerActionsTest, OneRequestAtATimeAndAnswersComeLater)
{
    FakeManager &fake = serve();
    fake.holdPowerOff = true;
    m_actions->request(PowerAction::Shutdown);
    EXPECT_TRUE(m_results.empty()) << "answered inside request()";
    // held starts as an invalid message; once it is a method call, PowerOff has arrived and waits
    // for the test's reply.
    ASSERT_TRUE(test::waitFor([&] { return fake.held.type() == QDBusMessage::MethodCallMessage; }));
    EXPECT_TRUE(m_actions->isBusy());

    // A second request while logind (or polkit's password prompt) has not answered.
    m_actions->request(PowerAction::Hibernate);
    EXPECT_TRUE(m_results.empty()) << "answered inside request()";
    // The second request is answered with a failure naming the wait rather than queued, which is
    // why no Hibernate call appears in the log.
    ASSERT_TRUE(test::waitFor([&] { return !m_results.empty(); }));
    EXPECT_EQ(m_results[0].action, PowerAction::Hibernate);
    EXPECT_FALSE(m_results[0].done);
    EXPECT_TRUE(m_results[0].message.contains(QStringLiteral("still waiting")));

    // Sending the held reply completes the pending PowerOff.
    service().send(fake.held.createReply());
    ASSERT_TRUE(test::waitFor([&] { return m_results.size() == 2; }));
    EXPECT_EQ(m_results[1].action, PowerAction::Shutdown);
    EXPECT_TRUE(m_results[1].done) << m_results[1].message.toStdString();
    EXPECT_FALSE(m_actions->isBusy());
    EXPECT_EQ(log, QStringList({"CanPowerOff", "save", "PowerOff(true)"}));
}

TEST_F(PowerActionsTest, WithoutLogindTheRefusalIsReported)
{
    // serve() is not called, so org.freedesktop.login1 has no owner; the failure must come well
    // inside run's 15 second wait.
    QElapsedTimer clock;
    clock.start();
    const PowerResult result = run(PowerAction::Shutdown);
    EXPECT_FALSE(result.done);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("The computer was not shut down: ")))
        << result.message.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(log.isEmpty()); // nothing saved for a request that cannot go anywhere

    // No bus at all: reported too, and still not inside request().
    const QString name = QStringLiteral("nowhere");
    // Connects to a socket path in a fresh directory and disconnects at once, which leaves a
    // connection that reaches no bus.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + test::freshDir(QStringLiteral("nobus")) + QStringLiteral("/socket"), name);
    QDBusConnection::disconnectFromBus(name);
    PowerActions detached(nowhere);
    std::vector<PowerResult> results;
    QObject::connect(&detached, &PowerActions::finished, [&](const PowerResult &r) { results.push_back(r); });
    detached.request(PowerAction::Lock);
    // The result has to arrive from the event loop, not from within request().
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(test::waitFor([&] { return !results.empty(); }));
    EXPECT_FALSE(results[0].done);
    EXPECT_TRUE(results[0].message.contains(QStringLiteral("system bus"))) << results[0].message.toStdString();
}

} // namespace

#include "PowerActions_test.moc"
