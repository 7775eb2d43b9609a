/*
 * Tests drive FolderTree, an item model whose top rows are the roots returned by a Sources
 * callback and whose children appear only after list() or a refresh asks for them. Listing runs
 * away from the test thread, because a lister that blocks on a semaphore does not stall the test,
 * and results come back through the event loop. The helpers wrap the pattern the tests share: spy
 * on listed, call list(), and wait with test::waitFor, while ListingRole shows whether a request
 * is still out. The tests cover row order and file kinds from the two extension lists, the folder
 * filter, relisting that keeps rows, slow or hanging listers passed in as a FolderLister,
 * unreadable folders, and how folderRoots and parseMountTable build the roots.
 */
#include "playlists/FolderTree.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

using namespace tavlo;

namespace {

// A one-byte file is enough, since only the names and extensions matter here.
void touch(const QString &path)
{
    test::writeAll(path, "x");
}

// A tree whose only root is `folder`.
FolderTree::Sources rootedAt(const QString &folder, FolderLister lister = {})
{
    // The single root's text is "Media" and its kind is Home; an empty lister is passed on as
    // given.
    return {[folder] { return QList<FolderRoot>{{folder, QStringLiteral("Media"), FolderNodeKind::Home}}; },
            std::move(lister)};
}

bool isListing(const QModelIndex &index)
{
    return index.data(FolderTree::ListingRole).toBool();
}

// Lists a folder and waits for its children.
bool listAndWait(FolderTree &tree, const QModelIndex &folder)
{
    // The spy exists before list() is called, so a result that arrives at once is still counted;
    // this returns false when waitFor gives up.
    QSignalSpy listed(&tree, &FolderTree::listed);
    tree.list(folder);
    return test::waitFor([&] { return !listed.isEmpty(); });
}

QStringList names(const FolderTree &tree, const QModelIndex &folder)
{
    QStringList out;
    for (int r = 0; r < tree.rowCount(folder); ++r)
        out << tree.index(r, 0, folder).data().toString();
    return out;
}

// Returns the first child whose display text equals name, or an invalid index when there is none.
QModelIndex child(const FolderTree &tree, const QModelIndex &folder, const QString &name)
{
    for (int r = 0; r < tree.rowCount(folder); ++r)
        if (tree.index(r, 0, folder).data().toString() == name)
            return tree.index(r, 0, folder);
    return {};
}

FolderNodeKind kindOf(const QModelIndex &index)
{
    // KindRole carries the kind as an int, which is cast back here.
    return FolderNodeKind(index.data(FolderTree::KindRole).toInt());
}

} // namespace

