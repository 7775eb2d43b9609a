/*
 * Keeps a lower-cased copy of one playlist's searchable fields and scans it for a term. extend
 * pulls entries from an EntryStore into chunks of at most kChunkEntries. Each chunk stores titles
 * and file names as one byte column per field, with end offsets. Artist and album texts are
 * lowered once into m_sharedText and referred to by id through m_fromPool. find first brings a
 * caller-held SharedMatches up to date with any new shared texts, then for each chunk seeds hits
 * from those flags and scans the two columns with SearchTerm::find through markTexts. Terms and
 * texts both pass through appendLowerUtf8, so plain byte comparison is enough.
 */
#include "playlists/SearchIndex.h"

#include <QChar>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlo {

namespace {

// Most entries one chunk holds; extend and find both work chunk by chunk using this limit.
constexpr int kChunkEntries = 8192;

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Tests eight bytes per step: any byte with its top bit set makes the masked word nonzero. memcpy
// reads the word without an aligned load, and the tail loop checks the last size % 8 bytes, for
// example 3 of 11.
bool hasNonAscii(std::string_view text)
{
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull)
            return true;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) & 0x80)
            return true;
    return false;
}

// Writes cp as one to four UTF-8 bytes and returns one past the last byte written, so the caller
// needs room for four. Example: U+00E9 gives 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
char *putCodePoint(char32_t cp, char *out)
{
    if (cp < 0x80) {
        *out++ = char(cp);
    } else if (cp < 0x800) {
        *out++ = char(0xC0 | (cp >> 6));
        *out++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = char(0xE0 | (cp >> 12));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    } else {
        *out++ = char(0xF0 | (cp >> 18));
        *out++ = char(0x80 | ((cp >> 12) & 0x3F));
        *out++ = char(0x80 | ((cp >> 6) & 0x3F));
        *out++ = char(0x80 | (cp & 0x3F));
    }
    return out;
}

// The entry of `ends` (ascending, within [from, to)) whose text holds byte
// `pos`: the first that ends after it. Hits come in order, so the next
// entry or two usually is it.
int entryAt(const uint32_t *ends, int from, int to, size_t pos)
{
    // An end is exclusive, so a pos equal to ends[from] belongs to a later entry: with ends {5,
    // 9}, pos 5 gives entry from + 1.
    if (ends[from] > pos)
        return from;
    if (from + 1 < to && ends[from + 1] > pos)
        return from + 1;
    return int(std::upper_bound(ends + from, ends + to, pos) - ends);
}

// Shared texts' ends are size_t; their hits are spread out, so a plain binary search serves.
int entryAt(const size_t *ends, int from, int to, size_t pos)
{
    return int(std::upper_bound(ends + from, ends + to, pos) - ends);
}

// Marks hit[i] for each entry i in [from, to) whose text in `text` (entry i
// spans ends[i-1] .. ends[i]) holds the term; a match running over the end
// of an entry's text is none.
template <typename End>
void markTexts(const SearchTerm &term, const char *text, const End *ends, int from, int to, uint8_t *hit)
{
    if (from >= to)
        return;
    const size_t n = term.text().size();
    const char *p = text + (from > 0 ? ends[from - 1] : 0);
    const char *const stop = text + ends[to - 1];
    int e = from;
    for (;;) {
        const char *at = term.find(p, stop);
        if (at == stop)
            return;
        const size_t pos = size_t(at - text);
        e = entryAt(ends, e, to, pos);
        // A match counts only if it ends by its entry's end. With entries "ab" (end 2) and "cd"
        // (end 4), "bc" at pos 1 maps to entry 0, 1 + 2 > 2, so neither entry is marked.
        if (pos + n <= ends[e]) {
            hit[e] = 1;
            // The rest of this entry's text adds nothing.
            p = text + ends[e];
            if (++e == to)
                return;
        } else {
            // Moving on one byte, not the term's length, still finds a later occurrence that
            // overlaps the rejected one.
            p = at + 1;
        }
    }
}

} // namespace

