/*
 * Replaces a regular file by writing a hidden copy in the same folder and renaming it over the
 * resolved target. Callers get an instance from `of`, call createCopy, write through the returned
 * descriptor, call matchOriginal and then commit. The destructor unlinks a copy that was never
 * committed; the move constructor empties the source's copy path, so only one object removes it.
 */
#include "FileReplacement.h"

#include "UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

namespace tavlo {

std::optional<FileReplacement> FileReplacement::of(const QString &path)
{
    // Links are resolved first, so the rename replaces the linked-to file and leaves the link in
    // place; a missing file gives an empty path and no replacement.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(name.constData(), W_OK) != 0)
        return std::nullopt;
    return FileReplacement(target, name, st);
}

FileReplacement::FileReplacement(QString target, QByteArray name, const struct stat &st)
    : m_target(std::move(target)), m_targetName(std::move(name)), m_stat(st)
{
}

FileReplacement::FileReplacement(FileReplacement &&other) noexcept
    : m_target(std::move(other.m_target)), m_targetName(std::move(other.m_targetName)), m_stat(other.m_stat),
      m_copy(std::exchange(other.m_copy, {}))
{
}

FileReplacement::~FileReplacement()
{
    if (!m_copy.isEmpty())
        ::unlink(QFile::encodeName(m_copy).constData());
}

int FileReplacement::createCopy(const QString &prefix)
{
    // The copy's name must fit where the file's own name, however long, did.
    QString name = prefix;
    // Trims the prefix to at most 200 UTF-8 bytes, so the leading dot and the suffix still fit.
    while (name.toUtf8().size() > 200)
        name.chop(1);
    QTemporaryFile temp(QFileInfo(m_target).absolutePath() + QLatin1String("/.") + name + QLatin1String(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open() || temp.fileName().isEmpty())
        return -1;
    m_copy = temp.fileName();
    // QTemporaryFile closes its own descriptor when `temp` goes out of scope, so the copy is
    // reopened by name.
    return ::open(QFile::encodeName(m_copy).constData(), O_RDWR | O_CLOEXEC);
}

bool FileReplacement::matchOriginal(int copyFd) const
{
    // An ordinary user cannot give a file away: a failed chown leaves the copy
    // ours, as any rewrite would.
    [[maybe_unused]] const int owned = ::fchown(copyFd, m_stat.st_uid, m_stat.st_gid);
    return ::fchmod(copyFd, m_stat.st_mode & 07777) == 0 && ::fsync(copyFd) == 0;
}

bool FileReplacement::commit()
{
    if (m_copy.isEmpty() || ::rename(QFile::encodeName(m_copy).constData(), m_targetName.constData()) != 0)
        return false;
    m_copy.clear();
    const UniqueFd folder(
        ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

} // namespace tavlo
