/*
 * Copies or moves files and folders into a folder without replacing any entry already there.
 * transferFiles takes plain files one by one through a Transfer, which checks the shared cancel
 * flag and reports bytes done against the summed size of all sources. transferItem takes one item
 * and hands folders to copyTree, which makes each folder and passes its files back to
 * transferFiles. Outcomes collect in a TransferResult (done pairs, clashes, failure texts, a
 * cancelled flag), and merge joins these across subfolders.
 */
#include "platform/FileTransfer.h"

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavlo {

namespace {

// Copies read and write at most 1 MiB at a time, so a cancel is noticed between blocks.
constexpr qint64 kBlock = 1 << 20;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

enum class Placed { Done, Clash, Failed };

// Gives `from` the name `to` unless `to` exists, without a moment in which
// another writer's file there could be replaced. Falls back to a hard link
// and then to a look before the rename where the file system offers neither.
Placed placeWithoutReplacing(const QByteArray &from, const QByteArray &to, int *error)
{
    // RENAME_NOREPLACE makes the existence check and the rename one atomic step.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (errno == EEXIST)
        return Placed::Clash;
    // EINVAL or ENOSYS means the kernel or file system lacks the flag; any other error is real and
    // ends the attempt here.
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return Placed::Failed;
    }
    // link fails with EEXIST when the name is taken, so it also places the file atomically; the
    // old name is dropped afterwards.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return Placed::Done;
    }
    if (errno == EEXIST)
        return Placed::Clash;
    struct stat st;
    // lstat, so that even a dangling link at the target counts as a clash.
    if (::lstat(to.constData(), &st) == 0)
        return Placed::Clash;
    if (std::rename(from.constData(), to.constData()) == 0)
        return Placed::Done;
    *error = errno;
    return Placed::Failed;
}

class Transfer {
public:
    Transfer(const std::atomic<bool> &cancel, const std::function<void(qint64, qint64)> &progress, qint64 total)
        : m_cancel(cancel), m_progress(progress), m_total(total)
    {
    }

    bool cancelled() const { return m_cancel.load(std::memory_order_relaxed); }

    void advance(qint64 bytes)
    {
        // m_done adds up across every file of this Transfer: for files of 3 and 2 MiB, progress
        // reports 3 MiB and then 5 MiB out of 5 MiB.
        m_done += bytes;
        if (m_progress)
            m_progress(m_done, m_total);
    }

