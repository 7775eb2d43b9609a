/*
 * Writes a file by staging the data in a hidden temporary file beside the target, syncing it,
 * giving it the target's permission bits, and then renaming it over the target. StagedFile splits
 * this into write and commit, so a caller can stage several files before renaming any of them. An
 * uncommitted stage is deleted when the object is destroyed, and writeFileAtomic is the one-file
 * case.
 */
#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {

namespace {
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString errnoText(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}
} // namespace

StagedFile::StagedFile(QString target) : m_target(std::move(target)) {}

StagedFile::StagedFile(StagedFile &&other) noexcept
    : m_target(std::move(other.m_target)), m_temp(std::move(other.m_temp))
{
    // Clearing the moved-from temp name keeps its destructor from deleting the file this object
    // now owns.
    other.m_temp.clear();
}

StagedFile::~StagedFile()
{
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
}

bool writeAllToDescriptor(int fd, const char *data, qint64 size)
{
    // write may accept fewer bytes than asked, so the loop advances by what was written and
    // retries calls interrupted by a signal.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool copyDescriptor(int from, int to)
{
    // A 1 MiB buffer is filled and written out repeatedly until read reports end of file by
    // returning 0.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAllToDescriptor(to, buffer.constData(), n))
            return false;
    }
}

bool StagedFile::write(const QByteArray &data, QString *error)
{
    const QFileInfo info(m_target);
    // The staged copy sits beside its target under a name the file system
    // takes however long the target's own name is.
    QString prefix = info.fileName();
    // Chops whole characters until the UTF-8 form is at most 200 bytes, leaving room for the
    // leading dot and the six-character suffix.
    while (prefix.toUtf8().size() > 200)
        prefix.chop(1);
    QTemporaryFile temp(info.absolutePath() + QLatin1String("/.") + prefix + QLatin1String(".XXXXXX"));
    // The staged file must outlive this QTemporaryFile so that commit can rename it; cleanup is
    // left to the destructor.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        setError(error, temp.errorString());
        return false;
    }
    // Qt may open an unnamed file and name it only when asked; a name the
    // file system refuses shows here, before anything is renamed.
    m_temp = temp.fileName();
    if (m_temp.isEmpty()) {
        setError(error, QStringLiteral("Cannot stage %1").arg(m_target));
        return false;
    }
    const int fd = temp.handle();
    if (!writeAllToDescriptor(fd, data.constData(), data.size())) {
        setError(error, errnoText(QStringLiteral("Cannot write"), m_target));
        return false;
    }
    // The data is forced to disk before any rename, so the target name never points at content
    // that has not been written yet.
    if (::fsync(fd) != 0) {
        setError(error, errnoText(QStringLiteral("Cannot flush"), m_target));
        return false;
    }
    // Keep the permissions of the file being replaced; new files get the usual umask.
    struct stat st {};
    if (::stat(QFile::encodeName(m_target).constData(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // umask can only be read by setting it, so it is set to 0 and restored at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    return true;
}

bool StagedFile::commit(QString *error)
{
    if (m_temp.isEmpty()) {
        setError(error, QStringLiteral("Nothing staged for %1").arg(m_target));
        return false;
    }
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        setError(error, errnoText(QStringLiteral("Cannot replace"), m_target));
        return false;
    }
    // Cleared so the destructor does not treat the committed file as a leftover stage.
    m_temp.clear();
    return true;
}

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error)
{
    StagedFile staged(path);
    // commit runs only after a successful write, and a failed write leaves its temp file for the
    // destructor to delete.
    return staged.write(data, error) && staged.commit(error);
}

} // namespace tavlo
