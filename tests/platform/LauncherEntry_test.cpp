/*
 * Tests LauncherEntry against a private D-Bus bus started for each test, with the player on one
 * named connection and a fake dock on another. The Dock object records every
 * com.canonical.Unity.LauncherEntry Update signal from any sender and path. The fixture turns
 * these records into "progress/visible" strings so a whole sequence can be compared at once. The
 * tests check the shape of the signal, which calls send and which stay silent, clamping and
 * rounding, and the Query method answered to dbus-send. They also check output decoded by
 * dbus-monitor, the hide sent when the entry is destroyed, and silence when there is no bus.
 */
#include "platform/LauncherEntry.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <vector>

using namespace tavlo;

namespace {

// Used both to subscribe to Update and to build the name of the Query method.
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

// One Update signal as a dock sees it.
struct Update {
    QString sender;
    QString path;
    QString signature;
    QString uri;
    QVariantMap properties;
};

// Stands in for a dock: listens for Update from anyone, anywhere.
class Dock : public QObject {
    Q_OBJECT
public:
    std::vector<Update> updates;

public slots:
    // Only a signal with exactly two arguments, uri and a{sv}, is decoded. Any other signal is
    // still stored with an empty uri and no properties, so the list and its count would show it.
    void onUpdate(const QDBusMessage &message)
    {
        Update u{message.service(), message.path(), message.signature(), {}, {}};
        const QVariantList args = message.arguments();
        if (args.size() == 2) {
            u.uri = args[0].toString();
            // The a{sv} arrives as a QDBusArgument and is streamed into the map.
            args[1].value<QDBusArgument>() >> u.properties;
        }
        updates.push_back(u);
    }
};

// A private session bus with the player on one connection and a dock on another.
class LauncherEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.start()) << m_bus.error().toStdString();
        address = m_bus.address();

        // The fixture's own address in hex makes the connection names unique while it exists.
        const QString id = QString::number(quintptr(this), 16);
        m_playerName = QStringLiteral("player-") + id;
        m_dockName = QStringLiteral("dock-") + id;
        ASSERT_TRUE(QDBusConnection::connectToBus(address, m_playerName).isConnected());
        ASSERT_TRUE(QDBusConnection::connectToBus(address, m_dockName).isConnected());
        // An empty service and path match any sender and object. The dock subscribes before the
        // entry is made, so no early signal is missed.
        ASSERT_TRUE(dockBus().connect(QString(), QString(), kInterface, QStringLiteral("Update"), &dock,
                                      SLOT(onUpdate(QDBusMessage))));
        entry = std::make_unique<LauncherEntry>(QStringLiteral("tavlo.desktop"), playerBus());
    }

    void TearDown() override
    {
        // The entry is reset first because destroying it can send a hide over the player
        // connection, which must still be open.
        entry.reset();
        QDBusConnection::disconnectFromBus(m_playerName);
        QDBusConnection::disconnectFromBus(m_dockName);
    }

    // QDBusConnection(name) finds the connection opened under that name in SetUp.
    QDBusConnection playerBus() const { return QDBusConnection(m_playerName); }
    QDBusConnection dockBus() const { return QDBusConnection(m_dockName); }

    // Waits until the dock has seen `count` updates in all.
    bool received(size_t count) { return test::waitFor([&] { return dock.updates.size() >= count; }); }

    // The updates that arrived, each as "progress/visible" ("-" for a missing progress).
    QStringList seen() const
    {
        QStringList out;
        for (const Update &u : dock.updates) {
            const QVariant p = u.properties.value(QStringLiteral("progress"));
            // For example, progress 0.25 with progress-visible true gives "0.25/shown". A hide
            // with no progress gives "-/hidden".
            out << QStringLiteral("%1/%2").arg(p.isValid() ? QString::number(p.toDouble()) : QStringLiteral("-"),
                                              u.properties.value(QStringLiteral("progress-visible")).toBool()
                                                  ? QStringLiteral("shown")
                                                  : QStringLiteral("hidden"));
        }
        return out;
    }

    // Kept so dbus-send and dbus-monitor can reach the same private bus.
    QString address;
    Dock dock;
    std::unique_ptr<LauncherEntry> entry;

private:
    test::PrivateBus m_bus;
    QString m_playerName;
    QString m_dockName;
};

