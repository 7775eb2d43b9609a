#include "playlists/PlaylistSearch.h"

#include "playlists/EntryStore.h"
#include "playlists/PlaylistSet.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace tavlo {

namespace {

constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// `needle` is lower-case ASCII; the text's ASCII letters fold to it.
bool containsFolded(std::string_view text, std::string_view needle)
{
    if (needle.size() > text.size())
        return false;
    const char first = needle.front();
    const size_t last = text.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        if (asciiLower(text[i]) != first)
            continue;
        size_t k = 1;
        while (k < needle.size() && asciiLower(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

bool hasNonAscii(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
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

SearchMatcher::SearchMatcher(const SearchQuery &query) : m_term(query.term)
{
    if (query.field)
        m_fields = {*query.field};
    else
        m_fields = {Field::Title, Field::Artist, Field::Album, Field::FileName};
    const QByteArray utf8 = m_term.toUtf8();
    if (!hasNonAscii({utf8.constData(), size_t(utf8.size())}))
        m_asciiTerm.assign(utf8.constData(), size_t(utf8.size()));
}

bool SearchMatcher::matches(const EntryStore &entries, int entry) const
{
    if (m_term.isEmpty())
        return false;
    return std::any_of(m_fields.begin(), m_fields.end(), [&](Field f) { return fieldMatches(entries, entry, f); });
}

bool SearchMatcher::fieldMatches(const EntryStore &entries, int entry, Field f) const
{
    const FieldText t = entries.fieldText(entry, f);
    std::string_view text = t.first;
    if (!t.second.empty()) {
        m_joined.assign(t.first);
        m_joined.append(t.second);
        text = m_joined;
    }
    if (!m_asciiTerm.empty()) {
        if (containsFolded(text, m_asciiTerm))
            return true;
        // Only a letter outside ASCII can still lower-case into the term.
        if (!hasNonAscii(text))
            return false;
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().contains(m_term);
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