    // Copies `source` to `target` through a hidden name beside it.
    Placed copy(const QString &source, const QString &target, QString *why)
    {
        const QByteArray from = QFile::encodeName(source);
        UniqueFd in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
        struct stat st;
        if (!in.valid() || ::fstat(in.get(), &st) != 0) {
            *why = reason(errno);
            return Placed::Failed;
        }
        const QFileInfo targetInfo(target);
        QByteArray part;
        int fd = -1;
        // Tries .name.0.part up to .name.999.part; O_EXCL refuses any name already taken, and only
        // EEXIST moves on to the next number.
        for (int n = 0; n < 1000 && fd < 0; ++n) {
            part = QFile::encodeName(targetInfo.absolutePath() +
                                     QStringLiteral("/.%1.%2.part").arg(targetInfo.fileName()).arg(n));
            fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            // Any other error, or 1000 taken names, leaves fd at -1 with errno from the last open.
            if (fd < 0 && errno != EEXIST)
                break;
        }
        UniqueFd out(fd);
        if (!out.valid()) {
            *why = reason(errno);
            return Placed::Failed;
        }
        // Every failure after the part file exists closes and removes it, so no hidden .part file
        // stays behind.
        auto abandon = [&](const QString &text) {
            out.close();
            ::unlink(part.constData());
            *why = text;
            return Placed::Failed;
        };
        std::vector<char> buffer(static_cast<size_t>(kBlock));
        for (;;) {
            // A cancel gives an empty reason, which transferFiles reads as a cancel rather than a
            // failure.
            if (cancelled())
                return abandon(QString());
            const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return abandon(reason(errno));
            }
            if (got == 0)
                break;
            // write may store fewer bytes than asked, so the loop goes on from where it stopped
            // until the whole block is written.
            for (ssize_t written = 0; written < got;) {
                const ssize_t w = ::write(out.get(), buffer.data() + written, size_t(got - written));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    return abandon(reason(errno));
                }
                written += w;
            }
            advance(got);
        }
        // The copy keeps the file's permissions and times, as a file manager's does.
        ::fchmod(out.get(), st.st_mode & 07777);
        // The times are set after the last write, because writing would change the modification
        // time again.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
        // The part takes the target's name only when closing it succeeded.
        if (!out.close()) {
            ::unlink(part.constData());
            *why = reason(errno);
            return Placed::Failed;
        }
        int error = 0;
        const Placed placed = placeWithoutReplacing(part, QFile::encodeName(target), &error);
        // On a clash or a failure the finished part is deleted; a clash leaves `why` untouched, so
        // the caller lists the file as a clash.
        if (placed != Placed::Done) {
            ::unlink(part.constData());
            if (placed == Placed::Failed)
                *why = reason(error);
        }
        return placed;
    }

    Placed move(const QString &source, const QString &target, qint64 size, QString *why)
    {
        const QByteArray from = QFile::encodeName(source);
        const QByteArray to = QFile::encodeName(target);
        int error = 0;
        const Placed renamed = placeWithoutReplacing(from, to, &error);
        // Only a cross-device rename (EXDEV) falls through to copying; a move within one file
        // system is a single rename and counts its whole size at once.
        if (renamed != Placed::Failed || error != EXDEV) {
            if (renamed == Placed::Done)
                advance(size);
            else if (renamed == Placed::Failed)
                *why = reason(error);
            return renamed;
        }
        // Another file system: the move is a copy, then the original goes.
        const Placed copied = copy(source, target, why);
        if (copied != Placed::Done)
            return copied;
        if (::unlink(from.constData()) != 0) {
            const int unlinkError = errno;
            // Half a move is none: the original stays, and so does its entry.
            ::unlink(to.constData());
            *why = QStringLiteral("it could not be removed from its folder (%1)").arg(reason(unlinkError));
            return Placed::Failed;
        }
        return Placed::Done;
    }

private:
    const std::atomic<bool> &m_cancel;
    const std::function<void(qint64, qint64)> &m_progress;
    qint64 m_total;
    qint64 m_done = 0;
};

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// Appends from's lists after into's; cancelled stays set once either side had it.
void merge(TransferResult &into, TransferResult from)
{
    into.done.insert(into.done.end(), from.done.begin(), from.done.end());
    into.clashes << from.clashes;
    into.failures << from.failures;
    into.cancelled = into.cancelled || from.cancelled;
}

// `destination` is made new: everything inside it is ours to fill.
TransferResult copyTree(const QString &source, const QString &destination, const std::atomic<bool> &cancel)
{
    TransferResult result;
    // When mkdir fails with EEXIST, the whole source folder is reported as one clash and nothing
    // is copied into the existing folder.
    if (::mkdir(QFile::encodeName(destination).constData(), 0777) != 0) {
        if (errno == EEXIST)
            result.clashes << source;
        else
            result.failures << source + QStringLiteral(": ") + reason(errno);
        return result;
    }
    QStringList files;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (cancel) {
            result.cancelled = true;
            return result;
        }
        // Links to folders are not descended into; they go to transferFiles together with the
        // files.
        if (entry.isDir() && !entry.isSymLink())
            merge(result, copyTree(entry.absoluteFilePath(), destination + u'/' + entry.fileName(), cancel));
        else
            files << entry.absoluteFilePath();
    }
    // A folder's files are copied only after all of its subfolders, through one transferFiles call
    // with no progress callback.
    merge(result, transferFiles(TransferKind::Copy, files, destination, cancel));
    return result;
}

} // namespace