void appendLowerUtf8(std::string_view in, std::string &out)
{
    // All-ASCII input only needs A-Z mapped, byte for byte, into space resized at the end of out.
    if (!hasNonAscii(in)) {
        const size_t at = out.size();
        out.resize(at + in.size());
        char *dst = out.data() + at;
        for (size_t i = 0; i < in.size(); ++i)
            dst[i] = asciiLower(in[i]);
        return;
    }
    // A lower-case letter takes at most half as many bytes again as its
    // capital (two for "Ⱥ", three for its "ⱥ").
    const size_t at = out.size();
    // Sized for the worst growth, then trimmed to the bytes actually written at the end.
    out.resize(at + in.size() + in.size() / 2);
    char *dst = out.data() + at;
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const auto *end = p + in.size();
    while (p < end) {
        if (*p < 0x80) {
            *dst++ = asciiLower(char(*p++));
            continue;
        }
        // Stored texts come from valid Unicode, so the sequences are whole.
        char32_t cp;
        int more;
        // The lead byte gives the sequence length and its payload bits. The p < end test keeps
        // decoding within in.
        if (*p >= 0xF0) {
            cp = *p & 0x07;
            more = 3;
        } else if (*p >= 0xE0) {
            cp = *p & 0x0F;
            more = 2;
        } else {
            cp = *p & 0x1F;
            more = 1;
        }
        ++p;
        for (; more > 0 && p < end; --more)
            cp = (cp << 6) | (*p++ & 0x3F);
        // QChar::toLower returns a code point unchanged when it has no lower case; for example
        // U+00C9 becomes U+00E9, re-encoded as two bytes.
        dst = putCodePoint(QChar::toLower(cp), dst);
    }
    // Drops the unused part of the worst-case reserve.
    out.resize(size_t(dst - out.data()));
}

namespace {
// A field's pieces split where a code point starts, so each lowers alone.
void appendLower(const FieldText &t, std::string &out)
{
    appendLowerUtf8(t.first, out);
    if (!t.second.empty())
        appendLowerUtf8(t.second, out);
}
} // namespace

SearchQuery SearchQuery::parse(const QString &text)
{
    static const struct {
        const char *marker;
        Field field;
    } selectors[] = {{"title:", Field::Title}, {"artist:", Field::Artist}, {"album:", Field::Album}, {"name:", Field::FileName}};
    SearchQuery q;
    // Markers are tried in table order and the first one found anywhere wins. The term is cut at
    // the text's first ':', not the marker's: "x:y artist:z" searches the artist field for "y
    // artist:z".
    for (const auto &s : selectors) {
        if (text.contains(QLatin1String(s.marker))) {
            q.field = s.field;
            break;
        }
    }
    q.term = (q.field ? text.mid(text.indexOf(u':') + 1) : text).toLower();
    return q;
}

// ---- SearchTerm ---------------------------------------------------------------

namespace {
// Index into m_fields; -1 for a field with no column, such as Path, which looksIn then reports as
// not searched.
int columnOf(Field f)
{
    switch (f) {
    case Field::Title:
        return 0;
    case Field::Artist:
        return 1;
    case Field::Album:
        return 2;
    case Field::FileName:
        return 3;
    default:
        return -1;
    }
}
} // namespace

SearchTerm::SearchTerm(const SearchQuery &query)
{
    const QByteArray utf8 = query.term.toUtf8();
    // The term is lowered again with the same mapping as the stored texts, so bytes compare equal
    // exactly where the lowered texts do.
    appendLowerUtf8({utf8.constData(), size_t(utf8.size())}, m_term);
    if (query.field) {
        if (const int c = columnOf(*query.field); c >= 0)
            m_fields[c] = true;
    } else {
        std::fill(std::begin(m_fields), std::end(m_fields), true);
    }
}

bool SearchTerm::looksIn(Field f) const
{
    const int c = columnOf(f);
    return c >= 0 && m_fields[c];
}