TEST(FolderTree, ShowsSubFoldersThenTheListedMediaFilesInNaturalOrder)
{
    const QString dir = test::freshDir("tree-listing");
    // The names test case-insensitive and natural ordering (folder9 before folder10) and that
    // entries starting with a dot are hidden.
    for (const char *folder : {"b folder", "A folder", "folder10", "folder9", ".hidden"})
        ASSERT_TRUE(QDir(dir).mkdir(QString::fromLatin1(folder)));
    // The list mixes extensions in other letter cases, files with no listed extension, a name
    // ending in a bare dot, and one file nested in a folder.
    for (const char *file : {"song.MP3", "clip.mkv", "README", "notes.txt", "track10.flac", "track2.flac",
                             ".secret.mp3", "both.ogg", "dotted.", "A folder/inner.mp3"})
        touch(dir + '/' + QString::fromLatin1(file));
    // A link to a folder should show as a folder; a link whose target does not exist should not
    // show, even though its name ends in .mp3.
    ASSERT_TRUE(QFile::link(dir + "/A folder", dir + "/linked"));
    ASSERT_TRUE(QFile::link(dir + "/gone.mp3", dir + "/dangling.mp3"));

    FolderTree tree(rootedAt(dir));
    // The first list gives audio and the second video; .ogg is in both.
    tree.setExtensions("*.mp3; *.flac; *.ogg", "*.mkv; *.ogg");
    const QModelIndex root = tree.index(0, 0);
    EXPECT_TRUE(tree.hasChildren(root));
    // A folder that has not been listed still reports children, so it can be expanded before its
    // contents are known.
    EXPECT_EQ(tree.rowCount(root), 0) << "nothing is listed before it is expanded";
    ASSERT_TRUE(listAndWait(tree, root));

    // Folders come first, then files, each in case-insensitive natural order. Hidden entries,
    // files with no listed extension and the dangling link are absent.
    EXPECT_EQ(names(tree, root), (QStringList{"A folder", "b folder", "folder9", "folder10", "linked", "both.ogg",
                                              "clip.mkv", "song.MP3", "track2.flac", "track10.flac"}));
    const QModelIndex song = child(tree, root, "song.MP3");
    EXPECT_EQ(kindOf(song), FolderNodeKind::Audio);
    EXPECT_EQ(kindOf(child(tree, root, "both.ogg")), FolderNodeKind::Audio) << "audio wins over video";
    EXPECT_EQ(kindOf(child(tree, root, "clip.mkv")), FolderNodeKind::Video);
    EXPECT_EQ(kindOf(child(tree, root, "linked")), FolderNodeKind::Folder);
    EXPECT_EQ(song.data(FolderTree::PathRole).toString(), dir + "/song.MP3");
    EXPECT_FALSE(tree.hasChildren(song));
    // Files can be renamed in place, while roots cannot.
    EXPECT_TRUE(tree.flags(song) & Qt::ItemIsEditable);
    EXPECT_FALSE(tree.flags(root) & Qt::ItemIsEditable) << "roots keep their names";

    const FolderNode node = tree.node(song);
    EXPECT_EQ(node.path, dir + "/song.MP3");
    EXPECT_FALSE(node.folder);
    EXPECT_FALSE(node.root);
    EXPECT_TRUE(tree.node(root).root);
    EXPECT_TRUE(tree.node(root).folder);
    EXPECT_EQ(tree.indexOfPath(dir + "/song.MP3"), song);
    // indexOfPath finds only rows already in the model, and the nested folder has not been listed
    // yet.
    EXPECT_FALSE(tree.indexOfPath(dir + "/A folder/inner.mp3").isValid()) << "not shown yet";

    // The caller owns the returned QMimeData, which carries the dragged files as local-file URLs.
    std::unique_ptr<QMimeData> drag(tree.mimeData({song}));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->urls(), QList<QUrl>{QUrl::fromLocalFile(dir + "/song.MP3")});

    const QModelIndex inner = child(tree, root, "A folder");
    ASSERT_TRUE(listAndWait(tree, inner));
    EXPECT_EQ(names(tree, inner), QStringList{"inner.mp3"});
    EXPECT_EQ(tree.indexOfPath(dir + "/A folder/inner.mp3").parent(), inner);
}

TEST(FolderTree, TheFilterDecidesWhichSubFoldersShow)
{
    const QString dir = test::freshDir("tree-filter");
    for (const char *folder : {"keep", "drop"})
        ASSERT_TRUE(QDir(dir).mkdir(QString::fromLatin1(folder)));
    touch(dir + "/a.mp3");
    // Each case gives a display mode, the filter's folders and the names expected under the root.
    struct Case {
        FolderDisplayMode mode;
        QStringList folders;
        QStringList shown;
    };
    // Files always show; only folders are filtered. The KEEP case matches nothing because matching
    // is case-sensitive. FilteredOnly with no folders hides every folder, while AllButFiltered
    // with no folders hides none.
    const Case cases[] = {
        {FolderDisplayMode::All, {dir + "/keep"}, {"drop", "keep", "a.mp3"}},
        {FolderDisplayMode::FilteredOnly, {dir + "/keep"}, {"keep", "a.mp3"}},
        {FolderDisplayMode::FilteredOnly, {}, {"a.mp3"}},
        {FolderDisplayMode::FilteredOnly, {dir + "/KEEP"}, {"a.mp3"}},
        {FolderDisplayMode::AllButFiltered, {dir + "/drop"}, {"keep", "a.mp3"}},
        {FolderDisplayMode::AllButFiltered, {}, {"drop", "keep", "a.mp3"}},
    };
    FolderTree tree(rootedAt(dir));
    tree.setExtensions("*.mp3", "");
    for (const Case &c : cases) {
        tree.setFilter(FolderFilter{c.mode, c.folders});
        const QModelIndex root = tree.index(0, 0);
        // Setting a filter drops what was listed, so each case has to list the root again.
        EXPECT_EQ(tree.rowCount(root), 0) << "a new filter starts again from the roots";
        ASSERT_TRUE(listAndWait(tree, root));
        EXPECT_EQ(names(tree, root), c.shown) << int(c.mode) << " " << c.folders.join(',').toStdString();
    }
}

