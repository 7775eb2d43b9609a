/*
 * Covers the model behind the now-playing display. It checks token expansion in format strings,
 * reading the settings from Options, and how announce turns a track, the settings and the
 * fullscreen state into the texts and flags each view shows. It also checks building a track from
 * a playlist's playing entry, and StatusLineScroller's rotation and quarter-second timer. The
 * scroller tests inject a character-count fit predicate so rotation can be traced without fonts.
 */
#include "app/NowPlaying.h"
#include "support/FreshOptions.h"

#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Every field gets a distinct value, so each expanded token can be traced back to the field it
// came from.
NowPlayingTrack sample()
{
    NowPlayingTrack t;
    t.title = QStringLiteral("Blue Train");
    t.artist = QStringLiteral("John Coltrane");
    t.album = QStringLiteral("Blue Train LP");
    t.year = QStringLiteral("1957");
    t.duration = QStringLiteral("10:43");
    t.genre = QStringLiteral("Jazz");
    t.bitrate = QStringLiteral("320 kbps");
    t.fileName = QStringLiteral("01 Blue Train.flac");
    t.ext = QStringLiteral("flac");
    t.playlist = QStringLiteral("Evening");
    return t;
}

} // namespace

TEST(NowPlaying, FormatExpansion)
{
    NowPlayingTrack noAlbum = sample();
    noAlbum.album.clear();
    NowPlayingTrack dashAlbum = sample();
    dashAlbum.album = QStringLiteral("-");
    NowPlayingTrack tokenLike = sample();
    tokenLike.artist = QStringLiteral("100% a% T%");
    NowPlayingTrack empty;

    struct Case {
        const char *what;
        QString format;
        NowPlayingTrack track;
        QString expected;
    };
    // The first case fixes the token letters: E ext, F file name, G genre, Y year, T title, D
    // duration, A album, a artist. Expansion is one pass over the format. A letter followed by %
    // is replaced; unknown letters and stray percents stay as typed, and substituted field text is
    // never scanned again.
    const QList<Case> cases = {
        {"every token", QStringLiteral("E%|F%|G%|Y%|T%|D%|A%|a%"), sample(),
         QStringLiteral("flac|01 Blue Train.flac|Jazz|1957|Blue Train|10:43|Blue Train LP|John Coltrane")},
        {"info-bar default", QStringLiteral("a% :: T% :: A%"), sample(),
         QStringLiteral("John Coltrane :: Blue Train :: Blue Train LP")},
        {"tray default", QStringLiteral("a% - T%"), sample(), QStringLiteral("John Coltrane - Blue Train")},
        {"an empty album leaves the trailing separator", QStringLiteral("a% :: T% :: A%"), noAlbum,
         QStringLiteral("John Coltrane :: Blue Train :: ")},
        {"the dash of a field without a value is its text", QStringLiteral("a% :: T% :: A%"), dashAlbum,
         QStringLiteral("John Coltrane :: Blue Train :: -")},
        {"all fields empty", QStringLiteral("a% - T% (Y%)"), empty, QStringLiteral(" -  ()")},
        {"no tokens", QStringLiteral("Now playing: something"), sample(), QStringLiteral("Now playing: something")},
        {"empty format", QString(), sample(), QString()},
        {"case matters", QStringLiteral("t% e% f% A% a%"), sample(),
         QStringLiteral("t% e% f% Blue Train LP John Coltrane")},
        {"adjacent tokens", QStringLiteral("a%T%"), sample(), QStringLiteral("John ColtraneBlue Train")},
        {"percent before a token", QStringLiteral("%T%"), sample(), QStringLiteral("%Blue Train")},
        {"percent after a token", QStringLiteral("T%%"), sample(), QStringLiteral("Blue Train%")},
        {"lone letter at the end", QStringLiteral("T% a"), sample(), QStringLiteral("Blue Train a")},
        {"field text is not expanded again", QStringLiteral("[a%]"), tokenLike, QStringLiteral("[100% a% T%]")},
        {"text around tokens is kept, non-ASCII too", QStringLiteral("» T% « — a%"), sample(),
         QStringLiteral("» Blue Train « — John Coltrane")},
    };
    // SCOPED_TRACE tags any failure with the case description, so a failing row can be found in
    // the table.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expandFormat(c.format, c.track), c.expected);
    }
}