const char *SearchTerm::find(const char *from, const char *end) const
{
    const size_t n = m_term.size();
    // An empty term or a range shorter than the term finds nothing and returns end.
    if (n == 0 || size_t(end - from) < n)
        return end;
    const char first = m_term.front();
    // A one-byte term is a plain memchr.
    if (n == 1) {
        const void *hit = std::memchr(from, first, size_t(end - from));
        return hit ? static_cast<const char *>(hit) : end;
    }
    const char last = m_term.back();
    const char *middle = m_term.data() + 1;
    const size_t middleSize = n - 2;
    const char *const lastStart = end - n;
    const char *p = from;
#if defined(__SSE2__)
    // Sixteen places at a time: those where both the first and the last byte
    // of the term stand are the only ones worth comparing in full.
    const __m128i firsts = _mm_set1_epi8(first);
    const __m128i lasts = _mm_set1_epi8(last);
    // The loop runs while p + 15 <= end - n, so the second load, from p + n - 1, ends no later
    // than end - 1. Mask bit k marks a candidate start p + k. ctz takes the lowest bit first, so
    // the earliest match is returned, and mask &= mask - 1 clears that bit.
    for (; lastStart - p >= 15; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firsts), _mm_cmpeq_epi8(b, lasts))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(p + bit + 1, middle, middleSize) == 0)
                return p + bit;
            mask &= mask - 1;
        }
    }
#endif
    // Covers the starts left after the vector loop, or the whole range without SSE2.
    for (; p <= lastStart; ++p)
        if (p[0] == first && p[n - 1] == last && std::memcmp(p + 1, middle, middleSize) == 0)
            return p;
    return end;
}

// ---- SearchIndex --------------------------------------------------------------

uint32_t SearchIndex::sharedId(const EntryStore &entries, uint32_t poolId, const FieldText &text)
{
    // m_fromPool grows with the store's pool, and new slots start at npos. The first entry to use
    // a pool id lowers its text and appends it. Ten tracks sharing artist pool id 7 therefore add
    // one shared text, and all ten get the same id.
    if (m_fromPool.size() < entries.sharedTextCount())
        m_fromPool.resize(entries.sharedTextCount(), TextPool::npos);
    uint32_t &id = m_fromPool[poolId];
    if (id == TextPool::npos) {
        id = uint32_t(m_sharedEnds.size());
        appendLower(text, m_sharedText);
        m_sharedEnds.push_back(m_sharedText.size());
    }
    return id;
}

void SearchIndex::extend(const EntryStore &entries, int end)
{
    end = std::min(end, entries.size());
    // A store read anew has a pool of its own; its ids mean other texts.
    if (m_size == 0 || m_fromPool.size() > entries.sharedTextCount())
        m_fromPool.clear();
    static constexpr Field fields[] = {Field::Title, Field::Artist, Field::Album, Field::FileName};
    // fieldTexts fills texts[i] and shared[i] in the order of fields, so index 0 is the title, 1
    // the artist, 2 the album and 3 the file name.
    FieldText texts[4];
    uint32_t shared[4];
    while (m_size < end) {
        // A full chunk is closed and its text buffers shrunk. The new chunk reserves only for the
        // entries this call will add to it.
        if (m_chunks.empty() || m_chunks.back().size() == kChunkEntries) {
            if (!m_chunks.empty()) {
                Chunk &full = m_chunks.back();
                full.titles.text.shrink_to_fit();
                full.names.text.shrink_to_fit();
            }
            Chunk &c = m_chunks.emplace_back();
            c.first = m_size;
            const size_t n = size_t(std::min(kChunkEntries, end - m_size));
            c.titles.ends.reserve(n);
            c.names.ends.reserve(n);
            c.artist.reserve(n);
            c.album.reserve(n);
        }
        Chunk &c = m_chunks.back();
        // Fills the current chunk up to its limit or to end, whichever comes first.
        const int stop = std::min(end, c.first + kChunkEntries);
        for (; m_size < stop; ++m_size) {
            entries.fieldTexts(m_size, fields, texts, shared);
            appendLower(texts[0], c.titles.text);
            c.titles.ends.push_back(uint32_t(c.titles.text.size()));
            appendLower(texts[3], c.names.text);
            c.names.ends.push_back(uint32_t(c.names.text.size()));
            c.artist.push_back(sharedId(entries, shared[1], texts[1]));
            c.album.push_back(sharedId(entries, shared[2], texts[2]));
        }
    }
}