TEST(FolderTree, ListingAgainKeepsTheRowsThatStayedAndFollowsTheExtensionLists)
{
    const QString dir = test::freshDir("tree-relist");
    ASSERT_TRUE(QDir(dir).mkpath("keep/deeper"));
    touch(dir + "/a.mp3");
    touch(dir + "/c.mkv");
    FolderTree tree(rootedAt(dir));
    tree.setExtensions("*.mp3", "*.mkv");
    const QModelIndex root = tree.index(0, 0);
    ASSERT_TRUE(listAndWait(tree, root));
    // Persistent, so the test can check that this row survives the refresh.
    const QPersistentModelIndex keep = child(tree, root, "keep");
    ASSERT_TRUE(listAndWait(tree, keep));
    ASSERT_EQ(tree.rowCount(keep), 1);

    ASSERT_TRUE(QFile::remove(dir + "/a.mp3"));
    touch(dir + "/b.mp3");
    touch(dir + "/B.mp3");
    QSignalSpy removed(&tree, &QAbstractItemModel::rowsRemoved);
    // The trailing slash still matches the root's path. The expected names put B.mp3 before b.mp3
    // and drop a.mp3.
    tree.refreshFolder(dir + "/");
    ASSERT_TRUE(test::waitFor([&] { return !isListing(root); }));
    EXPECT_EQ(names(tree, root), (QStringList{"keep", "B.mp3", "b.mp3", "c.mkv"}));
    // Exactly one removal, for a.mp3, rather than the root's rows being cleared and rebuilt.
    EXPECT_EQ(removed.size(), 1) << "only the row that went is removed";
    ASSERT_TRUE(keep.isValid());
    // keep still shows deeper, which it listed earlier.
    EXPECT_EQ(tree.rowCount(keep), 1) << "a folder that stayed keeps what it showed";

    // A folder that was never listed is not listed by a refresh.
    tree.refreshFolder(dir + "/keep/deeper");
    EXPECT_FALSE(isListing(tree.indexOfPath(dir + "/keep/deeper")));

    // New lists reach the folders already listed.
    tree.setExtensions("*.flac", "*.mp3");
    // Both folders that were listed get listed again. After the wait, c.mkv no longer matches any
    // list and b.mp3 counts as video.
    ASSERT_TRUE(test::waitFor([&] { return !isListing(root) && !isListing(keep); }));
    EXPECT_EQ(names(tree, root), (QStringList{"keep", "B.mp3", "b.mp3"}));
    EXPECT_EQ(kindOf(child(tree, root, "b.mp3")), FolderNodeKind::Video);
    EXPECT_TRUE(keep.isValid());
}

