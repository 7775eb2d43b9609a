#include "platform/ProcessPriority.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

using namespace tavlo;

TEST(ProcessPriority, EachChoiceMovesTheNiceValueFromWhereThePlayerStarted)
{
    const struct {
        int choice, start, nice;
    } cases[] = {
        {0, 0, -10}, {1, 0, -5}, {2, 0, 0}, {3, 0, 5}, {4, 0, 10},
        {2, 7, 7},   {4, 15, 19}, {0, -15, -20}, {9, 3, 3}, {-1, 3, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(priority::niceFor(c.choice, c.start), c.nice) << c.choice << " from " << c.start;
}

namespace {
struct PeerRun {
    QList<QPair<int, int>> steps; // main thread, other thread
    QString errors;
};

// The services in a process of their own: the first choice stored before
// they start, the others set while they run.
// `unprivileged`: as the user nobody (the test itself runs as root).
PeerRun runPeer(const QStringList &choices, bool unprivileged)
{
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Outside the test's private folder, which only its own user may enter.
    QTemporaryDir home(QDir::tempPath() + "/tavlo-priority-XXXXXX");
    EXPECT_TRUE(home.isValid());
    QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777));
    env.insert("XDG_DATA_HOME", home.path());
    peer.setProcessEnvironment(env);
    const QString program = QStringLiteral(TAVLO_TEST_PEERS_DIR "/peer_priority");
    if (unprivileged) {
        peer.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + choices);
    } else {
        peer.start(program, choices);
    }
    EXPECT_TRUE(peer.waitForFinished(60000));
    PeerRun run;
    run.errors = QString::fromUtf8(peer.readAllStandardError());
    EXPECT_EQ(peer.exitCode(), 0) << run.errors.toStdString();
    for (const QByteArray &line : peer.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2)
            run.steps.append({fields[0].toInt(), fields[1].toInt()});
    }
    return run;
}
} // namespace

// Lowering needs no privilege; raising does, and is refused without it. The
// tests run as root in CI, where it is granted: there the peer also runs as
// the user nobody to see the refusals.
TEST(ProcessPriority, AppliedAtStartAndWhenChangedToEveryThreadAndARefusalIsSaidOnce)
{
    errno = 0;
    const int n0 = getpriority(PRIO_PROCESS, 0); // the peer starts where this process is
    ASSERT_EQ(errno, 0);
    const bool root = geteuid() == 0;
    QList<bool> runs{root};
    if (root && !QStandardPaths::findExecutable("setpriv").isEmpty())
        runs << false;
    auto at = [](int n) { return std::clamp(n, -20, 19); };
    for (const bool privileged : runs) {
        SCOPED_TRACE(privileged ? "privileged" : "unprivileged");
        const struct {
            QStringList choices;
            QList<int> expected; // nice after each step
            int refusals;        // said on stderr
            const char *what;
        } cases[] = {
            {{"2", "4"}, {at(n0), at(n0 + 10)}, 0, "Normal keeps the start's; Low lowers at once"},
            {{"3"}, {at(n0 + 5)}, 0, "Below Normal at start"},
            {{"4", "3", "0"},
             privileged ? QList<int>{at(n0 + 10), at(n0 + 5), at(n0 - 10)}
                        : QList<int>{at(n0 + 10), at(n0 + 10), at(n0 + 10)},
             privileged ? 0 : 1, "raising back needs privilege"},
            {{"0", "1"}, privileged ? QList<int>{at(n0 - 10), at(n0 - 5)} : QList<int>{n0, n0}, privileged ? 0 : 1,
             "High and Above Normal"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            const PeerRun run = runPeer(c.choices, root && !privileged);
            ASSERT_EQ(run.steps.size(), c.expected.size()) << run.errors.toStdString();
            for (int i = 0; i < c.expected.size(); ++i) {
                EXPECT_EQ(run.steps[i].first, c.expected[i]) << "main thread, step " << i;
                EXPECT_EQ(run.steps[i].second, c.expected[i]) << "the other thread, step " << i;
            }
            EXPECT_EQ(run.errors.count("process priority"), c.refusals) << run.errors.toStdString();
        }
    }
}
