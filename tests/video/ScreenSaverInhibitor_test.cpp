/*
 * Tests ScreenSaverInhibitor against a fake org.freedesktop.ScreenSaver service on a private
 * session bus. The fixture opens two named connections to that bus. One serves a FakeScreenSaver
 * that has been moved to its own thread, and the other is handed to the inhibitor, so the
 * inhibitor's blocking calls are answered while the test thread waits. The fake logs each call it
 * receives under a mutex, and tests read that log through calls() and count(). Tests poll with
 * test::waitFor because calls arrive on the other thread. MessageCatcher records Qt log output so
 * the failure tests can check that nothing was printed.
 */
#include "video/ui/ScreenSaverInhibitor.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace tavlo;

namespace {

// One call as the fake received it. The path is the object path the call arrived on, and the
// cookie is the one Inhibit issued or UnInhibit was given; it stays 0 for SimulateUserActivity.
struct Call {
    QString method;
    QString path;
    QString app;
    QString reason;
    uint cookie = 0;
};

// Stands in for the desktop's screen saver. It lives on its own thread so
// that the inhibitor's blocking calls can be answered.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(bool refuseInhibit) : m_refuseInhibit(refuseInhibit) {}

    // Returns a copy taken under the lock, so the test thread can read while the service thread
    // appends.
    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    qsizetype count(const QString &method) const
    {
        // Counts over a snapshot; after Inhibit and then UnInhibit, count("UnInhibit") is 1.
        const QList<Call> all = calls();
        return std::count_if(all.begin(), all.end(), [&](const Call &c) { return c.method == method; });
    }

public slots:
    uint Inhibit(const QString &app, const QString &reason)
    {
        // A refused Inhibit sends an error reply instead of the return value and logs nothing, so
        // no cookie exists that could later be released.
        if (m_refuseInhibit) {
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no inhibition here"));
            return 0;
        }
        QMutexLocker lock(&m_mutex);
        // Each accepted Inhibit takes the next cookie, so two holds in a row get different
        // cookies, which the path test checks.
        const uint cookie = m_nextCookie++;
        m_calls.append({QStringLiteral("Inhibit"), message().path(), app, reason, cookie});
        return cookie;
    }
    // message() is valid here because the slot runs for an incoming D-Bus call; recording its path
    // lets tests see which object path the inhibitor used.
    void UnInhibit(uint cookie) { record({QStringLiteral("UnInhibit"), message().path(), {}, {}, cookie}); }
    void SimulateUserActivity() { record({QStringLiteral("SimulateUserActivity"), message().path(), {}, {}, 0}); }

private:
    void record(const Call &call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(call);
    }

    const bool m_refuseInhibit;
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    uint m_nextCookie = 7001;
};

