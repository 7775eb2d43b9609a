#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tavlo {

// Tells when a file system is mounted or unmounted, without polling: the
// kernel marks the process's mount table readable as an exception then.
class MountWatch : public QObject {
    Q_OBJECT
public:
    explicit MountWatch(const QString &mountTable = QStringLiteral("/proc/self/mountinfo"), QObject *parent = nullptr);
    ~MountWatch() override;

    // False when the table could not be opened; nothing is reported then.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void changed();

private:
    void readTable();

    UniqueFd m_fd;
    QByteArray m_table;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tavlo
