#pragma once

#include "EntryStore.h"
#include "PlaylistEntry.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavlo {

// One named playlist. Each entry has the twelve fields of the stored file, in
// its order; a trailing partial entry read from a file (its last lines, fewer
// than twelve) is kept and written back but not counted.
class Playlist {
public:
    QString name;
    int playingIndex = -1;
    // A playlist read from a file with a byte-order mark is written back that way.
    TextEncoding encoding = TextEncoding::System;

    int entryCount() const { return m_entries.size(); }
    // No entries and no partial entry: nothing to save.
    bool isEmpty() const { return m_entries.isEmpty() && m_partial.isEmpty(); }
    QString field(int entry, Field f) const { return m_entries.field(entry, f); }
    void setField(int entry, Field f, const QString &text) { m_entries.setField(entry, f, text); }
    QStringList entryFields(int entry) const { return m_entries.fields(entry); }
    // Whole entries as a flat list, twelve strings each.
    QStringList entryLines(int first, int count) const;
    // Every line as the file holds them: the entries, then the partial entry.
    QStringList toLines() const;
    const QStringList &partialLines() const { return m_partial; }
    const EntryStore &entries() const { return m_entries; }

    // A restored playlist whose file is still being read: its tab is there,
    // its entries are not yet. The token names it, wherever its tab moves.
    static Playlist loading(QString name, quint64 token);
    bool isLoading() const { return m_loading; }
    quint64 loadToken() const { return m_loadToken; }
    // Takes the entries (and encoding) read for it; the name stays, as the
    // user may have renamed the tab meanwhile.
    void takeContent(Playlist &&read);

    bool isBlocked() const { return isBlockedName(name); }
    bool isExcludedFromShuffle() const { return isExcludedName(name); }
    // Exact comparison: two paths that differ only in letter case are two files here.
    bool containsPath(const QString &path) const { return m_entries.containsPath(path); }
    QSet<QString> pathSet() const;

    // Positions are entry indices; the partial entry stays after every entry.
    void insertEntry(int at, const QStringList &twelve) { m_entries.insert(at, twelve); }
    // The whole entries of a flat list; a shorter rest is dropped.
    void insertLines(int at, const QStringList &lines);
    void insertEntries(int at, const EntryStore &from) { m_entries.insert(at, from, 0, from.size()); }
    EntryStore copyEntries(const QList<int> &entries) const;
    EntryStore takeEntries(int first, int count);
    void removeEntries(int first, int count) { m_entries.remove(first, count); }
    // Moves `count` entries from `first` so that they start at `to` afterwards.
    void moveEntries(int first, int count, int to) { m_entries.move(first, count, to); }
    // Puts entry order[i] at position i; `order` holds every position once.
    void reorder(const std::vector<int> &order) { m_entries.reorder(order); }
    // Every entry and the partial entry go.
    void clear();
    // Lines added to the end of the flat list, as a file holds them: they
    // complete the partial entry first, and what is left over stays partial.
    void appendRawLines(const QStringList &lines);

    // The native file, read from its bytes and written out directly.
    static Playlist fromFileBytes(const QByteArray &bytes);
    QByteArray toFileBytes() const;

private:
    EntryStore m_entries;
    QStringList m_partial;
    quint64 m_loadToken = 0;
    bool m_loading = false;
};

} // namespace tavlo
