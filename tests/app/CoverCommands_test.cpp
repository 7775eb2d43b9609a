// Get Lyrics and Get Cover Art through the dispatcher with the services
// alone; the desktop's opener is replaced by one that keeps the address.
#include "app/CommandDispatcher.h"
#include "app/CoverCommands.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "platform/AppPaths.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// One row of the lyrics table: the text that must follow the base address for the given artist and
// title.
struct EncodingCase {
    const char *what;
    QString artist, title;
    QString expected; // after the base address
};

TEST(CoverAddresses, LyricsAddressPercentEncodesEveryField)
{
    const QString base = QString::fromLatin1(kLyricsBaseAddress);
    // The rows show fields trimmed, spaces sent as %20, the characters & # ? / : % + encoded, and
    // non-ASCII sent as UTF-8 bytes. The one colon between the two fields stays literal as the
    // separator.
    const std::vector<EncodingCase> cases = {
        {"plain", "Abba", "Waterloo", "Abba:Waterloo"},
        {"trimmed, inner space encoded", "  Old Band ", " New Song\t", "Old%20Band:New%20Song"},
        {"ampersand and hash", "Simon & Garfunkel", "#1", "Simon%20%26%20Garfunkel:%231"},
        {"question mark and slash", "AC/DC", "Why?", "AC%2FDC:Why%3F"},
        {"colon inside a field is no separator", "A:B", "C", "A%3AB:C"},
        {"non-ASCII as UTF-8", "Björk", "Jóga", "Bj%C3%B6rk:J%C3%B3ga"},
        {"percent and plus", "100%", "a+b", "100%25:a%2Bb"},
        {"unfilled fields send a dash", "-", "-", "-:-"},
    };
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = lyricsAddress(c.artist, c.title);
        EXPECT_EQ(address, base + c.expected);
        // Nothing of the fields leaks into the address's structure.
        const QUrl url(address, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid());
        EXPECT_TRUE(url.fragment().isNull()) << address.toStdString();
        EXPECT_EQ(url.host(), QStringLiteral("duckduckgo.com"));
    }
}

TEST(CoverAddresses, CoverSearchEncodesArtistAndAlbum)
{
    // The artist and album are joined by a literal '+' while spaces inside each field become %20,
    // so the path stays "/" and only the query holds the fields.
    const QString address = coverSearchAddress(QStringLiteral("Old Band"), QStringLiteral("Songs & Co/2 #?é"));
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://"))) << address.toStdString();
    EXPECT_TRUE(address.contains(QStringLiteral("Old%20Band+Songs%20%26%20Co%2F2%20%23%3F%C3%A9")))
        << address.toStdString();
    const QUrl url(address, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_TRUE(url.fragment().isNull());
    EXPECT_EQ(url.path(), QStringLiteral("/"));
}

// Prompts double that records error texts and answers every confirmation with no, so tests can
// check what the user would be told.
struct KeptErrors final : UserPrompts {
    QStringList errors;
    void refuse(const QString &) override {}
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &) override { return false; }
};

class CoverCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the playlist data folder before the services are built means each test starts
        // without playlists left by another run.
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        // The opener records each address and returns failure. failure is empty unless a test sets
        // it, and a non-empty text stands for the opener's failure message.
        s->coverCommands().setOpener([this](const QString &address) {
            opened << address;
            return failure;
        });
        s->setPrompts(&prompts);
    }
    void TearDown() override { s->setPrompts(nullptr); }
    void add(const QString &artist, const QString &album, const QString &title)
    {
        // The path is built from album and title so each added entry gets its own file name.
        TrackInfo info = TrackInfo::forFile(QStringLiteral("/music/%1/%2.mp3").arg(album, title));
        info.artist = artist;
        info.album = album;
        info.title = title;
        s->playlists().addEntry(info);
    }

    KeptErrors prompts;
    std::unique_ptr<Services> s;
    QStringList opened;
    QString failure;
};

TEST_F(CoverCommandsTest, NothingWithoutAPlaylistOrASelection)
{
    // The first two calls run with no playlist at all, and the last two with one entry left
    // unselected. None of them may open anything.
    s->commands().perform(Command::GetLyrics);
    s->commands().perform(Command::GetCoverArt);
    s->playlists().createPlaylist();
    add(QStringLiteral("Old Band"), QStringLiteral("New Songs"), QStringLiteral("Hit"));
    s->selection().clearSelection();
    s->commands().perform(Command::GetLyrics);
    s->commands().perform(Command::GetCoverArt);
    EXPECT_TRUE(opened.isEmpty()) << opened.join('\n').toStdString();
}

TEST_F(CoverCommandsTest, TheFirstSelectedEntryIsLookedUp)
{
    s->playlists().createPlaylist();
    add(QStringLiteral("First"), QStringLiteral("One"), QStringLiteral("A"));
    add(QStringLiteral("Old Band"), QStringLiteral("New Songs"), QStringLiteral("Hit & Run"));
    add(QStringLiteral("Third"), QStringLiteral("Three"), QStringLiteral("C"));
    // Rows 2 and 1 are passed in that order, yet the expected addresses are for row 1, the earlier
    // of the two in the playlist.
    s->selection().selectRows({2, 1});
    ASSERT_TRUE(s->commands().perform(Command::GetLyrics));
    ASSERT_TRUE(s->commands().perform(Command::GetCoverArt));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], lyricsAddress(QStringLiteral("Old Band"), QStringLiteral("Hit & Run")));
    // The lyrics address uses artist and title. The cover search uses artist and album.
    EXPECT_EQ(opened[1], coverSearchAddress(QStringLiteral("Old Band"), QStringLiteral("New Songs")));
}

TEST_F(CoverCommandsTest, AnOpenerThatFailsIsToldToTheUser)
{
    s->playlists().createPlaylist();
    add(QStringLiteral("Old Band"), QStringLiteral("New Songs"), QStringLiteral("Hit"));
    s->selection().selectRow(0);
    // The opener's non-empty return is expected to reach the user unchanged as the only error
    // text.
    failure = QStringLiteral("xdg-open is not installed.");
    s->commands().perform(Command::GetLyrics);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(prompts.errors, QStringList{failure});
}

} // namespace
