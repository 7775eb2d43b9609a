// Copying and moving files into a folder: bytes arrive whole, nothing is
// overwritten, a cancel leaves no half file, and a move across file systems
// is a copy and a removal.
#include "platform/FileTransfer.h"
#include "support/TestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace tavlo;

namespace {

// Each byte is seed + 7·i truncated to char, so neighbouring bytes always differ. With seed 'a'
// (97) the data starts 97, 104, 111, and a lost or doubled byte makes the comparison fail.
QByteArray bytes(int size, char seed)
{
    // Uninitialized skips a zero fill, because the loop writes every byte.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

QStringList hiddenFiles(const QString &dir)
{
    // Only dot-named entries are kept, so a partial file left under a hidden name shows up while
    // the real targets are ignored.
    return QDir(dir).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(QRegularExpression("^\\."));
}

// A folder on another file system than the sandbox, when the machine has one.
std::unique_ptr<QTemporaryDir> otherFileSystem(const QString &than)
{
    // Returns null when either stat fails or when /dev/shm is on the same device as `than`.
    // Callers treat null as "skip".
    struct stat a, b;
    if (::stat(QFile::encodeName(than).constData(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        return nullptr;
    // QTemporaryDir fills in the XXXXXX, and the folder goes away when the returned pointer is
    // destroyed.
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tavlo-transfer-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

} // namespace

TEST(FileTransfer, ACopyArrivesWholeWithItsTimeAndLeavesTheOriginal)
{
    const QString from = test::freshDir("copy-from"), to = test::freshDir("copy-to");
    // The extra 17 bytes keep the size off a whole number of mebibytes.
    const QByteArray big = bytes(3 * 1024 * 1024 + 17, 'a');
    test::writeAll(from + "/big one.wav", big);
    // The non-ASCII name checks that names reach the target unchanged.
    test::writeAll(from + "/ßmall ünïcode.mp3", "small");
    QFile::setPermissions(from + "/big one.wav", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // 1500000000 seconds since the epoch. The copy must carry this modification time, not the time
    // it was written.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        // The scope closes the file before the transfer, so no open handle can change its time
        // afterwards.
        QFile f(from + "/big one.wav");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    std::atomic<bool> cancel{false};
    // Records every (done, total) report in the order it arrived.
    std::vector<std::pair<qint64, qint64>> seen;
    const TransferResult r =
        transferFiles(TransferKind::Copy, {from + "/big one.wav", from + "/ßmall ünïcode.mp3"}, to, cancel,
                      [&](qint64 done, qint64 total) { seen.emplace_back(done, total); });

    ASSERT_EQ(r.done.size(), 2u);
    EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join('\n').toStdString();
    EXPECT_TRUE(r.clashes.isEmpty());
    // Results follow the input order, so done[0] belongs to the first source.
    EXPECT_EQ(r.done[0].target, to + "/big one.wav");
    EXPECT_EQ(test::readAll(to + "/big one.wav"), big);
    EXPECT_EQ(test::readAll(to + "/ßmall ünïcode.mp3"), "small");
    EXPECT_EQ(test::readAll(from + "/big one.wav"), big);
    EXPECT_EQ(QFileInfo(to + "/big one.wav").lastModified(), stamp);
    EXPECT_EQ(int(QFileInfo(to + "/big one.wav").permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther)),
              int(QFile::ReadGroup));
    EXPECT_TRUE(hiddenFiles(to).isEmpty()) << hiddenFiles(to).join(' ').toStdString();
    // Progress climbs to the whole, a block at a time.
    ASSERT_GE(seen.size(), 4u);
    // Progress counts bytes over all files together: 3·1024·1024 + 17 for the big file plus 5 for
    // "small" gives 3145750.
    EXPECT_EQ(seen.back().first, big.size() + 5);
    EXPECT_EQ(seen.back().second, big.size() + 5);
    // The pairs are compared lexically, and total stays the same, so this checks that done never
    // goes backwards.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(FileTransfer, ANameTheFolderHoldsIsNeverOverwrittenAndMissingFilesAreFailures)
{
    // Both kinds must treat a clash, a missing source and a folder given as a source in the same
    // way.
    for (TransferKind kind : {TransferKind::Copy, TransferKind::Move}) {
        SCOPED_TRACE(kind == TransferKind::Copy ? "copy" : "move");
        const QString from = test::freshDir("clash-from"), to = test::freshDir("clash-to");
        test::writeAll(from + "/same.wav", "new");
        test::writeAll(from + "/other.wav", "other");
        test::writeAll(to + "/same.wav", "old");
        std::atomic<bool> cancel{false};
        const TransferResult r = transferFiles(
            kind, {from + "/same.wav", from + "/gone.wav", from + "/other.wav", from}, to, cancel);

        // A clash is reported rather than counted as a failure, and both the existing target and
        // the source stay as they were.
        EXPECT_EQ(r.clashes, QStringList{from + "/same.wav"});
        EXPECT_EQ(test::readAll(to + "/same.wav"), "old");
        EXPECT_EQ(test::readAll(from + "/same.wav"), "new");
        // Each failure is "path: reason", listed in input order.
        ASSERT_EQ(r.failures.size(), 2) << r.failures.join('\n').toStdString();
        EXPECT_TRUE(r.failures[0].startsWith(from + "/gone.wav: "));
        EXPECT_TRUE(r.failures[1].startsWith(from + ": ")) << "a folder is no file";
        ASSERT_EQ(r.done.size(), 1u);
        EXPECT_EQ(test::readAll(to + "/other.wav"), "other");
        // Only a copy leaves the source behind.
        EXPECT_EQ(QFile::exists(from + "/other.wav"), kind == TransferKind::Copy);
        EXPECT_FALSE(r.cancelled);
    }
}

// Both sources are on the same file system as the target. here.flac is already in the target
// folder.
TEST(FileTransfer, AMoveIsARenameAndAFileAlreadyThereStaysPut)
{
    const QString from = test::freshDir("move-from"), to = test::freshDir("move-to");
    test::writeAll(from + "/a.flac", "a");
    test::writeAll(to + "/here.flac", "here");
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(from + "/a.flac").constData(), &before), 0);
    std::atomic<bool> cancel{false};
    // Moving a file into the folder that already holds it counts as done, not as a clash.
    const TransferResult r = transferFiles(TransferKind::Move, {from + "/a.flac", to + "/here.flac"}, to, cancel);
    ASSERT_EQ(r.done.size(), 2u);
    EXPECT_TRUE(r.clashes.isEmpty());
    EXPECT_FALSE(QFile::exists(from + "/a.flac"));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(to + "/a.flac").constData(), &after), 0);
    // An unchanged inode shows that a rename was used instead of a copy followed by a delete.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, renamed, not a copy";
    EXPECT_EQ(test::readAll(to + "/here.flac"), "here");
}

TEST(FileTransfer, AMoveToAnotherFileSystemCopiesThenRemoves)
{
    const QString from = test::freshDir("cross-from");
    const auto other = otherFileSystem(from);
    if (!other)
        GTEST_SKIP() << "no second file system here";
    // A few megabytes force a real cross-device copy rather than a rename.
    const QByteArray content = bytes(2 * 1024 * 1024 + 3, 'x');
    test::writeAll(from + "/far.wav", content);
    std::atomic<bool> cancel{false};
    const TransferResult r = transferFiles(TransferKind::Move, {from + "/far.wav"}, other->path(), cancel);
    ASSERT_EQ(r.done.size(), 1u) << r.failures.join('\n').toStdString();
    EXPECT_EQ(test::readAll(other->path() + "/far.wav"), content);
    EXPECT_FALSE(QFile::exists(from + "/far.wav"));
    // The copy made while moving leaves no hidden partial file in the target.
    EXPECT_TRUE(hiddenFiles(other->path()).isEmpty());
}

TEST(FileTransfer, ACancelInTheMiddleOfAFileLeavesNothingOfItAndStops)
{
    const QString from = test::freshDir("cancel-from"), to = test::freshDir("cancel-to");
    test::writeAll(from + "/long.mkv", bytes(4 * 1024 * 1024, 'c'));
    test::writeAll(from + "/next.mkv", "next");
    // The cancel flag is set on the first progress report, which comes while long.mkv (4 MiB) is
    // still being copied.
    for (TransferKind kind : {TransferKind::Copy, TransferKind::Move}) {
        std::atomic<bool> cancel{false};
        const auto other = otherFileSystem(from);
        // A move is cut short only while it copies: across file systems.
        if (kind == TransferKind::Move && !other)
            continue;
        // A copy goes to the sandbox folder. A move goes to the other file system, where it has to
        // copy.
        const QString target = kind == TransferKind::Copy ? to : other->path();
        const TransferResult r = transferFiles(kind, {from + "/long.mkv", from + "/next.mkv"}, target, cancel,
                                               [&](qint64, qint64) { cancel = true; });
        EXPECT_TRUE(r.cancelled);
        // The file that was cut short is not in done, and next.mkv is never started.
        EXPECT_TRUE(r.done.empty());
        EXPECT_TRUE(r.failures.isEmpty()) << r.failures.join('\n').toStdString();
        // Hidden entries are listed too, so a half-written temporary file would also fail this
        // check.
        EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // A cancelled move keeps both sources.
        EXPECT_TRUE(QFile::exists(from + "/long.mkv"));
        EXPECT_TRUE(QFile::exists(from + "/next.mkv"));
    }
}
