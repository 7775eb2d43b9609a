#include "metadata/FlacTags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// The readers and the writer take a path, so each input goes through a file
// private to this process (TMPDIR on a tmpfs makes the writer's fsync cheap).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/flactags-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("input.flac"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    tavlo::readFlacTags(path);
    tavlo::readFlac(path);
    const tavlo::FlacStreamInfo info = tavlo::readFlacInfo(path);
    if (info.durationSeconds < 0 || info.totalSamples < 0)
        __builtin_trap();
    if (tavlo::writeFlacFields(path, {{QStringLiteral("TITLE"), QStringLiteral("Fuzz")},
                                      {QStringLiteral("COMMENT"), QStringLiteral("a=b")}})) {
        // What was saved must read back.
        if (tavlo::readFlacTags(path).title != QLatin1String("Fuzz"))
            __builtin_trap();
    }
    return 0;
}