TEST(FolderTree, ASlowFolderHoldsNothingElseUpAndItsLateResultsAreDropped)
{
    const QString dir = test::freshDir("tree-slow");
    ASSERT_TRUE(QDir(dir).mkdir("slow"));
    ASSERT_TRUE(QDir(dir).mkdir("quick"));
    touch(dir + "/quick/q.mp3");
    QSemaphore release;
    std::atomic<int> slowCalls{0};
    // Every folder except the slow one is read from disk. The slow one's first call blocks until
    // the test releases it and then returns old.mp3; later calls return new.mp3 at once.
    FolderLister lister = [&](const QString &folder) {
        if (!folder.endsWith("/slow"))
            return listFolderOnDisk(folder);
        // The first listing hangs like a stalled share, and then reports what was there back then.
        if (slowCalls.fetch_add(1) == 0) {
            release.acquire();
            return FolderContents{true, {{"old.mp3", false}}};
        }
        return FolderContents{true, {{"new.mp3", false}}};
    };
    FolderTree tree(rootedAt(dir, lister));
    // No worker may be left hanging, whatever fails.
    struct Releaser {
        QSemaphore &s;
        // Ten permits cover any acquire the lister could still be waiting on, and this destructor
        // runs when an ASSERT returns early as well.
        ~Releaser() { s.release(10); }
    } releaser{release};
    tree.setExtensions("*.mp3", "");
    const QModelIndex root = tree.index(0, 0);
    ASSERT_TRUE(listAndWait(tree, root));
    const QPersistentModelIndex slow = child(tree, root, "slow");
    const QPersistentModelIndex quick = child(tree, root, "quick");
    tree.list(slow);
    EXPECT_TRUE(isListing(slow));
    // Waiting for the lister to be entered makes sure the slow request is really in flight before
    // the quick folder is listed.
    ASSERT_TRUE(test::waitFor([&] { return slowCalls == 1; }));
    ASSERT_TRUE(listAndWait(tree, quick)) << "another folder lists while one hangs";
    EXPECT_EQ(names(tree, quick), QStringList{"q.mp3"});
    EXPECT_TRUE(isListing(slow));
    // While its request is pending, the slow folder shows no rows.
    EXPECT_EQ(tree.rowCount(slow), 0);

    // Listed again meanwhile: the newer listing wins, the older one is dropped when it comes.
    ASSERT_TRUE(listAndWait(tree, slow));
    EXPECT_EQ(names(tree, slow), QStringList{"new.mp3"});
    QSignalSpy dropped(&tree, &FolderTree::listingDropped);
    release.release();
    ASSERT_TRUE(test::waitFor([&] { return !dropped.isEmpty(); }));
    // listingDropped carries the folder's path as its first argument.
    EXPECT_EQ(dropped.first().first().toString(), dir + "/slow");
    EXPECT_EQ(names(tree, slow), QStringList{"new.mp3"});

    // A rebuilt tree drops what the old one asked for too.
    slowCalls = 0;
    tree.list(slow);
    ASSERT_TRUE(test::waitFor([&] { return slowCalls == 1; }));
    // A new filter rebuilds the tree while the request made by the old tree is still blocked.
    tree.setFilter({});
    dropped.clear();
    release.release();
    ASSERT_TRUE(test::waitFor([&] { return !dropped.isEmpty(); }));
    // The rebuilt root has not been listed, so the late result added nothing to it.
    EXPECT_EQ(tree.rowCount(tree.index(0, 0)), 0);
}

TEST(FolderTree, GoesAtOnceWhileAListingHangsAndTheLateResultReachesNobody)
{
    const QString dir = test::freshDir("tree-gone");
    ASSERT_TRUE(QDir(dir).mkdir("stalled"));
    // Shared: the hanging listing outlives the tree, and this test's frame too.
    struct Hang {
        QSemaphore entered, release, returned;
    };
    // The lambda holds the shared_ptr by value, so the semaphores outlive both the tree and this
    // test frame while the lister thread still uses them.
    auto hang = std::make_shared<Hang>();
    FolderLister lister = [hang](const QString &folder) {
        if (!folder.endsWith("/stalled"))
            return listFolderOnDisk(folder);
        hang->entered.release();
        hang->release.acquire();
        hang->returned.release();
        return FolderContents{true, {{"late.mp3", false}}};
    };
    {
        FolderTree tree(rootedAt(dir, lister));
        tree.setExtensions("*.mp3", "");
        const QModelIndex root = tree.index(0, 0);
        ASSERT_TRUE(listAndWait(tree, root));
        tree.list(child(tree, root, "stalled"));
        // One permit on entered means the lister is now blocked inside the stalled folder.
        ASSERT_TRUE(test::waitFor([&] { return hang->entered.available() == 1; }));
    } // a tree that waited for its listings would hang here, as an exit would on a dead share
    hang->release.release();
    // returned shows that the lister finished only after the tree was gone.
    ASSERT_TRUE(test::waitFor([&] { return hang->returned.available() == 1; }));
    // What it posts now has no tree to reach; the events run without one.
    QCoreApplication::processEvents();
}

