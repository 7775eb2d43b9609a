#pragma once

#include "EntryStore.h"
#include "PlaylistEntry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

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

// Lower case of UTF-8 text, one code point at a time (Qt's simple mapping,
// so "İ" becomes "i"), appended to `out`. Texts and terms both go through it.
void appendLowerUtf8(std::string_view in, std::string &out);

// A query made ready to look for: its lower-cased term as UTF-8, which fields
// it looks in, and a scan for the term over a run of bytes.
class SearchTerm {
public:
    explicit SearchTerm(const SearchQuery &query);

    bool findsNothing() const { return m_term.empty(); }
    bool looksIn(Field f) const;
    const std::string &text() const { return m_term; }
    // Where the term first starts in [from, end), or `end`.
    const char *find(const char *from, const char *end) const;

private:
    std::string m_term;
    bool m_fields[4] = {}; // title, artist, album, file name
};

// The texts one playlist is searched in, lower-cased once: titles and file
// names back to back per field, with where each entry's text ends, and the
// artists and albums once per distinct text (an album's tracks share them),
// each entry holding which of those are its own. A search then is one scan of
// each field's bytes, as a plain loop over prepared texts would be, and an
// artist is looked at once however many tracks name it.
//
// It covers a prefix of the playlist's entries, built on as the search
// reaches them; an edit cuts it back to the first entry it touched.
class SearchIndex {
public:
    // Entries covered, from the playlist's first.
    int size() const { return m_size; }
    // Adds entries [size(), end) of `entries`, the store this index follows.
    void extend(const EntryStore &entries, int end);
    // Forgets the entries from `entry` on; at 0, everything.
    void truncate(int entry);
    size_t bytesUsed() const;

    // Which of the distinct artist and album texts hold one term. It belongs
    // to one index and catches up as the index grows.
    struct SharedMatches {
        std::vector<uint8_t> hit;
    };
    // Appends the entries in [first, last) (covered ones) whose fields hold
    // the term to `out`, ascending.
    void find(const SearchTerm &term, int first, int last, SharedMatches &shared, std::vector<int> &out) const;

private:
    // The texts of one field for the entries of a chunk, ends relative to it.
    struct Column {
        std::string text;
        std::vector<uint32_t> ends;
    };
    // Entries in runs of at most kChunkEntries, so that offsets fit 32 bits
    // and cutting back keeps the chunks before.
    struct Chunk {
        int first = 0;
        Column titles;
        Column names;
        std::vector<uint32_t> artist; // into m_shared
        std::vector<uint32_t> album;
        int size() const { return int(titles.ends.size()); }
    };
    void markColumn(const SearchTerm &term, const Column &column, int from, int to, uint8_t *hit) const;
    uint32_t sharedId(const EntryStore &entries, uint32_t poolId, const FieldText &text);

    std::vector<Chunk> m_chunks;
    int m_size = 0;
    // The distinct artist and album texts, and for each pool id of the
    // store the one it became (npos while unseen).
    std::string m_sharedText;
    std::vector<size_t> m_sharedEnds;
    std::vector<uint32_t> m_fromPool;
    mutable std::vector<uint8_t> m_hit; // per entry of the range being searched
};

} // namespace tavlo