TEST_F(LauncherEntryTest, ProgressReachesTheDockAsTheLauncherEntryUpdate)
{
    entry->setProgress(0.25);
    ASSERT_TRUE(received(1));
    const Update &u = dock.updates[0];
    // The sender is the player connection's unique name.
    EXPECT_EQ(u.sender, playerBus().baseService());
    EXPECT_EQ(u.signature, QStringLiteral("sa{sv}"));
    EXPECT_EQ(u.uri, QStringLiteral("application://tavlo.desktop"));
    // The path a snap's desktop profile lets through: the prefix and digits only.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/com/canonical/unity/launcherentry/[0-9]+$"))
                    .match(u.path)
                    .hasMatch())
        << u.path.toStdString();
    // The path is fixed by LauncherEntry, and objectPath() reports the one it uses.
    EXPECT_EQ(u.path, entry->objectPath());

    const QVariant progress = u.properties.value(QStringLiteral("progress"));
    EXPECT_EQ(progress.metaType(), QMetaType::fromType<double>());
    EXPECT_DOUBLE_EQ(progress.toDouble(), 0.25);
    const QVariant visible = u.properties.value(QStringLiteral("progress-visible"));
    EXPECT_EQ(visible.metaType(), QMetaType::fromType<bool>());
    EXPECT_TRUE(visible.toBool());
    // Exactly two properties are sent, the progress as a double and the visibility as a bool.
    EXPECT_EQ(u.properties.size(), 2);
}

TEST_F(LauncherEntryTest, SendsOnlyWhatChangesTheIcon)
{
    // Signals from one connection arrive in order, so each step that must
    // send is awaited and anything sent in between would show in the list.
    entry->setProgress(0.25);
    // Progress is compared in thousandths, so 0.25 and 0.2504 are both 250 and do not send again.
    // 0.251 is 251 and does.
    entry->setProgress(0.25);   // the same again
    entry->setProgress(0.2504); // the same to 1/1000
    entry->setProgress(0.251);
    ASSERT_TRUE(received(2));
    entry->clear();
    entry->clear(); // already hidden
    // Only the first clear sends. The second finds the progress already hidden.
    ASSERT_TRUE(received(3));
    entry->setProgress(0.251); // the value did not change, but it is hidden now
    ASSERT_TRUE(received(4));
    // 30/120 = 0.25 is a change from 0.251. 1/4 gives the same 250 and stays silent. A length of 0
    // or below sends nothing, and 0.3 makes the sixth update.
    entry->setProgress(30, 120);
    entry->setProgress(1, 4);   // the same fraction from the other entry point
    entry->setProgress(99, 0);  // no length: nothing to show
    entry->setProgress(1, -5);
    entry->setProgress(0.3);
    ASSERT_TRUE(received(6));

    EXPECT_EQ(seen(), QStringList({"0.25/shown", "0.251/shown", "-/hidden", "0.251/shown", "0.25/shown",
                                   "0.3/shown"}));
    EXPECT_TRUE(entry->isShown());
    // 0.3 is kept as 300 thousandths.
    EXPECT_EQ(entry->shownSteps(), 300);
}

TEST_F(LauncherEntryTest, OutOfRangeValuesAreClamped)
{
    const struct {
        double in;
        double out;
    } cases[] = {
        {-0.5, 0.0},
        {0.9999, 1.0},
        {7.0, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 0.0},
        {0.0004, 0.0},
        {0.0005, 0.001},
    };
    // The first clear has nothing to hide, so it sends nothing. Each later clear adds one hide.
    // For the second case the count goes 1, then 2 after the clear, then 3 after setProgress.
    size_t count = 0;
    for (const auto &c : cases) {
        entry->clear(); // every case sends, whatever came before
        if (count > 0)
            ++count;
        entry->setProgress(c.in);
        ASSERT_TRUE(received(++count)) << c.in;
        const QVariantMap &p = dock.updates.back().properties;
        EXPECT_DOUBLE_EQ(p.value(QStringLiteral("progress")).toDouble(), c.out) << c.in;
        EXPECT_TRUE(p.value(QStringLiteral("progress-visible")).toBool()) << c.in;
    }
}

