#include "MountWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavlo {

MountWatch::MountWatch(const QString &mountTable, QObject *parent)
    : QObject(parent), m_fd(::open(QFile::encodeName(mountTable).constData(), O_RDONLY | O_CLOEXEC))
{
    if (!m_fd.valid())
        return;
    readTable();
    m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Exception);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        const QByteArray before = m_table;
        readTable();
        // A remount with other options counts too; only an unchanged table is quiet.
        if (m_table != before)
            emit changed();
    });
}

MountWatch::~MountWatch() = default;

void MountWatch::readTable()
{
    // Reading the table through is what re-arms the kernel's mark.
    QByteArray table;
    char buffer[16384];
    if (::lseek(m_fd.get(), 0, SEEK_SET) < 0)
        return;
    for (;;) {
        const ssize_t n = ::read(m_fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        table.append(buffer, n);
    }
    m_table = table;
}

} // namespace tavlo
