// Typed addresses and the radio program, through the controller alone: the
// playing itself is the player's (see UrlWindow_test for the whole road).
#include "app/CommandDispatcher.h"
#include "app/UrlCommands.h"
#include "app/UserPrompts.h"
#include "playlists/PlaylistSet.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tavlo;

namespace {

// Keeps everything that would have been shown: refusals as they are, errors as "text|caption". It
// never confirms.
struct KeptPrompts final : UserPrompts {
    QStringList said;
    void refuse(const QString &text) override { said << text; }
    void error(const QString &text, const QString &caption) override { said << text + u'|' + caption; }
    bool confirm(const QString &) override { return false; }
};

struct Urls {
    // The play callback records each (playlist, entry) it is given and answers `plays`, so a test
    // can make playing fail without a player.
    explicit Urls(const QString &programFolder = test::freshDir("url-program"))
        : urls({commands, set, prompts,
                [this](int playlist, int entry) {
                    played.emplace_back(playlist, entry);
                    return plays;
                }},
               programFolder)
    {
    }
    // The Path of every entry in the current playlist, in playlist order.
    QStringList paths() const
    {
        QStringList out;
        for (int i = 0; i < set.entryCount(set.current()); ++i)
            out << set.field(set.current(), i, Field::Path);
        return out;
    }

    CommandDispatcher commands;
    PlaylistSet set;
    KeptPrompts kept;
    // UrlCommands takes the prompts through this pointer; `kept` is declared before it, so the
    // address is valid.
    UserPrompts *prompts = &kept;
    std::vector<std::pair<int, int>> played;
    bool plays = true;
    // Declared last because members are built in declaration order, and its constructor reads
    // `commands`, `set`, `prompts` and, through the callback, `played` and `plays`.
    UrlCommands urls;
};

using Played = std::vector<std::pair<int, int>>;

} // namespace

TEST(UrlCommands, AnAddressPlaysAsAnEntryKeptOnceAndGoneWhenItCannotPlay)
{
    Urls u;
    // Blank text after trimming returns false, creates no playlist and plays nothing.
    EXPECT_FALSE(u.urls.playAddress("   "));
    EXPECT_EQ(u.set.count(), 0) << "an empty text makes nothing";
    EXPECT_TRUE(u.played.empty());

    // Without a playlist one is made; the address is trimmed and titled by itself.
    EXPECT_TRUE(u.urls.playAddress("  http://127.0.0.1:8000/live/ \n"));
    ASSERT_EQ(u.set.count(), 1);
    EXPECT_EQ(u.paths(), QStringList{"http://127.0.0.1:8000/live/"});
    EXPECT_EQ(u.set.field(0, 0, Field::Title), "http://127.0.0.1:8000/live/");
    // Playlist 0, entry 0: the playlist made for the address and its only entry.
    EXPECT_EQ(u.played, (Played{{0, 0}}));

    // Typed again, it plays the entry it already has.
    u.set.addEntry(TrackInfo::forFile("/music/a.mp3"));
    // The same address, now with a second entry after it, plays the first entry again; nothing is
    // added.
    EXPECT_TRUE(u.urls.playAddress("http://127.0.0.1:8000/live/"));
    EXPECT_EQ(u.paths(), (QStringList{"http://127.0.0.1:8000/live/", "/music/a.mp3"}));
    EXPECT_EQ(u.played.back(), std::make_pair(0, 0));

    // One that cannot play leaves no entry behind, but one that was there stays.
    u.plays = false;
    EXPECT_FALSE(u.urls.playAddress("http://127.0.0.1:8000/mistyped.ogg"));
    // The new address was added as entry 2, after the stream and a.mp3, and was removed again when
    // playing failed.
    EXPECT_EQ(u.played.back(), std::make_pair(0, 2)) << "it was tried as an entry";
    EXPECT_EQ(u.paths(), (QStringList{"http://127.0.0.1:8000/live/", "/music/a.mp3"}));
    // An entry that was already there and fails to play is kept.
    EXPECT_FALSE(u.urls.playAddress("http://127.0.0.1:8000/live/"));
    EXPECT_EQ(u.paths(), (QStringList{"http://127.0.0.1:8000/live/", "/music/a.mp3"}));
    EXPECT_TRUE(u.kept.said.isEmpty()) << "why it failed is the error window's to tell";

    // It goes into the displayed playlist.
    u.plays = true;
    u.set.createPlaylist();
    EXPECT_TRUE(u.urls.playAddress("https://h/x.flac"));
    EXPECT_EQ(u.paths(), QStringList{"https://h/x.flac"});
    // This one's title is its last path part, "x.flac", while the first address, ending in a
    // slash, kept the whole address as its title.
    EXPECT_EQ(u.set.field(1, 0, Field::Title), "x.flac");
    EXPECT_EQ(u.played.back(), std::make_pair(1, 0));
}

TEST(UrlCommands, OpenUrlStartsTheRadioProgramBesideThePlayerOrSaysWhyNot)
{
    struct Case {
        const char *what;
        QByteArray script; // empty: no program
        QFile::Permissions permissions;
        QString said; // empty: it started
    };
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Writes its arguments to ran.tmp and then renames it to "ran", so the waiting test never sees
    // a half-written file.
    const QByteArray recorder = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran.tmp\"\n"
                                "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran\"\n";
    const std::vector<Case> cases = {
        {"missing", {}, {}, "The radio program \"tavradio\" is not installed beside the player.|Open URL"},
        {"not executable", recorder, QFile::ReadOwner | QFile::WriteOwner,
         "The radio program \"tavradio\" could not be started.|Open URL"},
        {"present", recorder, runnable, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = test::freshDir("radio");
        // The "missing" case writes no script at all.
        if (!c.script.isEmpty()) {
            test::writeAll(folder + "/tavradio", c.script);
            // Without ExeOwner the script exists but cannot be started, which gives the second
            // message.
            QFile::setPermissions(folder + "/tavradio", c.permissions);
        }
        Urls u(folder);
        EXPECT_TRUE(u.commands.isEnabled(Command::OpenUrl));
        // The command stays enabled and is performed even when the program cannot start; the
        // failure comes through the prompts with the caption "Open URL".
        EXPECT_TRUE(u.commands.perform(Command::OpenUrl));
        if (c.said.isEmpty()) {
            EXPECT_TRUE(u.kept.said.isEmpty()) << texts(u.kept.said.join('\n'));
            ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(folder + "/ran"); }));
            // echo "$@" printed the one argument the program got, followed by a newline.
            EXPECT_EQ(test::readAll(folder + "/ran"), "-start\n");
        } else {
            EXPECT_EQ(u.kept.said, QStringList{c.said});
        }
    }
}