TEST(FolderTree, AFolderThatCannotBeListedLosesItsButtonUnlessItIsARoot)
{
    const QString dir = test::freshDir("tree-unreadable");
    ASSERT_TRUE(QDir(dir).mkpath("vanishing/inner"));
    touch(dir + "/vanishing/x.mp3");
    FolderTree tree(rootedAt(dir));
    tree.setExtensions("*.mp3", "");
    const QModelIndex root = tree.index(0, 0);
    ASSERT_TRUE(listAndWait(tree, root));
    const QPersistentModelIndex vanishing = child(tree, root, "vanishing");
    ASSERT_TRUE(listAndWait(tree, vanishing));
    // Two rows: the inner folder and x.mp3.
    ASSERT_EQ(tree.rowCount(vanishing), 2);

    // Gone by the time it lists: even root cannot read it.
    ASSERT_TRUE(QDir(dir + "/vanishing").removeRecursively());
    QSignalSpy listed(&tree, &FolderTree::listed);
    tree.list(vanishing);
    ASSERT_TRUE(test::waitFor([&] { return !listed.isEmpty(); }));
    // The second argument of listed is false when the folder could not be read.
    EXPECT_FALSE(listed.first().at(1).toBool());
    EXPECT_EQ(tree.rowCount(vanishing), 0);
    // After a failed listing, a folder that is not a root no longer reports children, so it loses
    // its expand button.
    EXPECT_FALSE(tree.hasChildren(vanishing));

    // Removing the whole directory makes the root itself unreadable.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    listed.clear();
    tree.list(root);
    ASSERT_TRUE(test::waitFor([&] { return !listed.isEmpty(); }));
    EXPECT_FALSE(listed.first().at(1).toBool());
    EXPECT_EQ(tree.rowCount(root), 0);
    EXPECT_TRUE(tree.hasChildren(root)) << "a root keeps its button";

    // An empty folder that lists has nothing to open either.
    const QString empty = test::freshDir("tree-empty");
    // The tree is built before the sub-folder exists, which works because nothing is read until
    // list() is called.
    FolderTree emptyTree(rootedAt(empty));
    ASSERT_TRUE(QDir(empty).mkdir("nothing"));
    ASSERT_TRUE(listAndWait(emptyTree, emptyTree.index(0, 0)));
    const QModelIndex nothing = child(emptyTree, emptyTree.index(0, 0), "nothing");
    // Before listing, the empty folder still reports children; once listed with nothing in it, it
    // no longer does.
    EXPECT_TRUE(emptyTree.hasChildren(nothing));
    ASSERT_TRUE(listAndWait(emptyTree, nothing));
    EXPECT_FALSE(emptyTree.hasChildren(nothing));
}

