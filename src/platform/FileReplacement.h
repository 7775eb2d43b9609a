#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <optional>

namespace tavlo {

// A file rewritten through a copy beside it that takes its place only when
// complete, so an interrupted write leaves the original whole. Through a
// link, the file it points to is the one replaced and the link stays a link.
class FileReplacement {
public:
    // Nothing when `path` is not a regular file we may write.
    static std::optional<FileReplacement> of(const QString &path);

    FileReplacement(FileReplacement &&other) noexcept;
    FileReplacement &operator=(FileReplacement &&) = delete;
    FileReplacement(const FileReplacement &) = delete;
    ~FileReplacement(); // removes a copy that never took the file's place

    const QString &target() const { return m_target; }
    const QByteArray &targetName() const { return m_targetName; }

    // Makes the copy, hidden beside the file, and opens it for reading and
    // writing: a descriptor the caller owns, or -1. `prefix` names it.
    int createCopy(const QString &prefix);
    const QString &copyPath() const { return m_copy; }
    // Gives the copy the original's mode (and owner, where we may) and syncs it.
    bool matchOriginal(int copyFd) const;
    // Renames the copy over the file and syncs the folder.
    bool commit();

private:
    FileReplacement(QString target, QByteArray name, const struct stat &st);

    QString m_target;
    QByteArray m_targetName;
    struct stat m_stat {};
    QString m_copy;
};

} // namespace tavlo
