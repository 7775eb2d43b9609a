#include "platform/ProcessPriority.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace tavlo::priority {

int niceOffset(int choice)
{
    static constexpr int kOffset[] = {-10, -5, 0, 5, 10};
    return choice >= 0 && choice < int(std::size(kOffset)) ? kOffset[choice] : 0;
}

int niceFor(int choice, int startNice)
{
    return std::clamp(startNice + niceOffset(choice), -20, 19);
}

int currentNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

int setNice(int nice)
{
    // The calling thread first: when raising is refused, nothing has changed.
    if (setpriority(PRIO_PROCESS, 0, nice) != 0)
        return errno;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const pid_t self = gettid();
    for (const QString &task : tasks) {
        bool ok = false;
        const int tid = task.toInt(&ok);
        // A thread may end meanwhile; the others still change.
        if (ok && tid != self)
            setpriority(PRIO_PROCESS, id_t(tid), nice);
    }
    return 0;
}

} // namespace tavlo::priority
