/*
 * Tests PortalGlobalKeys against a fake GlobalShortcuts portal served on a private D-Bus. The
 * fixture gives FakePortal its own thread and connection, and the client another, so the portal
 * can answer calls while the test thread waits. CreateSession registers a FakeSession and answers
 * with a Response signal. BindShortcuts records what was bound into a mutex-guarded State, which
 * the test thread reads by copy. Tests make the fake emit Activated and watch rowPressed and
 * mediaKeyPressed; one test checks only how key text becomes a portal trigger string.
 */
#include "platform/PortalGlobalKeys.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Stands in for xdg-desktop-portal's shortcuts interface: sessions are made
// and bound at once (as if the user agreed), and each binding is kept. It
// runs on a thread of its own, as the real one is another process: the
// client asks it questions and waits for the answer.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint version() const { return 1; }

    // Snapshot of what the client asked for: every session path made, the sessions closed through
    // Close, and the session and shortcuts of the latest binding, with bindings counting
    // BindShortcuts calls.
    struct State {
        QStringList sessions;
        QStringList closed;
        QString boundSession;
        QMap<QString, QString> bound; // id -> preferred trigger
        int bindings = 0;
    };
    // Returns a copy under the lock, because the portal thread writes m_state while the test
    // thread reads it.
    State state() const
    {
        QMutexLocker lock(&m_mutex);
        return m_state;
    }
    void noteClosed(const QString &session)
    {
        QMutexLocker lock(&m_mutex);
        m_state.closed << session;
    }

    // Emits Activated as the portal does when a shortcut fires, with the session path, the
    // shortcut id, a timestamp of 1 and empty options. The test sends it for both current and
    // closed sessions.
    void activate(const QString &session, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        // The caller's unique bus name loses its leading colon and has its dots turned into
        // underscores, e.g. ":1.42" becomes "1_42". The client's handle_token is then appended,
        // giving the path on which the Response below is emitted.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString request = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
        const QString session = kPortalPath + QStringLiteral("/session/") + sender + QLatin1Char('/')
            + options.value(QStringLiteral("session_handle_token")).toString();
        {
            QMutexLocker lock(&m_mutex);
            m_state.sessions << session;
        }
        // Registered before returning, so Close calls on the session path reach a FakeSession.
        registerSession(session);
        // A zero timer defers the Response until after this call's reply, which carries the
        // request path, has gone out.
        QTimer::singleShot(0, this, [this, request, session] {
            QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            // 0 is the portal's code for success; session_handle tells the client which session it
            // got.
            response << uint(0) << QVariantMap{{QStringLiteral("session_handle"), session}};
            m_bus.send(response);
        });
        return QDBusObjectPath(request);
    }

    // Replaces rather than merges the recorded shortcuts, so state().bound shows only the latest
    // set, with each shortcut's preferred_trigger kept under its id.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const QList<tavlo::PortalShortcut> &shortcuts,
                                  const QString &, const QVariantMap &)
    {
        QMutexLocker lock(&m_mutex);
        m_state.boundSession = session.path();
        m_state.bound.clear();
        for (const PortalShortcut &s : shortcuts)
            m_state.bound[s.id] = s.properties.value(QStringLiteral("preferred_trigger")).toString();
        ++m_state.bindings;
        return QDBusObjectPath(kPortalPath + QStringLiteral("/request/bind"));
    }

private:
    void registerSession(const QString &path);

    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    State m_state;
    // Owns the session objects registered on the bus, so they live as long as the portal.
    std::vector<std::unique_ptr<QObject>> m_sessionObjects;
};

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    FakeSession(FakePortal &portal, QString path) : m_portal(portal), m_path(std::move(path)) {}
public slots:
    // Close is only recorded; the object stays registered on the bus.
    void Close() { m_portal.noteClosed(m_path); }

private:
    FakePortal &m_portal;
    QString m_path;
};

void FakePortal::registerSession(const QString &path)
{
    auto object = std::make_unique<FakeSession>(*this, path);
    m_bus.registerObject(path, object.get(), QDBusConnection::ExportAllSlots);
    m_sessionObjects.push_back(std::move(object));
}

