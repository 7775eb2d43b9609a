#pragma once

// Small helpers shared by the fuzzers: the input as a file, and checks that
// stop the run with a readable reason.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder private to this process for readers that take a path (TMPDIR on a
// tmpfs keeps the writers' fsync cheap).
inline const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavlo-fuzz-XXXXXX"));
    return dir;
}

inline QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratch().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// `detail` (a path, a value) is printed with the reason.
inline void expect(bool ok, const char *what, const QString &detail = {})
{
    if (!ok) {
        std::fprintf(stderr, "broken invariant: %s %s\n", what, qPrintable(detail));
        std::abort();
    }
}

} // namespace fuzz
