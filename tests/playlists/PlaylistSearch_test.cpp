#include "playlists/PlaylistSearch.h"
#include "playlists/PlaylistSet.h"
#include "playlists/SearchIndex.h"
#include "support/TestUtil.h"

#include <QSignalSpy>

#include <array>
#include <functional>
#include <random>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
TrackInfo track(const QString &title, const QString &artist, const QString &album, const QString &file)
{
    TrackInfo info = TrackInfo::forFile(QStringLiteral("/music/") + file);
    info.title = title;
    info.artist = artist;
    info.album = album;
    return info;
}

// Three playlists; the hits are named "playlist:title".
struct Library {
    PlaylistSet set;
    PlaylistSearch search{set};
    Library()
    {
        set.createPlaylist("Rock");
        set.addEntries(0, {track("Help", "The Beatles", "Help!", "01 help.mp3"),
                           track("Beat It", "Michael Jackson", "Thriller", "beat it.flac"),
                           track("Paranoid", "Black Sabbath", "Paranoid", "paranoid.ogg")});
        set.createPlaylist("World");
        set.addEntries(1, {track("Échos", "Ærø Beat", "Été", "échos.mp3"),
                           track("İstanbul", "Çelik", "-", "istanbul.mp3"),
                           track(" beat", "-", "-", "space.mp3")});
        set.createPlaylist("Third");
        set.addEntries(2, {track("Beats", "DJ", "Title: x", "title-beat.mp3")});
    }
    QStringList found(const QString &text, int playlist = -1)
    {
        search.start(text, playlist);
        EXPECT_TRUE(test::waitFor([&] { return !search.isRunning(); }));
        QStringList out;
        for (const SearchHit &h : search.hits())
            out << set.at(h.playlist).name + u':' + set.field(h.playlist, h.entry, Field::Title);
        return out;
    }
};
} // namespace

TEST(PlaylistSearch, SelectorsAndTerms)
{
    const struct {
        const char *typed;
        std::optional<Field> field;
        const char *term;
    } cases[] = {
        {"artist:beat", Field::Artist, "beat"},
        {"artist: beat", Field::Artist, " beat"},   // the space is part of the term
        {"Title:x", std::nullopt, "title:x"},       // the marker's letter case counts
        {"xx title:Y", Field::Title, "y"},          // the marker may stand anywhere
        {"album:a:b", Field::Album, "a:b"},         // the term follows the first ":"
        {"name:artist:z", Field::Artist, "artist:z"}, // artist before name; the term after the first ":"
        {"ab:name:Q", Field::FileName, "name:q"},   // ... and the first ":" of the text counts
        {"HeLLo", std::nullopt, "hello"},
        {"title:", Field::Title, ""},
    };
    for (const auto &c : cases) {
        const SearchQuery q = SearchQuery::parse(QString::fromUtf8(c.typed));
        EXPECT_EQ(q.field, c.field) << c.typed;
        EXPECT_EQ(q.term, QString::fromUtf8(c.term)) << c.typed;
    }
}

