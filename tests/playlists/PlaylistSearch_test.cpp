#include "playlists/PlaylistSearch.h"
#include "playlists/PlaylistSet.h"
#include "support/TestUtil.h"

#include <QSignalSpy>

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
