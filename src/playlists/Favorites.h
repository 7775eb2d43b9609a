#pragma once

#include "platform/TextFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tavlo {

// One section of an INI-style file read as an ordered list of key=value
// lines: every line of the section with an "=" is a pair, split at the
// first "=", duplicates and all. The rest of the file (other sections, and
// lines of this one that are no pair) is kept as it was when written back.
class ListSection {
public:
    using Pair = std::pair<QString, QString>;

    ListSection(QString path, QString section) : m_path(std::move(path)), m_section(std::move(section)) {}

    // A missing file is an empty list; a damaged one gives what it can.
    std::vector<Pair> read();
    // Replaces the section's pairs, atomically.
    bool write(const std::vector<Pair> &pairs, QString *error = nullptr);

private:
    QString m_path;
    QString m_section;
    QStringList m_before; // the file's lines up to and including the section's header
    QStringList m_kept;   // the section's lines that are no pair
    QStringList m_after;  // the lines after the section
    TextEncoding m_encoding = TextEncoding::System;
    bool m_read = false;
};

struct Favorite {
    QString name; // the menu caption
    QString path;
    bool operator==(const Favorite &) const = default;
};

// Named shortcuts to files, in the order of the Favorites menu, kept in
// favorites.ini ([Favorites], name=path).
class Favorites : public QObject {
    Q_OBJECT
public:
    explicit Favorites(QString file, QObject *parent = nullptr);

    const std::vector<Favorite> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }

    void load();
    bool save(QString *error = nullptr);

    void add(Favorite favorite);
    // Refused (false) for a name holding "=", which the file cannot keep.
    bool rename(int row, const QString &name);
    bool moveUp(int row);
    bool moveDown(int row);
    void remove(int row);
    void clear();

signals:
    void changed();

private:
    ListSection m_file;
    std::vector<Favorite> m_items;
};

struct Bookmark {
    QString path;
    qint64 seconds = 0;
    bool operator==(const Bookmark &) const = default;
};

// Positions inside files, kept in bookmarks.ini ([bookmarks], seconds=path).
// Two bookmarks at the same second would share a key there; the later ones
// get "#2", "#3"… after the seconds, which reading drops again.
class Bookmarks : public QObject {
    Q_OBJECT
public:
    explicit Bookmarks(QString file, QObject *parent = nullptr);

    const std::vector<Bookmark> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    // Whether the stored list was read in this run.
    bool isLoaded() const { return m_loaded; }

    void load();
    bool save(QString *error = nullptr);

    void add(Bookmark bookmark);
    void remove(QList<int> rows);
    void clear();

signals:
    void changed();

private:
    ListSection m_file;
    std::vector<Bookmark> m_items;
    bool m_loaded = false;
};

} // namespace tavlo
