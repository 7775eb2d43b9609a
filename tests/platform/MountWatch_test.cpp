/*
 * Checks that MountWatch emits changed when a mount appears and disappears, and that a FolderTree
 * wired to that signal adds and drops the mounted directory as a root. The first test drives this
 * with a real bind mount between two fresh directories and is skipped where mounting is not
 * permitted. The second test gives MountWatch a table path that does not exist and expects it not
 * to watch.
 */
#include "platform/MountWatch.h"
#include "playlists/FolderTree.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace tavlo;

namespace {

// A bind mount that is undone when it goes, whatever the test did.
class BindMount {
public:
    // On failure errno is kept so the skip message can say why, and m_mounted stays false, so the
    // destructor does nothing.
    BindMount(const QString &from, const QString &to) : m_to(QFile::encodeName(to))
    {
        if (::mount(QFile::encodeName(from).constData(), m_to.constData(), nullptr, MS_BIND, nullptr) == 0)
            m_mounted = true;
        else
            m_error = errno;
    }
    ~BindMount() { unmount(); }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }
    bool unmount()
    {
        if (!m_mounted)
            return true;
        // MNT_DETACH detaches the mount even while it is busy. If umount2 fails, m_mounted stays
        // true, so the destructor tries again.
        m_mounted = ::umount2(m_to.constData(), MNT_DETACH) != 0;
        return !m_mounted;
    }

private:
    QByteArray m_to;
    bool m_mounted = false;
    int m_error = 0;
};

// Scans only the top-level rows for an exact match of the path.
bool hasRoot(const FolderTree &tree, const QString &path)
{
    for (int r = 0; r < tree.rowCount(); ++r)
        if (tree.index(r, 0).data(FolderTree::PathRole).toString() == path)
            return true;
    return false;
}

} // namespace

TEST(MountWatch, AMountComingAndGoingIsReportedAndTheTreeFollowsIt)
{
    const QString from = test::freshDir("mount-from");
    const QString to = test::freshDir("mount-to");
    MountWatch watch;
    ASSERT_TRUE(watch.isWatching());
    FolderTree tree; // the real roots
    // This is connected before the spy exists, so the tree has already refreshed by the time the
    // spy records the signal.
    QObject::connect(&watch, &MountWatch::changed, &tree, &FolderTree::refreshRoots);
    ASSERT_FALSE(hasRoot(tree, to));
    QSignalSpy changed(&watch, &MountWatch::changed);

    BindMount mount(from, to);
    if (!mount.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here: " << std::strerror(mount.error());
    ASSERT_TRUE(test::waitFor([&] { return !changed.isEmpty(); }));
    EXPECT_TRUE(hasRoot(tree, to));
    // The volume slots in before "/", which stays last.
    EXPECT_EQ(tree.index(tree.rowCount() - 1, 0).data(FolderTree::PathRole).toString(), "/");

    changed.clear();
    ASSERT_TRUE(mount.unmount());
    ASSERT_TRUE(test::waitFor([&] { return !changed.isEmpty(); }));
    EXPECT_FALSE(hasRoot(tree, to));
}

TEST(MountWatch, ATableThatCannotBeOpenedIsNotWatched)
{
    MountWatch watch(test::freshDir("mount-none") + "/mountinfo");
    EXPECT_FALSE(watch.isWatching());
}
