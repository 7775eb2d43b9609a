// A tag save in a process of its own, so that the process can be killed part
// way through:
//
//   peer_tagsave <file> <bytes>
//
// Loads the file's tags, adds a long comment and saves, with the process
// allowed to write at most <bytes> to any one file and the kernel's default
// for going past that: the process dies at that point of the save. Exits 0
// when the save went through, 1 when it failed, 2 on bad arguments.

#include "metadata/TagEditing.h"

#include <QCoreApplication>
#include <QString>

#include <csignal>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    tavlo::TagsOnFile read = tavlo::loadTags(path);
    if (!read.writable())
        return 1;
    read.tags.comment = QString(200000, u'k');

    std::signal(SIGXFSZ, SIG_DFL);
    const rlim_t limit = rlim_t(QByteArray(argv[2]).toULongLong());
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 2;
    return tavlo::saveTags(path, read.tags) ? 0 : 1;
}