// Collects every Qt message while alive.
class MessageCatcher {
public:
    // The storage is static and shared, so messages from any thread land in one list; the
    // destructor puts back whichever handler was installed before.
    MessageCatcher()
    {
        s_messages.clear();
        s_previous = qInstallMessageHandler(&MessageCatcher::handle);
    }
    ~MessageCatcher() { qInstallMessageHandler(s_previous); }
    QStringList messages() const
    {
        QMutexLocker lock(&s_mutex);
        return s_messages;
    }

private:
    // Type and context are dropped, so any debug, warning or other message counts as output.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        s_messages.append(text);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

const QString kFreedesktopPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// A private session bus with nothing on it that could be activated, and two
// connections to it: one for the fake service, one for the code under test.
class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.start()) << m_bus.error().toStdString();
        m_address = m_bus.address();

        // Using the fixture's address in the names gives every test its own entries in Qt's
        // per-name connection registry.
        const QString id = QString::number(quintptr(this), 16);
        m_serviceName = QStringLiteral("fake-service-") + id;
        m_clientName = QStringLiteral("client-") + id;
        ASSERT_TRUE(QDBusConnection::connectToBus(m_address, m_serviceName).isConnected());
        ASSERT_TRUE(QDBusConnection::connectToBus(m_address, m_clientName).isConnected());
        // The thread must run an event loop before serve() moves the fake onto it, or calls to the
        // fake would never be delivered.
        m_serviceThread.start();
    }

    void TearDown() override
    {
        // The object and name are dropped before the connections close; the fake is destroyed only
        // after its thread has finished, so no call is being delivered to it while it is deleted.
        if (m_fake) {
            QDBusConnection service(m_serviceName);
            service.unregisterObject(m_fakePath);
            service.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        }
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_serviceName);
        m_serviceThread.quit();
        m_serviceThread.wait();
        m_fake.reset();
    }

    FakeScreenSaver &serve(const QString &path = kFreedesktopPath, bool refuseInhibit = false)
    {
        m_fake = std::make_unique<FakeScreenSaver>(refuseInhibit);
        // Moving the fake before registering means D-Bus delivers its slots on the service thread
        // rather than the blocked test thread.
        m_fake->moveToThread(&m_serviceThread);
        m_fakePath = path;
        QDBusConnection service(m_serviceName);
        EXPECT_TRUE(service.registerObject(path, m_fake.get(), QDBusConnection::ExportAllSlots));
        // Owning the well-known name is what lets the client reach the fake; tests that skip
        // serve() see no service at all.
        EXPECT_TRUE(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        return *m_fake;
    }

    QDBusConnection client() const { return QDBusConnection(m_clientName); }

    // Gives calls already sent time to arrive, so that one too many shows.
    static void settle(int ms = 100)
    {
        // The predicate is never true, so this always waits the full ms.
        test::waitFor([] { return false; }, ms);
    }

    test::PrivateBus m_bus;
    QString m_address;
    QString m_serviceName;
    QString m_clientName;
    QThread m_serviceThread;
    std::unique_ptr<FakeScreenSaver> m_fake;
    QString m_fakePath;
};

// Run against both paths the service is known under.
class ScreenSaverInhibitorPathTest : public ScreenSaverInhibitorTest,
                                     public ::testing::WithParamInterface<const char *> {};

TEST_P(ScreenSaverInhibitorPathTest, InhibitsOnceAndReleasesTheSameCookie)
{
    const QString path = QString::fromLatin1(GetParam());
    FakeScreenSaver &fake = serve(path);
    ScreenSaverInhibitor inhibitor(client());

    EXPECT_TRUE(inhibitor.inhibit(QStringLiteral("Playing fullscreen")));
    EXPECT_TRUE(inhibitor.isInhibited());
    // A second inhibit while held must succeed without a second Inhibit call, and the second
    // uninhibit must send nothing.
    EXPECT_TRUE(inhibitor.inhibit(QStringLiteral("Asked again")));
    inhibitor.uninhibit();
    EXPECT_FALSE(inhibitor.isInhibited());
    inhibitor.uninhibit();
    // The release may be sent without waiting for a reply, so the test polls for it.
    ASSERT_TRUE(test::waitFor([&] { return fake.count(QStringLiteral("UnInhibit")) >= 1; }));

    // A later hold is a new inhibition with a cookie of its own.
    EXPECT_TRUE(inhibitor.inhibit(QStringLiteral("Again")));
    inhibitor.uninhibit();
    ASSERT_TRUE(test::waitFor([&] { return fake.count(QStringLiteral("UnInhibit")) >= 2; }));
    settle();

    const QList<Call> calls = fake.calls();
    // Exactly Inhibit, UnInhibit, Inhibit, UnInhibit; an extra Inhibit for "Asked again" or a
    // duplicate release would push this to 5 or more.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].method, "Inhibit");
    EXPECT_EQ(calls[0].path, path);
    EXPECT_EQ(calls[0].app, QCoreApplication::applicationName());
    EXPECT_FALSE(calls[0].app.isEmpty());
    EXPECT_EQ(calls[0].reason, "Playing fullscreen");
    EXPECT_EQ(calls[1].method, "UnInhibit");
    EXPECT_EQ(calls[1].path, path);
    EXPECT_EQ(calls[1].cookie, calls[0].cookie);
    EXPECT_EQ(calls[2].method, "Inhibit");
    EXPECT_EQ(calls[2].reason, "Again");
    EXPECT_EQ(calls[3].method, "UnInhibit");
    EXPECT_EQ(calls[3].cookie, calls[2].cookie);
    EXPECT_NE(calls[2].cookie, calls[0].cookie);
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenSaverInhibitorPathTest,
                         ::testing::Values("/org/freedesktop/ScreenSaver", "/ScreenSaver"));