TransferResult transferFiles(TransferKind kind, const QStringList &sources, const QString &folder,
                             const std::atomic<bool> &cancel, const std::function<void(qint64, qint64)> &progress)
{
    TransferResult result;
    // The total is summed before any transfer, so progress has a fixed denominator; a missing
    // source counts as 0 bytes.
    qint64 total = 0;
    for (const QString &s : sources)
        total += QFileInfo(s).size();
    Transfer transfer(cancel, progress, total);
    const QFileInfo target(folder);
    for (const QString &source : sources) {
        if (transfer.cancelled()) {
            result.cancelled = true;
            break;
        }
        const QFileInfo info(source);
        if (!info.isFile()) {
            result.failures << source + QStringLiteral(": ") +
                                   (info.exists() ? QStringLiteral("it is not a file") : QStringLiteral("it does not exist"));
            continue;
        }
        if (!target.isDir()) {
            result.failures << source + QStringLiteral(": the folder %1 does not exist").arg(folder);
            continue;
        }
        const QString destination = target.absoluteFilePath() + u'/' + info.fileName();
        const QFileInfo there(destination);
        // Moving a file into its own folder, for example /a/x.mp3 into /a, is reported as done
        // rather than as a clash.
        if (kind == TransferKind::Move && there.exists() && there.canonicalFilePath() == info.canonicalFilePath()) {
            // Already in that folder: nothing to move.
            result.done.push_back({source, destination});
            transfer.advance(info.size());
            continue;
        }
        // isSymLink catches a dangling link, for which exists is false.
        if (there.exists() || there.isSymLink()) {
            result.clashes << source;
            // Skipped bytes still advance progress, so the count reaches the total.
            transfer.advance(info.size());
            continue;
        }
        QString why;
        const Placed placed = kind == TransferKind::Copy ? transfer.copy(source, destination, &why)
                                                         : transfer.move(source, destination, info.size(), &why);
        switch (placed) {
        case Placed::Done:
            result.done.push_back({source, destination});
            break;
        case Placed::Clash:
            result.clashes << source;
            break;
        case Placed::Failed:
            // An empty reason with cancel set means the copy was abandoned by a cancel: the whole
            // call stops and returns what was done so far.
            if (transfer.cancelled() && why.isEmpty()) {
                result.cancelled = true;
                return result;
            }
            result.failures << source + QStringLiteral(": ") + why;
            break;
        }
    }
    return result;
}

TransferResult transferItem(TransferKind kind, const QString &source, const QString &folder,
                            const std::atomic<bool> &cancel)
{
    const QFileInfo info(source);
    // Anything but a real folder, including a link to one, goes through transferFiles as a single
    // source.
    if (!info.isDir() || info.isSymLink())
        return transferFiles(kind, {source}, folder, cancel);
    TransferResult result;
    const QFileInfo target(folder);
    if (!target.isDir()) {
        result.failures << source + QStringLiteral(": the folder %1 does not exist").arg(folder);
        return result;
    }
    const QString from = info.canonicalFilePath();
    const QString into = target.canonicalFilePath();
    // Canonical paths are compared with a trailing slash, so /m/a into /m/a/b is refused but /m/a
    // into /m/ab is allowed.
    if (into == from || into.startsWith(from + u'/')) {
        result.failures << source + QStringLiteral(": a folder cannot go into itself");
        return result;
    }
    const QString destination = target.absoluteFilePath() + u'/' + info.fileName();
    // A move is already done when the folder's parent is the target, for example /m/a into /m.
    if (kind == TransferKind::Move && parentOf(from) == into) {
        result.done.push_back({source, destination}); // already there
        return result;
    }
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        result.clashes << source;
        return result;
    }
    if (kind == TransferKind::Copy)
        return copyTree(source, destination, cancel);

    const QByteArray fromName = QFile::encodeName(source);
    const QByteArray toName = QFile::encodeName(destination);
    if (::renameat2(AT_FDCWD, fromName.constData(), AT_FDCWD, toName.constData(), RENAME_NOREPLACE) == 0) {
        result.done.push_back({source, destination});
        return result;
    }
    const int error = errno;
    if (error == EEXIST) {
        result.clashes << source;
        return result;
    }
    if (error != EXDEV) {
        result.failures << source + QStringLiteral(": ") + reason(error);
        return result;
    }
    // Another file system: copied whole, the original goes only then.
    TransferResult copied = copyTree(source, destination, cancel);
    // The source tree is removed only when the copy had no failure, clash or cancel; otherwise the
    // partial copy at the destination stays.
    if (copied.failures.isEmpty() && copied.clashes.isEmpty() && !copied.cancelled) {
        QDir(source).removeRecursively();
        result.done.push_back({source, destination});
        return result;
    }
    result.failures << copied.failures;
    result.clashes << copied.clashes;
    result.cancelled = copied.cancelled;
    return result;
}

} // namespace tavlo
