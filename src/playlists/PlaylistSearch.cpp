#include "playlists/PlaylistSearch.h"

#include "playlists/EntryStore.h"
#include "playlists/PlaylistSet.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace tavlo {

namespace {

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Lower case of UTF-8 text, one code point at a time (Qt's simple mapping,
// as QString::toLower gives): what both the term and the texts go through.
void lowerUtf8(std::string_view in, std::string &out)
{
    out.clear();
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const auto *end = p + in.size();
    while (p < end) {
        if (*p < 0x80) {
            out += asciiLower(char(*p++));
            continue;
        }
        // Stored texts come from valid Unicode, so the sequences are whole.
        char32_t cp;
        int more;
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
        cp = QChar::toLower(cp);
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
}

// Of all letters outside ASCII only two lower-case into it: İ (to i) and
// the Kelvin sign (to k). Texts without them need no more than folding.
bool lowersIntoAscii(std::string_view text)
{
    const char *base = text.data();
    const size_t size = text.size();
    for (const char lead : {'\xC4', '\xE2'}) {
        for (size_t from = 0; from < size;) {
            const void *hit = std::memchr(base + from, lead, size - from);
            if (!hit)
                break;
            const size_t i = size_t(static_cast<const char *>(hit) - base);
            const std::string_view rest = text.substr(i);
            if (rest.starts_with("\xC4\xB0") || rest.starts_with("\xE2\x84\xAA"))
                return true;
            from = i + 1;
        }
    }
    return false;
}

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

// Looks for lower-case ASCII `needle` in `text` with ASCII letters folded:
// memchr finds the candidates for each case of the first letter.
bool containsFolded(std::string_view text, std::string_view needle)
{
    const size_t n = needle.size();
    if (n > text.size())
        return false;
    const char lower = needle.front();
    const char upper = lower >= 'a' && lower <= 'z' ? char(lower - ('a' - 'A')) : lower;
    const char *base = text.data();
    const size_t last = text.size() - n; // the last place a match may start
    for (const char c : {lower, upper}) {
        size_t from = 0;
        while (from <= last) {
            const void *hit = std::memchr(base + from, c, last - from + 1);
            if (!hit)
                break;
            const size_t i = size_t(static_cast<const char *>(hit) - base);
            size_t k = 1;
            while (k < n && asciiLower(base[i + k]) == needle[k])
                ++k;
            if (k == n)
                return true;
            from = i + 1;
        }
        if (upper == lower)
            break;
    }
    return false;
}

// Enough entries between looks at the clock that looking costs nothing.
constexpr int kEntriesPerCheck = 2048;
constexpr qint64 kSliceMs = 12;

} // namespace

SearchQuery SearchQuery::parse(const QString &text)
{
    static const struct {
        const char *marker;
        Field field;
    } selectors[] = {{"title:", Field::Title}, {"artist:", Field::Artist}, {"album:", Field::Album}, {"name:", Field::FileName}};
    SearchQuery q;
    for (const auto &s : selectors) {
        if (text.contains(QLatin1String(s.marker))) {
            q.field = s.field;
            break;
        }
    }
    q.term = (q.field ? text.mid(text.indexOf(u':') + 1) : text).toLower();
    return q;
}

SearchMatcher::SearchMatcher(const SearchQuery &query)
{
    if (query.field)
        m_fields = {*query.field};
    else
        m_fields = {Field::Title, Field::Artist, Field::Album, Field::FileName};
    const QByteArray utf8 = query.term.toUtf8();
    lowerUtf8({utf8.constData(), size_t(utf8.size())}, m_lowerTerm);
    m_asciiTerm = !hasNonAscii(m_lowerTerm);
    // A term of letters without case (Chinese, digits, signs) is found as it
    // stands: lowering a text changes none of its letters into such a one.
    const QList<uint> points = query.term.toUcs4();
    m_caselessTerm = std::all_of(points.begin(), points.end(), [](uint cp) {
        const QChar::Category c = QChar::category(char32_t(cp));
        return c != QChar::Letter_Uppercase && c != QChar::Letter_Lowercase && c != QChar::Letter_Titlecase &&
               QChar::toLower(char32_t(cp)) == cp && QChar::toUpper(char32_t(cp)) == cp;
    });
}

void SearchMatcher::setStore(const EntryStore *entries)
{
    if (entries == m_store && (!entries || m_known.size() == entries->sharedTextCount()))
        return;
    m_store = entries;
    m_known.assign(entries ? entries->sharedTextCount() : 0, Unknown);
}

bool SearchMatcher::matches(const EntryStore &entries, int entry) const
{
    if (m_lowerTerm.empty())
        return false;
    if (&entries != m_store || m_known.size() != entries.sharedTextCount())
        const_cast<SearchMatcher *>(this)->setStore(&entries);
    FieldText texts[4];
    uint32_t shared[4];
    entries.fieldTexts(entry, m_fields, texts, shared);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (shared[i] != TextPool::npos) {
            int8_t &known = m_known[shared[i]];
            if (known == Unknown)
                known = textMatches(texts[i]) ? Yes : No;
            if (known == Yes)
                return true;
        } else if (textMatches(texts[i])) {
            return true;
        }
    }
    return false;
}

bool SearchMatcher::textMatches(const FieldText &t) const
{
    std::string_view text = t.first;
    if (!t.second.empty()) {
        m_joined.assign(t.first);
        m_joined.append(t.second);
        text = m_joined;
    }
    if (m_asciiTerm) {
        if (containsFolded(text, m_lowerTerm))
            return true;
        if (!hasNonAscii(text) || !lowersIntoAscii(text))
            return false;
    } else if (m_caselessTerm) {
        return text.find(m_lowerTerm) != std::string_view::npos;
    } else if (!hasNonAscii(text)) {
        return false;
    }
    lowerUtf8(text, m_lowered);
    return m_lowered.find(m_lowerTerm) != std::string::npos;
}

// ---- the running search ------------------------------------------------------

PlaylistSearch::PlaylistSearch(const PlaylistSet &set, QObject *parent) : QObject(parent), m_set(set)
{
    auto changed = [this] { restart(); };
    connect(&set, &PlaylistSet::playlistsReset, this, changed);
    connect(&set, &PlaylistSet::playlistInserted, this, changed);
    connect(&set, &PlaylistSet::playlistRemoved, this, changed);
    connect(&set, &PlaylistSet::playlistsSwapped, this, changed);
    connect(&set, &PlaylistSet::playlistRenamed, this, changed);
    connect(&set, &PlaylistSet::playlistLoaded, this, changed);
    connect(&set, &PlaylistSet::entriesInserted, this, changed);
    connect(&set, &PlaylistSet::entriesRemoved, this, changed);
    connect(&set, &PlaylistSet::entriesReordered, this, changed);
    connect(&set, &PlaylistSet::entryChanged, this, changed);
}

void PlaylistSearch::start(const QString &text, int playlist)
{
    m_text = text;
    m_only = playlist;
    ++m_generation;
    m_restartPending = false;
    m_hits.clear();
    m_running = false;
    emit hitsReset();
    const SearchQuery query = SearchQuery::parse(text);
    if (query.findsNothing() || m_set.count() == 0) {
        m_matcher.reset();
        emit finished();
        return;
    }
    m_matcher.emplace(query);
    m_playlist = m_only >= 0 ? m_only : 0;
    m_entry = 0;
    m_running = true;
    // The first slice at once: what it finds shows with the keystroke.
    runSlice();
}

void PlaylistSearch::clear()
{
    m_text.clear();
    ++m_generation;
    m_matcher.reset();
    m_running = false;
    m_hits.clear();
    emit hitsReset();
}

void PlaylistSearch::restart()
{
    if (!m_matcher || m_restartPending)
        return;
    // One rerun after a burst of changes (a folder scan adds entry by entry).
    m_restartPending = true;
    ++m_generation;
    m_running = false;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation && m_restartPending)
            start(m_text, m_only < m_set.count() ? m_only : -1);
    });
}

