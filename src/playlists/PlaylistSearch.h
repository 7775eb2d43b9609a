#pragma once

#include "EntryStore.h"
#include "PlaylistEntry.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tavlo {

class PlaylistSet;

// What the user typed into the search box. "title:", "artist:", "album:" or
// "name:" anywhere in the text (letter case counts, the first of them in that
// order wins) limits the search to that field, and the term is what follows
// the text's first ":". Without one, the whole text is looked for in the
// title, artist, album and file name. The term is lower-cased, not trimmed.
struct SearchQuery {
    std::optional<Field> field;
    QString term;

    static SearchQuery parse(const QString &text);
    // An empty term finds nothing.
    bool findsNothing() const { return term.isEmpty(); }
};

// Whether an entry holds the term, compared on the stored UTF-8 texts: plain
// ASCII folding where that decides, Unicode lower case where it cannot.
// Texts an entry shares with others (an album's artist) are looked at once
// per store.
class SearchMatcher {
public:
    explicit SearchMatcher(const SearchQuery &query);
    bool matches(const EntryStore &entries, int entry) const;

private:
    enum : int8_t { Unknown, No, Yes };
    void setStore(const EntryStore *entries);
    bool textMatches(const FieldText &text) const;

    std::vector<Field> m_fields;
    std::string m_lowerTerm; // UTF-8
    bool m_asciiTerm = true;
    bool m_caselessTerm = false;
    const EntryStore *m_store = nullptr;
    mutable std::vector<int8_t> m_known; // per shared text of m_store
    mutable std::string m_joined;
    mutable std::string m_lowered;
};

struct SearchHit {
    int playlist = -1;
    int entry = -1;
    bool operator==(const SearchHit &) const = default;
};

// Searches the loaded playlists as the user types. It works in short slices
// on the thread it lives on, so the first hits show at once and the window
// stays responsive on a million entries; hits arrive in playlist and entry
// order. When the playlists change the search runs again, so a hit always
// names the entry it found.
class PlaylistSearch : public QObject {
    Q_OBJECT
public:
    explicit PlaylistSearch(const PlaylistSet &set, QObject *parent = nullptr);

    // Starts over for `text` in every playlist, or only in `playlist`.
    void start(const QString &text, int playlist = -1);
    void clear();

    const std::vector<SearchHit> &hits() const { return m_hits; }
    // Also while a rerun after a change waits to start.
    bool isRunning() const { return m_running || m_restartPending; }

signals:
    // Everything before was dropped (a new search, or the playlists changed).
    void hitsReset();
    void hitsAdded(int first, int count);
    void finished();

private:
    void restart();
    void runSlice();

    const PlaylistSet &m_set;
    QString m_text;
    int m_only = -1;
    std::optional<SearchMatcher> m_matcher;
    std::vector<SearchHit> m_hits;
    int m_playlist = 0;
    int m_entry = 0;
    bool m_running = false;
    bool m_restartPending = false;
    quint64 m_generation = 0;
};

} // namespace tavlo
