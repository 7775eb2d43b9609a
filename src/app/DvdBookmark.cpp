/*
 * Reads and writes the single DVD bookmark as a small key=value text file whose first line is a
 * fixed header. Reading rejects anything that fails to parse or names no playable place. Writing
 * replaces the whole file at once.
 */
#include "DvdBookmark.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace tavlo {

namespace {

constexpr char kHeader[] = "[DVDBookmarks]";
// Larger files are refused before being read, so a wrong file is never loaded whole.
constexpr qint64 kLargest = 4096; // a bookmark is a few lines

} // namespace

std::optional<DvdBookmark> readDvdBookmark(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kLargest)
        return std::nullopt;
    const QList<QByteArray> lines = in.readAll().split('\n');
    if (lines.isEmpty() || lines.front().trimmed() != kHeader)
        return std::nullopt;
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray &line : lines) {
        const int eq = line.indexOf('=');
        // eq > 0 skips lines without '=' and lines starting with it (empty key); a later duplicate
        // key replaces an earlier one.
        if (eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    DvdBookmark bookmark;
    bool titleOk = false, chapterOk = false, timeOk = false;
    bookmark.disc = QString::fromLatin1(values.value("Disc"));
    bookmark.place.title = values.value("Title").toInt(&titleOk);
    bookmark.place.chapter = values.value("Chapter").toInt(&chapterOk);
    bookmark.place.ms = values.value("Time").toLongLong(&timeOk);
    // A missing key gives an empty value whose conversion fails, so all four keys are required;
    // title must be at least 1, chapter and time at least 0.
    if (bookmark.disc.isEmpty() || !titleOk || !chapterOk || !timeOk || bookmark.place.title <= 0 ||
        bookmark.place.chapter < 0 || bookmark.place.ms < 0)
        return std::nullopt;
    return bookmark;
}

bool writeDvdBookmark(const QString &file, const DvdBookmark &bookmark)
{
    QByteArray text = kHeader;
    text += "\nDisc=" + bookmark.disc.toLatin1();
    text += "\nTitle=" + QByteArray::number(bookmark.place.title);
    text += "\nChapter=" + QByteArray::number(bookmark.place.chapter);
    text += "\nTime=" + QByteArray::number(bookmark.place.ms) + '\n';
    // Creates the file's folder first, for a first save into a folder that does not exist yet; a
    // failure here shows up as a failed write.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return writeFileAtomic(file, text);
}

} // namespace tavlo