TEST(PlaylistSearch, FindsEntriesByFieldInEveryPlaylistOrInOne)
{
    Library lib;
    const struct {
        const char *typed;
        int playlist;
        QStringList hits;
    } cases[] = {
        {"beat", -1, {"Rock:Help", "Rock:Beat It", "World:Échos", "World: beat", "Third:Beats"}},
        {"artist:beat", -1, {"Rock:Help", "World:Échos"}},
        {"artist: beat", -1, {"Rock:Help", "World:Échos"}}, // "the beatles" holds " beat"
        {"title:BEAT", -1, {"Rock:Beat It", "World: beat", "Third:Beats"}},
        {"name:beat", -1, {"Rock:Beat It", "Third:Beats"}},
        {"album:para", -1, {"Rock:Paranoid"}},
        {"Title:x", -1, {}},           // no selector: "title:x" is in no field
        {"title: x", -1, {}},
        {"album:title: x", -1, {}},    // term "title: x"
        {"beat", 2, {"Third:Beats"}},  // only the third playlist
        {"ÉCHOS", -1, {"World:Échos"}},
        {"été", -1, {"World:Échos"}},
        {"ist", -1, {"World:İstanbul"}}, // İ lower-cases to i
        {"title:", -1, {}},
        {"", -1, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lib.found(QString::fromUtf8(c.typed), c.playlist), c.hits) << c.typed;
}

// Hits always name the entries they found: an edit reruns the search.
TEST(PlaylistSearch, EditsToThePlaylistsRunTheSearchAgain)
{
    Library lib;
    EXPECT_EQ(lib.found("paranoid"), QStringList{"Rock:Paranoid"});
    QSignalSpy reset(&lib.search, &PlaylistSearch::hitsReset);
    lib.set.removeRows(0, {0, 1});
    ASSERT_TRUE(test::waitFor([&] { return reset.count() > 0 && !lib.search.isRunning(); }));
    ASSERT_EQ(lib.search.hits().size(), 1u);
    EXPECT_EQ(lib.search.hits().front(), (SearchHit{0, 0}));
    lib.set.addEntries(2, {track("Paranoid Android", "Radiohead", "OK Computer", "pa.mp3")});
    ASSERT_TRUE(test::waitFor([&] { return lib.search.hits().size() == 2 && !lib.search.isRunning(); }));
    EXPECT_EQ(lib.search.hits().back(), (SearchHit{2, 1}));
}

// A large list is searched in slices: hits arrive in order while it runs,
// and every one of them is found by the end.
TEST(PlaylistSearch, LargeListsStreamTheirHits)
{
    PlaylistSet set;
    set.createPlaylist();
    std::vector<TrackInfo> many;
    for (int i = 0; i < 300000; ++i)
        many.push_back(track(i % 3 == 0 ? QStringLiteral("Needle %1").arg(i) : QStringLiteral("Hay %1").arg(i), "-",
                             "-", QStringLiteral("%1.mp3").arg(i)));
    set.addEntries(0, many);
    PlaylistSearch search(set);
    int batches = 0;
    int last = -1;
    bool ordered = true;
    QObject::connect(&search, &PlaylistSearch::hitsAdded, [&](int first, int count) {
        ++batches;
        for (int k = first; k < first + count; ++k) {
            ordered = ordered && search.hits()[size_t(k)].entry > last;
            last = search.hits()[size_t(k)].entry;
        }
    });
    search.start("needle");
    ASSERT_TRUE(test::waitFor([&] { return !search.isRunning(); }, 120000));
    EXPECT_EQ(search.hits().size(), 100000u);
    EXPECT_TRUE(ordered);
    EXPECT_GE(batches, 1);
}

namespace {
// Lower case one code point at a time, as the search defines it ("İ" is "i").
QString lowered(const QString &text)
{
    QString out;
    for (const uint cp : text.toUcs4()) {
        const char32_t lower = QChar::toLower(char32_t(cp));
        out += QString::fromUcs4(&lower, 1);
    }
    return out;
}

using Hits = std::vector<std::pair<int, int>>;

Hits hitsOf(const PlaylistSearch &search)
{
    Hits out;
    for (const SearchHit &h : search.hits())
        out.emplace_back(h.playlist, h.entry);
    return out;
}

// What the search must find, worked out the slow way from the fields:
// `typed` is looked for in the lower case of every title, artist, album and
// file name, each made anew.
struct Expected {
    std::vector<std::vector<std::array<QString, 4>>> lower; // per playlist, entry, field

    explicit Expected(const PlaylistSet &set) : lower(size_t(set.count()))
    {
        for (int p = 0; p < set.count(); ++p)
            for (int e = 0; e < set.entryCount(p); ++e)
                lower[size_t(p)].push_back({lowered(set.field(p, e, Field::Title)), lowered(set.field(p, e, Field::Artist)),
                                            lowered(set.field(p, e, Field::Album)),
                                            lowered(set.field(p, e, Field::FileName))});
    }
    Hits hits(const QString &typed) const
    {
        const SearchQuery q = SearchQuery::parse(typed);
        const QString term = lowered(q.term);
        const int only = !q.field ? -1 : *q.field == Field::Title ? 0 : *q.field == Field::Artist ? 1 : *q.field == Field::Album ? 2 : 3;
        Hits out;
        for (size_t p = 0; p < lower.size() && !term.isEmpty(); ++p)
            for (size_t e = 0; e < lower[p].size(); ++e)
                for (int f = 0; f < 4; ++f)
                    if ((only < 0 || f == only) && lower[p][e][size_t(f)].contains(term)) {
                        out.emplace_back(int(p), int(e));
                        break;
                    }
        return out;
    }
};

// Texts whose lower case is shorter ("İ", the Kelvin sign) or longer ("Ⱥ")
// in UTF-8, and titles that hold "needle" only across two neighbours
// ("… nee", "dle …"), so an entry found at the wrong offset shows.
std::vector<TrackInfo> mixedTracks(int first, int count)
{
    std::vector<TrackInfo> out;
    out.reserve(size_t(count));
    for (int i = first; i < first + count; ++i) {
        const QString n = QString::number(i);
        QString title;
        switch (i % 6) {
        case 0: title = QStringLiteral("İİ Needle ") + n; break;
        case 1: title = QStringLiteral("Hay ") + n + QStringLiteral(" nee"); break;
        case 2: title = QStringLiteral("dle ȺȺ ") + n; break;
        case 3: title = QStringLiteral("\u212AELVIN ") + n; break;
        default: title = QStringLiteral("Hay ") + n;
        }
        const QString artist = (i / 10) % 3 == 0 ? QStringLiteral("Ⱥrtist Needles") : QStringLiteral("Band İ %1").arg(i / 10 % 7);
        const QString file = i % 9 == 4 ? QStringLiteral("needle-%1.flac").arg(i) : QStringLiteral("%1.mp3").arg(i);
        out.push_back(track(title, artist, QStringLiteral("Album %1").arg(i / 12), file));
    }
    return out;
}

const char *const kTerms[] = {"needle", "ⱥ", "kelvin", "ii n", "artist:ȺRTIST", "name:needle", "title:dle ⱥⱥ 1"};
} // namespace

// The index each playlist keeps follows every kind of edit: what one
// keystroke finds after an edit is what a search of the fields would find.
TEST(PlaylistSearch, EditsBetweenKeystrokesKeepTheIndexRight)
{
    PlaylistSet set;
    set.createPlaylist();
    set.addEntries(0, mixedTracks(0, 20000)); // more than two of the index's chunks
    set.createPlaylist();
    set.addEntries(1, mixedTracks(50000, 3000));
    PlaylistSearch search(set);
    auto typeEachTerm = [&](const char *after) {
        const Expected expected(set);
        for (const char *term : kTerms) {
            search.start(QString::fromUtf8(term));
            ASSERT_TRUE(test::waitFor([&] { return !search.isRunning(); }, 60000));
            EXPECT_EQ(hitsOf(search), expected.hits(QString::fromUtf8(term))) << term << " after " << after;
        }
    };
    typeEachTerm("nothing");

    QList<int> scattered;
    for (int i = 0; i < 18000; i += 97)
        scattered << i;
    const struct {
        const char *what;
        std::function<void()> edit;
    } edits[] = {
        {"adding at the end", [&] { set.addEntries(0, mixedTracks(20000, 500)); }},
        {"adding at the start",
         [&] {
             set.setAddToStart(true);
             set.addEntries(0, mixedTracks(30000, 300));
             set.setAddToStart(false);
         }},
        {"removing across a chunk's end", [&] { set.removeRows(0, {8191, 8192, 8193, 12000}); }},
        {"removing scattered rows", [&] { set.removeRows(0, scattered); }},
        {"sorting", [&] { set.sortEntries(0, Field::Title, false, false); }},
        {"replacing an entry",
         [&] { set.replaceEntry(0, 9000, entryFields(track("New Needle", "Ⱥ", "-", "x.mp3"), 9001)); }},
        {"changing tags",
         [&] {
             set.setField(0, 16500, Field::Artist, QStringLiteral("NEEDLE İ"));
             set.setField(1, 3, Field::Title, QStringLiteral("dle ȺȺ 1"));
         }},
        {"clearing a playlist", [&] { set.clearAll(1); }},
        {"deleting a playlist", [&] { set.deletePlaylist(0); }},
    };
    for (const auto &e : edits) {
        const QString last = QString::fromUtf8(kTerms[std::size(kTerms) - 1]);
        e.edit();
        // The search that was showing runs again on its own ...
        ASSERT_TRUE(test::waitFor([&] { return !search.isRunning(); }, 60000));
        EXPECT_EQ(hitsOf(search), Expected(set).hits(last)) << e.what;
        // ... and the next keystrokes find what the fields hold now.
        typeEachTerm(e.what);
    }
}

// Deleting the playlist being searched, between two slices, starts over on
// the playlists left: no hit names a tab that moved.
TEST(PlaylistSearch, APlaylistDeletedMidSearch)
{
    PlaylistSet set;
    for (int p = 0; p < 3; ++p) {
        set.createPlaylist();
        set.addEntries(p, mixedTracks(p * 60000, 60000));
    }
    PlaylistSearch search(set);
    // Slices as short as they go: the search cannot end in the first, however fast the machine.
    search.setSliceLength(0);
    search.start("needle");
    ASSERT_TRUE(search.isRunning());
    ASSERT_FALSE(search.hits().empty());
    ASSERT_EQ(set.deletePlaylist(search.hits().back().playlist), EditResult::Done);
    ASSERT_TRUE(test::waitFor([&] { return !search.isRunning(); }, 60000));
    EXPECT_EQ(hitsOf(search), Expected(set).hits("needle"));
}

// With the window open the indexes are built while nothing is searched and
// kept up with edits; clear() (the window closes) lets them go.
TEST(PlaylistSearch, IndexesAreBuiltWhileIdleAndDroppedOnClear)
{
    Library lib;
    auto all = [&] { return qsizetype(lib.set.entryCount(0) + lib.set.entryCount(1) + lib.set.entryCount(2)); };
    EXPECT_EQ(lib.search.indexedEntries(), 0);
    lib.search.start(QString());
    ASSERT_TRUE(test::waitFor([&] { return lib.search.indexedEntries() == all(); }));
    lib.set.addEntries(1, mixedTracks(0, 20000));
    ASSERT_TRUE(test::waitFor([&] { return lib.search.indexedEntries() == all(); }, 60000));
    EXPECT_EQ(lib.found("paranoid"), QStringList{"Rock:Paranoid"});
    lib.search.clear();
    EXPECT_EQ(lib.search.indexedEntries(), 0);
    EXPECT_TRUE(lib.search.hits().empty());
}

// The index against a plain search of each text on its own, over texts from
// a small alphabet (so terms recur, straddle entries and fall on every byte
// of a scan's blocks), built in pieces and cut back in between.
TEST(SearchIndex, FindsWhatEachTextHolds)
{
    const char *const letters[] = {"a", "b", "A", " ", "é", "É", "İ", "Ⱥ", "ⱥ", "北", "\u212A", "k"};
    std::mt19937 rng(7);
    auto text = [&](int most) {
        QString t;
        for (int n = int(rng() % uint32_t(most + 1)); n > 0; --n)
            t += QString::fromUtf8(letters[rng() % std::size(letters)]);
        return t;
    };
    EntryStore store;
    for (int i = 0; i < 20000; ++i) {
        QStringList fields(FieldCount, QStringLiteral("-"));
        fields[index(Field::Title)] = text(40);
        fields[index(Field::Artist)] = text(6);
        fields[index(Field::Album)] = i % 3 ? fields[index(Field::Artist)] : text(4);
        fields[index(Field::FileName)] = text(20);
        fields[index(Field::Path)] = QStringLiteral("/m/") + fields[index(Field::FileName)];
        store.insert(i, fields);
    }
    SearchIndex index;
    index.extend(store, 5000);
    index.extend(store, 12000);
    index.truncate(8191);
    index.extend(store, store.size());
    ASSERT_EQ(index.size(), store.size());

    for (int round = 0; round < 60; ++round) {
        const QString typed = (round % 4 == 1 ? QStringLiteral("artist:") : round % 4 == 2 ? QStringLiteral("name:") : QString())
                            + text(1 + round % 24).trimmed();
        const SearchQuery query = SearchQuery::parse(typed);
        const SearchTerm term(query);
        if (term.findsNothing())
            continue;
        const int first = int(rng() % 9000), last = first + int(rng() % 11000);
        std::vector<int> expected;
        for (int e = first; e < std::min(last, store.size()); ++e)
            for (const Field f : {Field::Title, Field::Artist, Field::Album, Field::FileName}) {
                std::string lower;
                const std::string utf8 = store.field(e, f).toStdString();
                appendLowerUtf8(utf8, lower);
                if (term.looksIn(f) && lower.find(term.text()) != std::string::npos) {
                    expected.push_back(e);
                    break;
                }
            }
        SearchIndex::SharedMatches shared;
        std::vector<int> found;
        index.find(term, first, last, shared, found);
        EXPECT_EQ(found, expected) << typed.toStdString() << " in " << first << ".." << last;
    }
}
