// PlaylistSet's edits that rearrange or thin out a playlist, and Sort Tabs.
#include "PlaylistSet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>

namespace tavlo {

namespace {

inline unsigned char folded(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return unsigned(u - 'A') < 26u ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// The two pieces of a field's text compared byte by byte, A-Z folded when
// told; bytes past ASCII keep their UTF-8 order, which is code point order.
template <bool Fold>
int compareTexts(const FieldText &x, const FieldText &y)
{
    std::string_view xa = x.first, xb = x.second, ya = y.first, yb = y.second;
    while (true) {
        if (xa.empty() && !xb.empty())
            xa = std::exchange(xb, {});
        if (ya.empty() && !yb.empty())
            ya = std::exchange(yb, {});
        if (xa.empty() || ya.empty())
            return xa.empty() ? (ya.empty() ? 0 : -1) : 1;
        const size_t n = std::min(xa.size(), ya.size());
        for (size_t i = 0; i < n; ++i) {
            const unsigned char a = Fold ? folded(xa[i]) : static_cast<unsigned char>(xa[i]);
            const unsigned char b = Fold ? folded(ya[i]) : static_cast<unsigned char>(ya[i]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        xa.remove_prefix(n);
        ya.remove_prefix(n);
    }
}

bool startsWithThe(std::string_view text)
{
    return text.size() >= 4 && folded(text[0]) == 't' && folded(text[1]) == 'h' && folded(text[2]) == 'e'
        && text[3] == ' ';
}

int compareNames(const QString &a, const QString &b)
{
    auto fold = [](QChar c) { return unsigned(c.unicode() - u'A') < 26u ? char16_t(c.unicode() + 32) : c.unicode(); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

uint64_t hashOf(const FieldText &t)
{
    uint64_t h = 1469598103934665603ull;
    for (std::string_view piece : {t.first, t.second})
        for (char c : piece)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Entries of one store told apart by path: the hashes are made once, and
// the texts are read only when two hashes meet.
struct PathHash {
    const std::vector<uint64_t> *hashes;
    size_t operator()(int entry) const { return size_t((*hashes)[size_t(entry)]); }
};

struct PathEqual {
    const EntryStore *store;
    const std::vector<uint64_t> *hashes;
    bool operator()(int a, int b) const
    {
        if ((*hashes)[size_t(a)] != (*hashes)[size_t(b)])
            return false;
        const FieldText x = store->fieldText(a, Field::Path), y = store->fieldText(b, Field::Path);
        return x.size() == y.size() && compareTexts<false>(x, y) == 0;
    }
};

// The folded bytes of `t` from `skip` on, as far as 16 go, in an order
// that compares like the texts; zeros past the end.
std::array<uint64_t, 2> foldedPrefix(const FieldText &t, size_t skip)
{
    std::array<uint64_t, 2> out{0, 0};
    for (size_t i = 0; i < 16; ++i) {
        const size_t at = skip + i;
        if (at >= t.size())
            break;
        const char c = at < t.first.size() ? t.first[at] : t.second[at - t.first.size()];
        out[i / 8] |= uint64_t(folded(c)) << (56 - 8 * (i % 8));
    }
    return out;
}

// How many leading bytes, folded, every text shares (a folder all paths start with).
size_t sharedStart(const std::vector<FieldText> &texts)
{
    if (texts.empty())
        return 0;
    const FieldText &first = texts.front();
    size_t shared = first.size();
    auto byte = [](const FieldText &t, size_t i) { return i < t.first.size() ? t.first[i] : t.second[i - t.first.size()]; };
    for (const FieldText &t : texts) {
        shared = std::min(shared, t.size());
        size_t i = 0;
        while (i < shared && folded(byte(t, i)) == folded(byte(first, i)))
            ++i;
        shared = i;
        if (shared == 0)
            break;
    }
    return shared;
}

} // namespace

EditResult PlaylistSet::sortEntries(int playlist, Field field, bool ascending, bool ignoreThe)
{
    if (!valid(playlist))
        return EditResult::NoPlaylist;
    if (isLoading(playlist))
        return EditResult::Busy;
    const EntryStore &store = at(playlist).entries();
    std::vector<FieldText> texts;
    texts.reserve(size_t(store.size()));
    for (int i = 0; i < store.size(); ++i) {
        FieldText text = store.fieldText(i, field);
        if (ignoreThe && startsWithThe(text.first))
            text.first.remove_prefix(4);
        texts.push_back(text);
    }
    // Most comparisons end within the first bytes where texts differ: those
    // travel with the key, and the texts themselves (spread over the whole
    // store) are read only on a tie.
    const size_t shared = sharedStart(texts);
    struct Key {
        std::array<uint64_t, 2> prefix;
        int entry;
    };
    std::vector<Key> keys(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        keys[i] = {foldedPrefix(texts[i], shared), int(i)};
    auto compare = [&texts](const Key &a, const Key &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return compareTexts<true>(texts[size_t(a.entry)], texts[size_t(b.entry)]);
    };
    // Views into the store: nothing changes it until the order is applied.
    if (ascending)
        std::stable_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) { return compare(a, b) < 0; });
    else
        std::stable_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) { return compare(a, b) > 0; });
    std::vector<int> order(keys.size());
    std::transform(keys.begin(), keys.end(), order.begin(), [](const Key &k) { return k.entry; });
    return reorderEntries(playlist, order);
}

EditResult PlaylistSet::shuffleEntries(int playlist)
{
    if (!valid(playlist))
        return EditResult::NoPlaylist;
    std::vector<int> order(size_t(entryCount(playlist)));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937_64 random(std::random_device{}());
    std::shuffle(order.begin(), order.end(), random);
    return reorderEntries(playlist, order);
}

void PlaylistSet::sortPlaylists()
{
    std::vector<int> order(static_cast<size_t>(count()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return compareNames(at(a).name, at(b).name) < 0; });
    // Each playlist walks to its place by neighbour swaps, which carry the
    // displayed and the playing index along with it.
    std::vector<int> now(order.size());
    std::iota(now.begin(), now.end(), 0);
    for (int i = 0; i < count(); ++i) {
        const int from = int(std::find(now.begin() + i, now.end(), order[size_t(i)]) - now.begin());
        if (from == i)
            continue;
        movePlaylist(from, i);
        std::rotate(now.begin() + i, now.begin() + from, now.begin() + from + 1);
    }
}

void PlaylistSet::removeSortedRows(int playlist, const QList<int> &rows)
{
    Playlist &p = mut(playlist);
    QList<int> valid;
    for (int row : rows)
        if (row >= 0 && row < p.entryCount())
            valid << row;
    qsizetype runs = 0;
    for (qsizetype i = 0; i < valid.size(); ++i)
        runs += i == 0 || valid[i] != valid[i - 1] - 1;
    if (runs <= 64) {
        // From the end, one run of neighbours at a time, so each row still
        // means the entry it meant when chosen.
        for (qsizetype i = 0; i < valid.size();) {
            qsizetype j = i;
            while (j + 1 < valid.size() && valid[j + 1] == valid[j] - 1)
                ++j;
            const int first = valid[j];
            const int n = int(j - i + 1);
            p.removeEntries(first, n);
            emit entriesRemoved(playlist, first, n);
            i = j + 1;
        }
        return;
    }
    // Scattered rows: one erase each would move the rest of a long list every
    // time. The kept entries close up first, then the tail goes at once.
    std::vector<char> gone(size_t(p.entryCount()), 0);
    for (int row : valid)
        gone[size_t(row)] = 1;
    std::vector<int> order;
    order.reserve(gone.size());
    for (int i = 0; i < int(gone.size()); ++i)
        if (!gone[size_t(i)])
            order.push_back(i);
    const int kept = int(order.size());
    for (int i = 0; i < int(gone.size()); ++i)
        if (gone[size_t(i)])
            order.push_back(i);
    p.reorder(order);
    emit entriesReordered(playlist);
    p.removeEntries(kept, p.entryCount() - kept);
    emit entriesRemoved(playlist, kept, int(valid.size()));
}

EditResult PlaylistSet::takeRows(int playlist, QList<int> rows, EntryStore *taken)
{
    if (!valid(playlist))
        return EditResult::NoPlaylist;
    if (isLoading(playlist))
        return EditResult::Busy;
    Playlist &p = mut(playlist);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([&p](int row) { return row < 0 || row >= p.entryCount(); });
    if (taken)
        *taken = p.copyEntries(rows);
    const int playing = p.playingIndex;
    int newPlaying = playing;
    if (playing >= 0) {
        const auto before = std::lower_bound(rows.begin(), rows.end(), playing);
        const bool cut = before != rows.end() && *before == playing;
        newPlaying = cut ? -1 : playing - int(before - rows.begin());
    }
    std::reverse(rows.begin(), rows.end());
    // No mark while the rows go: it would name an entry that moved.
    p.playingIndex = -1;
    removeSortedRows(playlist, rows);
    p.playingIndex = newPlaying;
    if (newPlaying != playing)
        emit playingChanged(playlist, playing, newPlaying);
    return EditResult::Done;
}

QList<int> PlaylistSet::duplicateRows(const EntryStore &store, const std::function<bool(int)> &going)
{
    constexpr int kStep = 16384;
    std::vector<uint64_t> hashes(size_t(store.size()));
    for (int i = 0; i < store.size(); ++i)
        hashes[size_t(i)] = hashOf(store.fieldText(i, Field::Path));
    std::unordered_set<int, PathHash, PathEqual> seen(size_t(store.size()), PathHash{&hashes},
                                                      PathEqual{&store, &hashes});
    QList<int> later;
    for (int i = 0; i < store.size(); ++i) {
        if (going && i % kStep == 0 && !going(i))
            return {};
        if (!seen.insert(i).second)
            later << i;
    }
    return later;
}

EditResult PlaylistSet::removeDuplicates(int playlist, int *removed)
{
    if (removed)
        *removed = 0;
    if (const EditResult r = editable(playlist); r != EditResult::Done)
        return r;
    if (isLoading(playlist))
        return EditResult::Busy;
    const QList<int> later = duplicateRows(at(playlist).entries());
    if (removed)
        *removed = int(later.size());
    return later.isEmpty() ? EditResult::Done : removeRows(playlist, later);
}

EditResult PlaylistSet::removePaths(int playlist, const std::unordered_set<std::string> &paths, int *removed)
{
    if (removed)
        *removed = 0;
    if (const EditResult r = editable(playlist); r != EditResult::Done)
        return r;
    if (isLoading(playlist))
        return EditResult::Busy;
    const EntryStore &store = at(playlist).entries();
    QList<int> rows;
    std::string path;
    for (int i = 0; i < store.size(); ++i) {
        const FieldText t = store.fieldText(i, Field::Path);
        path.assign(t.first).append(t.second);
        if (paths.count(path))
            rows << i;
    }
    if (removed)
        *removed = int(rows.size());
    return rows.isEmpty() ? EditResult::Done : removeRows(playlist, rows);
}

} // namespace tavlo