TEST_F(LauncherEntryTest, QueryAnswersTheCurrentStateToAPeerTool)
{
    // dbus-send stands in for a dock that starts after the player.
    const auto query = [&] {
        QProcess p;
        p.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--bus=") + address, QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=") + playerBus().baseService(), entry->objectPath(),
                 kInterface + QStringLiteral(".Query")});
        // The player answers from this thread's event loop.
        test::waitFor([&] { return p.state() == QProcess::NotRunning; });
        // An exit code of 0 shows that dbus-send got a reply.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // simplified() joins the multi-line output into one line with single spaces, so the checks
        // can use fixed strings.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };

    QString reply = query();
    // The trailing space keeps "double 0" from matching a value such as 0.625.
    EXPECT_TRUE(reply.contains(QStringLiteral("string \"progress\" variant double 0 ")))
        << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("string \"progress-visible\" variant boolean false")))
        << reply.toStdString();

    entry->setProgress(0.625);
    reply = query();
    EXPECT_TRUE(reply.contains(QStringLiteral("string \"progress\" variant double 0.625"))) << reply.toStdString();
    EXPECT_TRUE(reply.contains(QStringLiteral("string \"progress-visible\" variant boolean true")))
        << reply.toStdString();

    // After clear, Query reports the progress as hidden.
    entry->clear();
    reply = query();
    EXPECT_TRUE(reply.contains(QStringLiteral("string \"progress-visible\" variant boolean false")))
        << reply.toStdString();
}

TEST_F(LauncherEntryTest, APeerMonitorDecodesTheSignal)
{
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), address,
                   QStringLiteral("type='signal',interface='com.canonical.Unity.LauncherEntry'")});
    ASSERT_TRUE(monitor.waitForStarted());
    // The monitor is in place once the bus has told it its name.
    QByteArray out;
    ASSERT_TRUE(test::waitFor([&] {
        out += monitor.readAllStandardOutput();
        return out.contains("NameLost");
    })) << out.toStdString();
    // Output up to this point is dropped, so only the Update signal is checked.
    out.clear();

    entry->setProgress(0.5);
    ASSERT_TRUE(test::waitFor([&] {
        out += monitor.readAllStandardOutput();
        // "boolean true" is the last value the monitor prints for the signal, so the whole message
        // has arrived.
        return out.contains("boolean true");
    })) << out.toStdString();
    // The monitor never stops by itself, so it is killed and then reaped.
    monitor.kill();
    monitor.waitForFinished();

    const QString text = QString::fromUtf8(out).simplified();
    // Checks the path, interface and member that the monitor prints for the signal.
    EXPECT_TRUE(text.contains(QStringLiteral("path=") + entry->objectPath() +
                              QStringLiteral("; interface=com.canonical.Unity.LauncherEntry; member=Update")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("string \"application://tavlo.desktop\" array [ dict entry(")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("string \"progress\" variant double 0.5 )"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("string \"progress-visible\" variant boolean true )")))
        << text.toStdString();
}

TEST_F(LauncherEntryTest, GoingAwayHidesAProgressStillShown)
{
    entry->setProgress(0.75);
    ASSERT_TRUE(received(1));
    // Destroying the entry while the progress is shown sends a hide.
    entry.reset();
    ASSERT_TRUE(received(2));
    EXPECT_EQ(seen(), QStringList({"0.75/shown", "-/hidden"}));

    // Nothing shown: nothing to hide.
    auto quiet = std::make_unique<LauncherEntry>(QStringLiteral("tavlo.desktop"), playerBus());
    quiet.reset();
    // If destroying the quiet entry had sent anything, the third update would carry tavlo's uri
    // instead of marker's.
    auto marker = std::make_unique<LauncherEntry>(QStringLiteral("marker.desktop"), playerBus());
    marker->setProgress(0.1);
    ASSERT_TRUE(received(3));
    EXPECT_EQ(dock.updates.back().uri, QStringLiteral("application://marker.desktop"));
}

TEST(LauncherEntry, WithoutABusEveryCallDoesNothing)
{
    const QString name = QStringLiteral("no-session-bus");
    // The socket file does not exist, so the connection fails. Disconnecting then leaves a handle
    // that is not connected.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + test::freshDir(QStringLiteral("nobus")) + QStringLiteral("/socket"), name);
    QDBusConnection::disconnectFromBus(name);
    ASSERT_FALSE(nowhere.isConnected());

    LauncherEntry entry(QStringLiteral("tavlo.desktop"), nowhere);
    entry.setProgress(0.5);
    entry.setProgress(3, 4);
    EXPECT_FALSE(entry.isShown());
    entry.clear();
    // With no bus, Query still answers its own state: progress 0, not shown.
    const QVariantMap state = entry.Query();
    EXPECT_FALSE(state.value(QStringLiteral("progress-visible")).toBool());
    EXPECT_EQ(state.value(QStringLiteral("progress")).toDouble(), 0.0);
}

} // namespace

#include "LauncherEntry_test.moc"