TEST(NowPlaying, SettingsAndDefaultsComeFromTheOptions)
{
    auto options = test::freshOptions(QStringLiteral("np-defaults"));
    // Fresh options give the default formats and leave all five flags off.
    const NowPlayingSettings defaults = NowPlayingSettings::read(*options);
    EXPECT_EQ(defaults.infoBarFormat, QStringLiteral("a% :: T% :: A%"));
    EXPECT_EQ(defaults.trayFormat, QStringLiteral("a% - T%"));
    EXPECT_FALSE(defaults.statusLine || defaults.infoBar || defaults.notInFullscreen || defaults.fullscreenTopBar
                 || defaults.balloon);

    // Every key is set away from its default, so each field must be read from Options rather than
    // left at the struct's own default.
    options->setText(opt::InfoBar_Format, QStringLiteral("T% (Y%)"));
    options->setText(opt::Tray_Format, QStringLiteral("a%"));
    options->setFlag(opt::InfoBar_DisplayPT, true);
    options->setFlag(opt::InfoBar_Show, true);
    options->setFlag(opt::InfoBar_DSFM, true);
    options->setFlag(opt::Interface_fsBar, true);
    options->setFlag(opt::Tray_ShowBalloon, true);
    const NowPlayingSettings s = NowPlayingSettings::read(*options);
    EXPECT_EQ(s.infoBarFormat, QStringLiteral("T% (Y%)"));
    EXPECT_EQ(s.trayFormat, QStringLiteral("a%"));
    EXPECT_TRUE(s.statusLine && s.infoBar && s.notInFullscreen && s.fullscreenTopBar && s.balloon);

    // The default formats through the whole announcement.
    NowPlayingSettings on;
    on.statusLine = true;
    on.balloon = true;
    const Announcement a = announce(sample(), on, false);
    EXPECT_EQ(a.nowPlaying, QStringLiteral("John Coltrane :: Blue Train :: Blue Train LP"));
    EXPECT_EQ(a.trayHint, QStringLiteral("John Coltrane - Blue Train"));
}