class PortalGlobalKeysTest : public ::testing::Test {
protected:
    // Two named connections to one private bus daemon: one serves the portal, the other is handed
    // to the code under test. The names let TearDown drop them.
    void SetUp() override
    {
        ASSERT_TRUE(m_daemon.start()) << m_daemon.error().toStdString();
        m_portalBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("fake-portal")));
        m_clientBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("portal-client")));
        ASSERT_TRUE(m_portalBus->isConnected());
        ASSERT_TRUE(m_clientBus->isConnected());
        // PortalShortcut and its list are registered for D-Bus marshalling, which BindShortcuts'
        // signature needs before the portal is exported.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        portal = std::make_unique<FakePortal>(*m_portalBus);
        // Runs on its own thread, so its slots are served while the test thread blocks or waits.
        portal->moveToThread(&m_portalThread);
        m_portalThread.start();
    }
    void TearDown() override
    {
        // The thread is stopped and joined before the portal is destroyed, so no slot runs on a
        // deleted object.
        m_portalThread.quit();
        m_portalThread.wait();
        portal.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    }

    // Until this runs there is neither a portal object nor a service name on the bus, which
    // WithoutAPortalNothingIsAvailable relies on.
    void offerPortal()
    {
        ASSERT_TRUE(m_portalBus->registerObject(kPortalPath, portal.get(),
                                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(m_portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    QDBusConnection client() const { return *m_clientBus; }

    std::unique_ptr<FakePortal> portal;

private:
    test::PrivateBus m_daemon;
    QThread m_portalThread;
    std::unique_ptr<QDBusConnection> m_portalBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
};

} // namespace

TEST(PortalTrigger, WritesKeysAsThePortalNamesThem)
{
    // Key text paired with its expected trigger; an unknown key and a modifier with no key both
    // give an empty trigger.
    const std::pair<const char *, const char *> cases[] = {
        {"Ctrl+Alt+P", "CTRL+ALT+p"}, {"Shift+Enter", "SHIFT+Return"}, {"Alt+F4", "ALT+F4"},
        {"Ctrl+=", "CTRL+equal"},      {"Alt+-", "ALT+minus"},         {"Del", "Delete"},
        {"PgDown", "Next"},            {"Space", "space"},             {"5", "5"},
        {"Num+5", "KP_5"},             {"Ctrl++", "CTRL+plus"},        {"Mystery", ""},
        {"Ctrl+", ""},
    };
    for (const auto &[text, trigger] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(texts(portalTrigger(QString::fromLatin1(text))), trigger);
    }
}

TEST_F(PortalGlobalKeysTest, WithoutAPortalNothingIsAvailable)
{
    PortalGlobalKeys keys(client());
    EXPECT_FALSE(keys.isAvailable());
    EXPECT_FALSE(keys.grab(1, QStringLiteral("Ctrl+Alt+P")));
    // With no portal, not one media key is grabbed.
    EXPECT_EQ(keys.grabMediaKeys(), 0);
}

TEST_F(PortalGlobalKeysTest, BindsRowsAndMediaKeysAndPassesOnTheirActivation)
{
    offerPortal();
    PortalGlobalKeys keys(client());
    ASSERT_TRUE(keys.isAvailable());
    QSignalSpy rows(&keys, &GlobalKeys::rowPressed);
    QSignalSpy media(&keys, &GlobalKeys::mediaKeyPressed);

    // Row 10's text has no trigger, so it alone is refused.
    EXPECT_TRUE(keys.grab(7, QStringLiteral("Ctrl+Alt+P")));
    EXPECT_TRUE(keys.grab(9, QStringLiteral("Alt+F4")));
    EXPECT_FALSE(keys.grab(10, QStringLiteral("Mystery")));
    EXPECT_EQ(keys.grabMediaKeys(), 7);
    // On failure the session list is printed, to show whether sessions were made but never bound.
    ASSERT_TRUE(test::waitFor([&] { return portal->state().bindings == 1; })) << portal->state().sessions.join(",").toStdString();
    EXPECT_EQ(portal->state().sessions.size(), 1) << "one change of many is one binding";
    EXPECT_EQ(texts(portal->state().bound.value(QStringLiteral("row-7"))), "CTRL+ALT+p");
    EXPECT_EQ(texts(portal->state().bound.value(QStringLiteral("row-9"))), "ALT+F4");
    EXPECT_EQ(texts(portal->state().bound.value(QStringLiteral("media-next"))), "XF86AudioNext");
    // Two rows plus the seven media keys reported by grabMediaKeys give 9 bindings.
    EXPECT_EQ(portal->state().bound.size(), 9);

    // Activations on the bound session reach the matching signals: row-7 gives row 7, and
    // media-next gives MediaKey::Next.
    portal->activate(portal->state().boundSession, QStringLiteral("row-7"));
    portal->activate(portal->state().boundSession, QStringLiteral("media-next"));
    ASSERT_TRUE(test::waitFor([&] { return rows.size() == 1 && media.size() == 1; }));
    EXPECT_EQ(rows.at(0).at(0).toInt(), 7);
    EXPECT_EQ(media.at(0).at(0).value<GlobalKeys::MediaKey>(), GlobalKeys::MediaKey::Next);

    // A changed set is bound in a new session; the old one is closed and its
    // shortcuts, like another program's, are not ours.
    const QString first = portal->state().boundSession;
    keys.release(9);
    keys.releaseMediaKeys();
    ASSERT_TRUE(test::waitFor([&] { return portal->state().bindings == 2; }));
    EXPECT_EQ(portal->state().closed, QStringList{first});
    EXPECT_EQ(portal->state().bound.keys(), QStringList{QStringLiteral("row-7")});
    // Of these three, row-7 on the closed session and media-next, no longer bound, must be
    // ignored; only the last one counts.
    portal->activate(first, QStringLiteral("row-7"));
    portal->activate(portal->state().boundSession, QStringLiteral("media-next"));
    portal->activate(portal->state().boundSession, QStringLiteral("row-7"));
    ASSERT_TRUE(test::waitFor([&] { return rows.size() == 2; }));
    // The activations arrive in the order sent, so once the wait ends, processEvents gives any
    // further delivery one more chance to show up in the counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(media.size(), 1);
}

#include "PortalGlobalKeys_test.moc"