TEST(FolderTree, RootsComeFromHomeTheUserFoldersTheBrowsableVolumesAndSlashLast)
{
    // The inputs folderRoots builds its roots from.
    RootPlaces places;
    places.home = "/home/ann";
    places.userName = "ann";
    // The user folders include the home folder itself and one path with a trailing slash; the
    // expected roots list home once and Videos without the slash.
    places.userFolders = {"/home/ann/Desktop", "/home/ann/Music", "/home/ann", "/home/ann/Videos/"};
    // The arguments fill VolumeInfo as path, device, type, label, ready flag and removable flag.
    auto volume = [](const char *path, const char *type, const char *name = "", bool removable = false,
                     bool ready = true) {
        return VolumeInfo{QString::fromLatin1(path), "/dev/x", type, QString::fromLatin1(name), ready, removable};
    };
    // The expected roots leave out the pseudo and system mounts, /boot, the overlay, snap and
    // tmpfs mounts, the volume that is not ready, the second /mnt/data, and the volume mounted on
    // a user folder. /media, /run/media and the removable flag give Removable; nfs4, fuse.sshfs,
    // cifs and 9p give Network.
    places.volumes = {
        volume("/", "ext4", "root"),
        volume("/proc", "proc"),
        volume("/sys", "sysfs"),
        volume("/sys/fs/cgroup", "cgroup2"),
        volume("/dev", "devtmpfs"),
        volume("/dev/shm", "tmpfs"),
        volume("/tmp", "tmpfs"),
        volume("/run/user/1000", "tmpfs"),
        volume("/run/lock", "ext4"),
        volume("/var/lib/docker/overlay2/0123/merged", "overlay"),
        volume("/snap/core22/1380", "squashfs"),
        volume("/boot", "ext4"),
        volume("/boot/efi", "vfat"),
        volume("/mnt/data", "ext4", "Data"),
        volume("/media/ann/USB STICK", "vfat", "USB STICK"),
        volume("/run/media/ann/Card", "exfat", "Card"),
        volume("/srv/disk", "ext4", "", true),
        volume("/mnt/share", "nfs4", "server:/export"),
        volume("/home/ann/remote", "fuse.sshfs", "remote"),
        volume("/mnt/win", "cifs", "win"),
        volume("/mnt/plan9", "9p", "plan9"),
        volume("/mnt/later", "ext4", "Later", false, false),
        volume("/mnt/data", "ext4", "Data again"),
        volume("/home/ann/Music", "ext4", "Music disk"),
    };
    // The order is home, then the user folders as given, then the volumes in table order, with "/"
    // last and named "/" whatever its label. A volume with no label takes its last path component,
    // as "disk" shows.
    const QList<FolderRoot> expected{
        {"/home/ann", "ann", FolderNodeKind::Home},
        {"/home/ann/Desktop", "Desktop", FolderNodeKind::Folder},
        {"/home/ann/Music", "Music", FolderNodeKind::Folder},
        {"/home/ann/Videos", "Videos", FolderNodeKind::Folder},
        {"/mnt/data", "Data", FolderNodeKind::Drive},
        {"/media/ann/USB STICK", "USB STICK", FolderNodeKind::Removable},
        {"/run/media/ann/Card", "Card", FolderNodeKind::Removable},
        {"/srv/disk", "disk", FolderNodeKind::Removable},
        {"/mnt/share", "server:/export", FolderNodeKind::Network},
        {"/home/ann/remote", "remote", FolderNodeKind::Network},
        {"/mnt/win", "win", FolderNodeKind::Network},
        {"/mnt/plan9", "plan9", FolderNodeKind::Network},
        {"/", "/", FolderNodeKind::Drive},
    };
    const QList<FolderRoot> roots = folderRoots(places);
    ASSERT_EQ(roots.size(), expected.size());
    for (qsizetype i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(roots[i].path, expected[i].path) << i;
        EXPECT_EQ(roots[i].text, expected[i].text) << i;
        EXPECT_EQ(roots[i].kind, expected[i].kind) << i;
    }

    places.userName.clear();
    places.volumes.clear();
    places.userFolders.clear();
    // With no user name the home root reads "Home", and "/" is kept even with no volumes.
    EXPECT_EQ(folderRoots(places), (QList<FolderRoot>{{"/home/ann", "Home", FolderNodeKind::Home},
                                                      {"/", "/", FolderNodeKind::Drive}}));
}