TEST_F(ScreenSaverInhibitorTest, DestructionReleasesTheHold)
{
    FakeScreenSaver &fake = serve();
    uint cookie = 0;
    {
        ScreenSaverInhibitor inhibitor(client());
        ASSERT_TRUE(inhibitor.inhibit(QStringLiteral("Video")));
        ASSERT_EQ(fake.count(QStringLiteral("Inhibit")), 1);
        // The cookie is saved so the release sent by the destructor can be matched against it.
        cookie = fake.calls().constFirst().cookie;
    }
    ASSERT_TRUE(test::waitFor([&] { return fake.count(QStringLiteral("UnInhibit")) == 1; }));
    EXPECT_EQ(fake.calls().constLast().cookie, cookie);
}

TEST_F(ScreenSaverInhibitorTest, NoServiceFailsQuietly)
{
    MessageCatcher catcher;
    ScreenSaverInhibitor inhibitor(client());
    EXPECT_FALSE(inhibitor.inhibit(QStringLiteral("Video")));
    EXPECT_FALSE(inhibitor.isInhibited());
    inhibitor.uninhibit();
    EXPECT_EQ(catcher.messages(), QStringList());
}

TEST_F(ScreenSaverInhibitorTest, NoBusFailsQuietly)
{
    const QString name = QStringLiteral("nowhere");
    // Points at a socket in a freshly made directory, where no bus can be listening, and then
    // drops the name, so the inhibitor gets a connection that is not connected.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + test::freshDir(QStringLiteral("nobus")) + QStringLiteral("/socket"), name);
    QDBusConnection::disconnectFromBus(name);
    MessageCatcher catcher;
    {
        ScreenSaverInhibitor inhibitor(nowhere);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(inhibitor.inhibit(QStringLiteral("Video")));
        // Under a second, so the failure must come without waiting out a call timeout.
        EXPECT_LT(clock.elapsed(), 1000);
    }
    EXPECT_EQ(catcher.messages(), QStringList());
}

TEST_F(ScreenSaverInhibitorTest, KeepsTheScreenAwakeWhereInhibitIsRefused)
{
    FakeScreenSaver &fake = serve(kFreedesktopPath, /*refuseInhibit=*/true);
    ScreenSaverInhibitor inhibitor(client());
    // A 20 ms interval lets four keep-alive pokes arrive within the wait.
    inhibitor.setKeepAliveInterval(20);

    ASSERT_TRUE(inhibitor.inhibit(QStringLiteral("Video")));
    EXPECT_TRUE(inhibitor.isInhibited());
    ASSERT_TRUE(test::waitFor([&] { return fake.count(QStringLiteral("SimulateUserActivity")) >= 4; }));

    inhibitor.uninhibit();
    EXPECT_FALSE(inhibitor.isInhibited());
    // Let any poke already on its way arrive, then make sure no more follow.
    settle();
    const qsizetype afterRelease = fake.count(QStringLiteral("SimulateUserActivity"));
    settle(200);
    EXPECT_EQ(fake.count(QStringLiteral("SimulateUserActivity")), afterRelease);
    // The refused Inhibit never produced a cookie, so nothing should be released.
    EXPECT_EQ(fake.count(QStringLiteral("UnInhibit")), 0);
}

} // namespace

#include "ScreenSaverInhibitor_test.moc"
