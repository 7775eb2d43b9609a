// A save of Ogg comments in a process of its own, so that the process can be
// killed part way through:
//
//   peer_oggsave <file> <bytes>
//
// Adds a large field and saves, with the process allowed to write at most
// <bytes> to any file and the kernel's default for going past that: the
// process dies at that point of the save. Exits 0 when the save went through,
// 1 when it failed, 2 on bad arguments.

#include "metadata/OggComments.h"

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
    const std::optional<tavlo::OggComments> read = tavlo::readOggComments(path);
    if (!read)
        return 1;
    tavlo::VorbisComments comments = read->comments;
    comments.setValues(QStringLiteral("LYRICS"), {QString(200000, u'k')});

    std::signal(SIGXFSZ, SIG_DFL);
    const rlim_t limit = rlim_t(QByteArray(argv[2]).toULongLong());
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 2;
    return tavlo::writeOggComments(path, comments) ? 0 : 1;
}