TEST(NowPlaying, AnnounceHonoursEachOption)
{
    const QString bar = QStringLiteral("John Coltrane :: Blue Train :: Blue Train LP");
    struct Case {
        const char *what;
        bool statusLine, infoBar, notInFullscreen, topBar, balloon, fullscreen;
        // Expected
        bool barText, nowPlaying, showBar;
    };
    // Expected rules from this table: the info-bar text is built when the status line, info bar or
    // top bar is on. The now-playing text is built only for the status line. The bar is shown only
    // when infoBar is on and not both notInFullscreen and fullscreen hold; for example, the sixth
    // row hides it while the seventh shows it.
    const QList<Case> cases = {
        {"nothing on", false, false, false, false, false, false, false, false, false},
        {"status line only", true, false, false, false, false, false, true, true, false},
        {"info bar only", false, true, false, false, false, false, true, false, true},
        {"fullscreen top bar only: text for it, nothing shown", false, false, false, true, false, false, true, false,
         false},
        {"info bar while fullscreen shows", false, true, false, false, false, true, true, false, true},
        {"info bar kept out of fullscreen", false, true, true, false, false, true, true, false, false},
        {"kept out of fullscreen, but not in it", false, true, true, false, false, false, true, false, true},
        {"everything on", true, true, false, true, true, false, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NowPlayingSettings s;
        s.statusLine = c.statusLine;
        s.infoBar = c.infoBar;
        s.notInFullscreen = c.notInFullscreen;
        s.fullscreenTopBar = c.topBar;
        s.balloon = c.balloon;
        const Announcement a = announce(sample(), s, c.fullscreen);
        EXPECT_EQ(a.infoBarText, c.barText ? bar : QString());
        EXPECT_EQ(a.nowPlaying, c.nowPlaying ? bar : QString());
        EXPECT_EQ(a.showInfoBar, c.showBar);
        // The compact caption is artist - title whatever the flags.
        EXPECT_EQ(a.compactCaption, QStringLiteral("John Coltrane - Blue Train"));
        EXPECT_EQ(a.showBalloon, c.balloon);
        if (!c.balloon) {
            // Without the balloon the hint is the now-playing text, empty or not.
            EXPECT_EQ(a.trayHint, a.nowPlaying);
            EXPECT_TRUE(a.balloonTitle.isEmpty() && a.balloonText.isEmpty());
        }
    }
}

TEST(NowPlaying, BalloonCarriesTheTrayFormatAndTheTrackFigures)
{
    NowPlayingSettings s;
    s.balloon = true;
    s.trayFormat = QStringLiteral("T% by a%");
    // With the balloon on, the hint uses the tray format and doubles as the balloon title. The
    // balloon body joins duration, bitrate, ext and playlist with " / ".
    const Announcement a = announce(sample(), s, false);
    EXPECT_TRUE(a.showBalloon);
    EXPECT_EQ(a.trayHint, QStringLiteral("Blue Train by John Coltrane"));
    EXPECT_EQ(a.balloonTitle, a.trayHint);
    EXPECT_EQ(a.balloonText, QStringLiteral("10:43 / 320 kbps / flac / Evening"));
    // The status line is not touched by the tray's format.
    EXPECT_TRUE(a.nowPlaying.isEmpty());

    NowPlayingTrack bare;
    // An empty track still keeps every separator: " - " for the caption and three " / " joins for
    // the balloon.
    const Announcement e = announce(bare, s, false);
    EXPECT_EQ(e.compactCaption, QStringLiteral(" - "));
    EXPECT_EQ(e.balloonText, QStringLiteral(" /  /  / "));
}

TEST(NowPlaying, TrackFromThePlayingEntry)
{
    // Two playlists make the lookup find the playing entry in the second one, not just the first
    // playlist.
    PlaylistSet set;
    set.createPlaylist(QStringLiteral("Morning"));
    const int evening = set.createPlaylist(QStringLiteral("Evening"));
    EXPECT_FALSE(NowPlayingTrack::playing(set).has_value()) << "nothing plays";

    // A file-only first entry sits before the filled-in one, so index 1 must pick the second
    // entry.
    TrackInfo first = TrackInfo::forFile(QStringLiteral("/music/a.mp3"));
    TrackInfo second;
    second.title = QStringLiteral("Blue Train");
    second.artist = QStringLiteral("John Coltrane");
    second.year = QStringLiteral("1957");
    // Raw numbers are formatted on conversion: 643 seconds becomes 10:43 (10 × 60 + 43), and 320
    // becomes "320 kbps".
    second.durationSeconds = 643;
    second.genre = QStringLiteral("Jazz");
    second.bitrateKbps = 320;
    second.fileName = QStringLiteral("01 Blue Train.flac");
    second.path = QStringLiteral("/music/01 Blue Train.flac");
    second.ext = QStringLiteral("flac");
    set.addEntries(evening, {first, second});

    set.setPlaying(evening, 1);
    const std::optional<NowPlayingTrack> t = NowPlayingTrack::playing(set);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->title, QStringLiteral("Blue Train"));
    EXPECT_EQ(t->artist, QStringLiteral("John Coltrane"));
    // The album was never set on the entry, yet it comes back as "-".
    EXPECT_EQ(t->album, QStringLiteral("-"));
    EXPECT_EQ(t->year, QStringLiteral("1957"));
    EXPECT_EQ(t->duration, QStringLiteral("10:43"));
    EXPECT_EQ(t->genre, QStringLiteral("Jazz"));
    EXPECT_EQ(t->bitrate, QStringLiteral("320 kbps"));
    EXPECT_EQ(t->fileName, QStringLiteral("01 Blue Train.flac"));
    EXPECT_EQ(t->ext, QStringLiteral("flac"));
    EXPECT_EQ(t->playlist, QStringLiteral("Evening"));

    // Only two entries exist, so index 2 is past the end and no track is returned.
    set.setPlayingIndex(evening, 2);
    EXPECT_FALSE(NowPlayingTrack::playing(set).has_value()) << "index past the end";

    // A short field list (a damaged entry) leaves the missing fields empty.
    const NowPlayingTrack shortOne = NowPlayingTrack::fromFields({QStringLiteral("T"), QStringLiteral("1"),
                                                                  QStringLiteral("A")});
    EXPECT_EQ(shortOne.title, QStringLiteral("T"));
    EXPECT_EQ(shortOne.artist, QStringLiteral("A"));
    EXPECT_TRUE(shortOne.ext.isEmpty());
}

