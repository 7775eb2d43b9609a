#pragma once

#include "PlaylistEntry.h"
#include "platform/TextFile.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tavlo {

// One named playlist. Entries are twelve consecutive strings of a flat list,
// the same layout as the stored file; a trailing partial entry read from a
// file is kept (and written back) but not counted.
struct Playlist {
    QString name;
    QStringList lines;
    int playingIndex = -1;
    // A playlist read from a file with a byte-order mark is written back that way.
    TextEncoding encoding = TextEncoding::System;

    int entryCount() const { return int(lines.size() / FieldCount); }
    bool isEmpty() const { return lines.isEmpty(); }
    QString field(int entry, Field f) const { return lines.at(qsizetype(entry) * FieldCount + index(f)); }
    bool isBlocked() const { return isBlockedName(name); }
    bool isExcludedFromShuffle() const { return isExcludedName(name); }
    // Exact comparison: two paths that differ only in letter case are two files here.
    bool containsPath(const QString &path) const
    {
        for (qsizetype i = index(Field::Path); i < lines.size(); i += FieldCount)
            if (lines.at(i) == path)
                return true;
        return false;
    }
    QSet<QString> pathSet() const
    {
        QSet<QString> out;
        for (qsizetype i = index(Field::Path); i < lines.size(); i += FieldCount)
            out.insert(lines.at(i));
        return out;
    }
};

} // namespace tavlo
