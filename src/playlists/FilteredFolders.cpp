/*
 * Keeps the folder filter list and the pane's display mode in memory, reading and writing the list
 * through parse() and serialize(). changed() follows load() and each edit that alters the list or
 * the mode.
 */
#include "playlists/FilteredFolders.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include <algorithm>
#include <functional>

namespace tavlo {

FilteredFolders::FilteredFolders(QString file, QObject *parent) : QObject(parent), m_file(std::move(file)) {}

QStringList FilteredFolders::parse(const QByteArray &bytes)
{
    QStringList folders;
    // Splitting at "\n" and chopping a trailing "\r" reads LF and CR LF files alike; empty lines
    // are skipped.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A fresh stateless decoder per line, so a bad byte sends only its own line to Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(line);
        if (utf8.hasError())
            text = QString::fromLatin1(line);
        folders << text;
    }
    return folders;
}

QByteArray FilteredFolders::serialize(const QStringList &folders)
{
    QByteArray bytes;
    for (const QString &folder : folders)
        bytes += folder.toUtf8() + "\r\n";
    return bytes;
}

void FilteredFolders::load()
{
    QFile file(m_file);
    m_folders = file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : QStringList();
    emit changed();
}

bool FilteredFolders::save(QString *error) const
{
    return writeFileAtomic(m_file, serialize(m_folders), error);
}

bool FilteredFolders::add(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // cleanPath drops a trailing separator and "." or ".." parts, so "/music/./rock/" and
    // "/music/rock" count as one folder.
    const QString folder = QDir::cleanPath(path);
    if (folder == QLatin1String("/") || !QFileInfo(folder).isDir() || m_folders.contains(folder))
        return false;
    m_folders << folder;
    emit changed();
    return true;
}

void FilteredFolders::remove(QList<int> rows)
{
    // Highest first and without repeats, so each removeAt leaves the rows still to come in place.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    for (int row : rows)
        if (row >= 0 && row < m_folders.size()) {
            m_folders.removeAt(row);
            removed = true;
        }
    if (removed)
        emit changed();
}

void FilteredFolders::clear()
{
    if (m_folders.isEmpty())
        return;
    m_folders.clear();
    emit changed();
}

void FilteredFolders::setMode(FolderDisplayMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
}

} // namespace tavlo