TEST(FolderTree, VolumesComeFromTheMountTableAsItIsWritten)
{
    // The lines follow the mountinfo layout: the mount point is the fifth field, and the type and
    // source follow " - " after a varying number of optional fields. Octal escapes such as \040
    // and \134 stand for a space and a backslash, and the malformed line is skipped.
    const QByteArray table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/nosuch-root rw\n"
                             "40 22 0:5 / /proc rw - proc proc rw\n"
                             "51 22 8:17 / /media/u/My\\040Disk rw,nosuid shared:7 master:2 - vfat /dev/nosuch-sdb1 rw\n"
                             "52 22 0:60 / /mnt/share\\134x rw - cifs //server/My\\040Share rw\n"
                             "broken line\n";
    // The second argument maps a device to a label, which becomes displayName; the cifs source has
    // no entry and gets an empty name.
    const QList<VolumeInfo> volumes = parseMountTable(table, {{"/dev/nosuch-sdb1", "Holiday Stick"}});
    ASSERT_EQ(volumes.size(), 4);
    EXPECT_EQ(volumes[0].rootPath, "/");
    EXPECT_EQ(volumes[0].fsType, "ext4");
    EXPECT_EQ(volumes[1].fsType, "proc");
    EXPECT_EQ(volumes[2].rootPath, "/media/u/My Disk");
    EXPECT_EQ(volumes[2].device, "/dev/nosuch-sdb1");
    EXPECT_EQ(volumes[2].displayName, "Holiday Stick");
    EXPECT_EQ(volumes[3].rootPath, "/mnt/share\\x");
    EXPECT_EQ(volumes[3].device, "//server/My Share");
    EXPECT_TRUE(volumes[3].displayName.isEmpty());

    // The fields are home, user name, user folders and volumes. proc is dropped, and the
    // unlabelled share is named after its last path component, "share\x".
    const QList<FolderRoot> roots = folderRoots({"/home/u", "u", {}, volumes});
    const QList<FolderRoot> expected{{"/home/u", "u", FolderNodeKind::Home},
                                     {"/media/u/My Disk", "Holiday Stick", FolderNodeKind::Removable},
                                     {"/mnt/share\\x", "share\\x", FolderNodeKind::Network},
                                     {"/", "/", FolderNodeKind::Drive}};
    EXPECT_EQ(roots, expected);
}

TEST(FolderTree, NewRootsSlotInAndGoneOnesLeaveWhileTheOthersKeepTheirRows)
{
    const QString home = test::freshDir("tree-roots-home");
    const QString stick = test::freshDir("tree-roots-stick");
    touch(home + "/a.mp3");
    QList<FolderRoot> roots{{home, "Home", FolderNodeKind::Home}, {"/", "/", FolderNodeKind::Drive}};
    // The lambda captures roots by reference, so edits to the list change what refreshRoots sees
    // next.
    FolderTree tree({[&] { return roots; }, {}});
    tree.setExtensions("*.mp3", "");
    ASSERT_EQ(tree.rowCount(), 2);
    const QPersistentModelIndex homeRoot = tree.index(0, 0);
    ASSERT_TRUE(listAndWait(tree, homeRoot));
    const QPersistentModelIndex song = tree.index(0, 0, homeRoot);
    const QPersistentModelIndex slash = tree.index(1, 0);
    // refreshRoots must insert and remove rows rather than reset the model, or the persistent
    // indexes above would be lost.
    QSignalSpy reset(&tree, &QAbstractItemModel::modelReset);

    roots.insert(1, {stick, "STICK", FolderNodeKind::Removable});
    tree.refreshRoots();
    ASSERT_EQ(tree.rowCount(), 3);
    EXPECT_EQ(tree.index(1, 0).data().toString(), "STICK");
    EXPECT_EQ(kindOf(tree.index(1, 0)), FolderNodeKind::Removable);
    // The slash root moved from row 1 to row 2 when the new root slotted in before it.
    EXPECT_EQ(slash.row(), 2);
    EXPECT_EQ(song.data().toString(), "a.mp3") << "what the staying roots showed stays";

    // A volume that changed its label keeps its row with the new name.
    roots[1].text = "Stick";
    tree.refreshRoots();
    EXPECT_EQ(tree.index(1, 0).data().toString(), "Stick");

    roots.removeAt(1);
    tree.refreshRoots();
    ASSERT_EQ(tree.rowCount(), 2);
    EXPECT_EQ(slash.row(), 1);
    EXPECT_TRUE(song.isValid());
    EXPECT_EQ(reset.size(), 0);
    // The removed root's path can no longer be found, while the song under the staying root still
    // maps to its old index.
    EXPECT_FALSE(tree.indexOfPath(stick).isValid());
    EXPECT_EQ(tree.indexOfPath(home + "/a.mp3"), song);
}