TEST(NowPlaying, StatusLineRotatesOnlyWhileTooWide)
{
    StatusLineScroller line;
    int room = 100;
    // The fit test counts characters, so room is the widest text in characters that the line can
    // show.
    line.setFits([&room](const QString &t) { return t.size() <= room; });
    // setNowPlaying pads the text with a space on each side and shows it at once, without waiting
    // for a step.
    line.setNowPlaying(QStringLiteral("abcd"));
    EXPECT_EQ(line.shown(), QStringLiteral(" abcd "));

    line.step();
    EXPECT_EQ(line.shown(), QStringLiteral(" abcd ")) << "fits: refreshed as it is";

    // The padded text is six characters against a room of 3, so each step moves the first
    // character to the end.
    room = 3;
    line.step();
    EXPECT_EQ(line.shown(), QStringLiteral("abcd  "));
    line.step();
    EXPECT_EQ(line.shown(), QStringLiteral("bcd  a"));
    // Six characters need six steps for a full turn: two were taken above, and these four complete
    // it.
    for (int i = 0; i < 4; ++i)
        line.step();
    EXPECT_EQ(line.shown(), QStringLiteral(" abcd ")) << "a full turn comes back";

    // This step rotates once; once the room grows, the next step drops the rotation and shows the
    // padded text from its start.
    line.step();
    room = 100;
    line.step();
    EXPECT_EQ(line.shown(), QStringLiteral(" abcd ")) << "wide enough again: back to the start";

    line.setNowPlaying(QString());
    // Empty text still gets its padding, leaving two spaces.
    EXPECT_EQ(line.shown(), QStringLiteral("  "));

    // A character outside the basic plane moves as one.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // U+1D11E
    // A surrogate pair is rotated as one unit; one character or an empty string comes back
    // unchanged.
    EXPECT_EQ(StatusLineScroller::rotated(clef + QStringLiteral("ab")), QStringLiteral("ab") + clef);
    EXPECT_EQ(StatusLineScroller::rotated(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(StatusLineScroller::rotated(QString()), QString());
}

TEST(NowPlaying, StatusLineStepsEveryQuarterSecondWhileOnAndNotPaused)
{
    StatusLineScroller line;
    // Nothing ever fits, so every step changes the text and emits textChanged, letting the spy
    // count steps.
    line.setFits([](const QString &) { return false; });
    line.setNowPlaying(QStringLiteral("0123456789"));
    QSignalSpy changes(&line, &StatusLineScroller::textChanged);

    // Before setEnabled the timer does not run, so no steps happen however long we wait.
    QTest::qWait(400);
    EXPECT_EQ(changes.count(), 0) << "off: no steps";

    line.setEnabled(true);
    EXPECT_TRUE(line.isRunning());
    // At a 250 ms interval, 1150 ms holds about four steps.
    QTest::qWait(1150);
    // Four steps in about a second; allow a slow machine one step either way.
    EXPECT_GE(changes.count(), 3);
    EXPECT_LE(changes.count(), 5);

    line.pause();
    // Steps taken before the pause; no more may arrive while it holds.
    const int held = int(changes.count());
    QTest::qWait(600);
    EXPECT_EQ(changes.count(), held) << "paused by a volume button";
    line.resume();
    EXPECT_TRUE(line.isRunning());

    // Once disabled, resume leaves the timer stopped: enabled and not paused are both needed to
    // run.
    line.setEnabled(false);
    line.resume();
    EXPECT_FALSE(line.isRunning()) << "a released volume button does not start it when the option is off";
}