void SearchIndex::truncate(int entry)
{
    // Cutting at or past size() changes nothing, and cutting at 0 or below also drops the shared
    // texts and pool map.
    if (entry >= m_size)
        return;
    if (entry <= 0) {
        *this = SearchIndex();
        return;
    }
    // Chunks starting at or after entry go whole, then the last one is shortened. Cutting at 10000
    // with chunks at 0 and 8192 keeps 1808 entries of the second chunk, and its text is cut at
    // ends.back().
    while (!m_chunks.empty() && m_chunks.back().first >= entry)
        m_chunks.pop_back();
    Chunk &c = m_chunks.back();
    const size_t keep = size_t(entry - c.first);
    c.titles.ends.resize(keep);
    c.titles.text.resize(c.titles.ends.back());
    c.names.ends.resize(keep);
    c.names.text.resize(c.names.ends.back());
    c.artist.resize(keep);
    c.album.resize(keep);
    m_size = entry;
}

size_t SearchIndex::bytesUsed() const
{
    // Counts capacities, not sizes, so reserved but unused storage is included.
    size_t total = m_chunks.capacity() * sizeof(Chunk) + m_sharedText.capacity()
                 + m_sharedEnds.capacity() * sizeof(size_t) + m_fromPool.capacity() * sizeof(uint32_t)
                 + m_hit.capacity();
    for (const Chunk &c : m_chunks)
        total += c.titles.text.capacity() + c.names.text.capacity()
               + (c.titles.ends.capacity() + c.names.ends.capacity() + c.artist.capacity() + c.album.capacity())
                     * sizeof(uint32_t);
    return total;
}

void SearchIndex::markColumn(const SearchTerm &term, const Column &column, int from, int to, uint8_t *hit) const
{
    markTexts(term, column.text.data(), column.ends.data(), from, to, hit);
}

void SearchIndex::find(const SearchTerm &term, int first, int last, SharedMatches &shared,
                       std::vector<int> &out) const
{
    // Only covered entries are searched; the caller must extend first to reach further.
    last = std::min(last, m_size);
    if (term.findsNothing() || first >= last)
        return;
    const bool artists = term.looksIn(Field::Artist);
    const bool albums = term.looksIn(Field::Album);
    // shared.hit only grows. Shared texts already flagged are not scanned again; only those added
    // since are.
    if ((artists || albums) && shared.hit.size() < m_sharedEnds.size()) {
        // Texts added since this term last looked.
        const int from = int(shared.hit.size());
        shared.hit.resize(m_sharedEnds.size(), 0);
        markTexts(term, m_sharedText.data(), m_sharedEnds.data(), from, int(m_sharedEnds.size()),
                  shared.hit.data());
    }
    // The last chunk starting at or before first is the one holding it.
    auto chunk = std::upper_bound(m_chunks.begin(), m_chunks.end(), first,
                                  [](int entry, const Chunk &c) { return entry < c.first; }) - 1;
    for (; chunk != m_chunks.end() && chunk->first < last; ++chunk) {
        const Chunk &c = *chunk;
        const int from = std::max(first, c.first) - c.first;
        const int to = std::min(last, c.first + c.size()) - c.first;
        // Indexes are relative to the chunk's start; entries before from stay 0 and are never
        // reported.
        m_hit.assign(size_t(to), 0);
        uint8_t *hit = m_hit.data();
        // Artist and album flags seed the hits. The title and name scans only add hits, so an
        // entry found by either stays found.
        if (artists || albums) {
            const uint8_t *known = shared.hit.data();
            for (int i = from; i < to; ++i)
                hit[i] = uint8_t((artists && known[c.artist[size_t(i)]]) | (albums && known[c.album[size_t(i)]]));
        }
        if (term.looksIn(Field::Title))
            markColumn(term, c.titles, from, to, hit);
        if (term.looksIn(Field::FileName))
            markColumn(term, c.names, from, to, hit);
        // Chunks are in order and i rises within each, so out receives entries in ascending order.
        for (int i = from; i < to; ++i)
            if (hit[i])
                out.push_back(c.first + i);
    }
}

} // namespace tavlo
