/*
 * Reads and writes the favorites and bookmarks lists through ListSection, which splits a file into
 * the lines before its section, the section's pairs and other lines, and the lines after it.
 * read() rebuilds those three line lists on each call and write() puts them back around the new
 * pairs, so write() needs the file's layout first and reads on its own when it has none. Favorites
 * and Bookmarks keep their items in memory, emit changed() after the edits they make, and touch
 * the file only in load() and save().
 */
#include "playlists/Favorites.h"

#include <QHash>

#include <algorithm>

namespace tavlo {

namespace {
// A name like "[Live] set" stands before an "=", so only a bracketed line
// with no "=" starts a section.
bool isHeader(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']') && !t.contains(u'=');
}

QString headerName(const QString &line)
{
    const QString t = line.trimmed();
    // Drops the brackets and then any inner spaces: "[ Favorites ]" gives "Favorites".
    return t.mid(1, t.size() - 2).trimmed();
}

// Separates a bookmark's seconds from its repeat count in a key, as in "90#2".
constexpr QChar kSameSecond = u'#';
} // namespace

std::vector<ListSection::Pair> ListSection::read()
{
    // Everything read before is dropped and m_read set even when the file is missing, so a later
    // write() starts from empty line lists and adds the header itself.
    m_before.clear();
    m_kept.clear();
    m_after.clear();
    m_encoding = TextEncoding::System;
    m_read = true;
    std::vector<Pair> pairs;
    const std::optional<TextDocument> doc = readTextFile(m_path);
    if (!doc)
        return pairs;
    // Kept so write() saves in the encoding the file was found in; a missing file is written in
    // the system encoding.
    m_encoding = doc->encoding;
    enum { Before, Inside, After } where = Before;
    for (const QString &line : doc->lines) {
        if (isHeader(line)) {
            // Only the first header with this name, compared without letter case, opens the
            // section; the header goes to m_before, where write() looks for it.
            if (where == Before && headerName(line).compare(m_section, Qt::CaseInsensitive) == 0) {
                m_before << line;
                where = Inside;
                continue;
            }
            // Any other header, a second one with this section's name included, ends the section;
            // from then on every line goes to m_after.
            if (where == Inside)
                where = After;
        }
        if (where == Before) {
            m_before << line;
        } else if (where == After) {
            m_after << line;
        } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
            // Exactly as written: a name or a path may begin or end with a space.
            pairs.emplace_back(line.left(eq), line.mid(eq + 1));
        } else if (!line.trimmed().isEmpty()) {
            // Blank lines of the section are dropped and are not written back.
            m_kept << line;
        }
    }
    return pairs;
}

bool ListSection::write(const std::vector<Pair> &pairs, QString *error)
{
    // Read first when the list was never read, so nothing else is lost.
    if (!m_read)
        read();
    // When the section was found, m_before ends with its header; for a missing file or section,
    // the header is appended after all earlier lines.
    QStringList lines = m_before;
    if (lines.isEmpty() || !isHeader(lines.last()) ||
        headerName(lines.last()).compare(m_section, Qt::CaseInsensitive) != 0)
        lines << u'[' + m_section + u']';
    for (const Pair &p : pairs)
        lines << p.first + u'=' + p.second;
    // The section's non-pair lines follow the pairs, so the next read puts them in m_kept again.
    lines << m_kept << m_after;
    if (!writeTextFile(m_path, lines, m_encoding, error))
        return false;
    // The header is in the file now.
    read();
    return true;
}

// ---- favorites ---------------------------------------------------------------

Favorites::Favorites(QString file, QObject *parent) : QObject(parent), m_file(std::move(file), QStringLiteral("Favorites"))
{
}

void Favorites::load()
{
    m_items.clear();
    // Order and duplicates come through as the file holds them.
    for (auto &[name, path] : m_file.read())
        m_items.push_back({name, path});
    emit changed();
}

bool Favorites::save(QString *error)
{
    std::vector<ListSection::Pair> pairs;
    for (const Favorite &f : m_items)
        pairs.emplace_back(f.name, f.path);
    return m_file.write(pairs, error);
}

void Favorites::add(Favorite favorite)
{
    // An "=" would split the line at the wrong place on reading, so add() strips it while rename()
    // refuses such a name.
    favorite.name.remove(u'=');
    m_items.push_back(std::move(favorite));
    emit changed();
}

bool Favorites::rename(int row, const QString &name)
{
    if (row < 0 || row >= count() || name.contains(u'=') || name.trimmed().isEmpty())
        return false;
    m_items[size_t(row)].name = name;
    emit changed();
    return true;
}

bool Favorites::moveUp(int row)
{
    if (row <= 0 || row >= count())
        return false;
    std::swap(m_items[size_t(row)], m_items[size_t(row - 1)]);
    emit changed();
    return true;
}

bool Favorites::moveDown(int row)
{
    // Moving row r down is moving row r + 1 up; for the last row that is count(), which moveUp
    // refuses.
    return moveUp(row + 1);
}

void Favorites::remove(int row)
{
    if (row < 0 || row >= count())
        return;
    m_items.erase(m_items.begin() + row);
    emit changed();
}

void Favorites::clear()
{
    m_items.clear();
    emit changed();
}

// ---- bookmarks ---------------------------------------------------------------

Bookmarks::Bookmarks(QString file, QObject *parent) : QObject(parent), m_file(std::move(file), QStringLiteral("bookmarks"))
{
}

void Bookmarks::load()
{
    m_items.clear();
    for (const auto &[key, path] : m_file.read()) {
        bool ok = false;
        // Only the text before the first "#" counts, so "90#2" gives 90; a key that is no whole
        // number, a negative one or an empty path drops the line.
        const qint64 seconds = key.section(kSameSecond, 0, 0).trimmed().toLongLong(&ok);
        if (ok && seconds >= 0 && !path.isEmpty())
            m_items.push_back({path, seconds});
    }
    m_loaded = true;
    emit changed();
}

bool Bookmarks::save(QString *error)
{
    std::vector<ListSection::Pair> pairs;
    QHash<qint64, int> seen;
    for (const Bookmark &b : m_items) {
        // Counts per second: the first bookmark at 90 gets the key "90", the second "90#2", the
        // third "90#3".
        const int n = ++seen[b.seconds];
        QString key = QString::number(b.seconds);
        if (n > 1)
            key += kSameSecond + QString::number(n);
        pairs.emplace_back(key, b.path);
    }
    return m_file.write(pairs, error);
}

void Bookmarks::add(Bookmark bookmark)
{
    m_items.push_back(std::move(bookmark));
    emit changed();
}

void Bookmarks::remove(QList<int> rows)
{
    // Highest first and without repeats, so each erase leaves the rows still to come in place: {1,
    // 3, 1} erases row 3, then row 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < count())
            m_items.erase(m_items.begin() + row);
    // Emitted even when no row was in range.
    emit changed();
}

void Bookmarks::clear()
{
    m_items.clear();
    emit changed();
}

} // namespace tavlo
