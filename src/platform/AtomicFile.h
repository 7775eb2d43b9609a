#pragma once

#include <QByteArray>
#include <QString>

namespace tavlo {

// Replaces `path` with `data` so that a crash or a full disk leaves either the
// old content or the new one, never a mix. Permissions of an existing file are kept.
bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr);

// Writes all of `size` bytes to a descriptor, across short writes and signals.
bool writeAllToDescriptor(int fd, const char *data, qint64 size);
// Copies everything left to read from one descriptor to another.
bool copyDescriptor(int from, int to);

// A write that is staged now and put in place later: several files can be
// written first and renamed only when all of them succeeded.
class StagedFile {
public:
    explicit StagedFile(QString target);
    StagedFile(StagedFile &&other) noexcept;
    StagedFile &operator=(StagedFile &&) = delete;
    StagedFile(const StagedFile &) = delete;
    ~StagedFile(); // removes the staged copy if it was never committed

    bool write(const QByteArray &data, QString *error = nullptr);
    bool commit(QString *error = nullptr);
    const QString &target() const { return m_target; }

private:
    QString m_target;
    QString m_temp;
};

} // namespace tavlo