void PlaylistSearch::runSlice()
{
    if (!m_running || !m_matcher)
        return;
    QElapsedTimer clock;
    clock.start();
    const int firstNew = int(m_hits.size());
    const int lastPlaylist = m_only >= 0 ? std::min(m_only, m_set.count() - 1) : m_set.count() - 1;
    bool outOfTime = false;
    while (m_playlist <= lastPlaylist && !outOfTime) {
        const Playlist &p = m_set.at(m_playlist);
        const EntryStore &entries = p.entries();
        const int n = p.isLoading() ? 0 : entries.size();
        while (m_entry < n) {
            const int end = std::min(n, m_entry + kEntriesPerCheck);
            for (; m_entry < end; ++m_entry)
                if (m_matcher->matches(entries, m_entry))
                    m_hits.push_back({m_playlist, m_entry});
            if (m_entry < n && clock.elapsed() >= kSliceMs) {
                outOfTime = true;
                break;
            }
        }
        if (!outOfTime) {
            ++m_playlist;
            m_entry = 0;
        }
    }
    if (int(m_hits.size()) > firstNew)
        emit hitsAdded(firstNew, int(m_hits.size()) - firstNew);
    if (outOfTime) {
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation)
                runSlice();
        });
        return;
    }
    m_running = false;
    emit finished();
}

} // namespace tavlo
