/*
 * Checks the text helpers for playlist entries. These cover duration and bitrate texts, list
 * captions, how playlist names are filtered, and toggling the leading '#' block marker and the
 * trailing '@' exclude marker.
 */
#include "playlists/PlaylistEntry.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(PlaylistEntry, DurationText)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "-"}, {-1, "-"}, {5, "00:05"}, {59, "00:59"}, {60, "01:00"},
                 {600, "10:00"}, {3725, "62:05"}, {6000, "100:00"}};
    for (const auto &c : cases) {
        // Each text must also parse back through durationSeconds. Negative and zero seconds both
        // show "-", which parses to 0, and minutes never roll over into hours: 3725 s is 62 min 5
        // s, so "62:05".
        EXPECT_EQ(durationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
        EXPECT_EQ(durationSeconds(QString::fromLatin1(c.text)), std::max<qint64>(0, c.seconds)) << c.text;
    }
    // Only a minutes:seconds text of digits parses; three parts or letters give 0.
    EXPECT_EQ(durationSeconds("1:02:03"), 0); // not a duration text
    EXPECT_EQ(durationSeconds("ab:cd"), 0);
}

TEST(PlaylistEntry, BitrateText)
{
    EXPECT_EQ(bitrateText(192), "192 kbps");
    EXPECT_EQ(bitrateText(0), "0 kbps");
}

TEST(PlaylistEntry, ListCaption)
{
    const struct {
        const char *title, *artist, *album;
        bool albums;
        const char *caption;
    } cases[] = {
        {"Song", "Band", "LP", false, "Band - Song"},
        {"Song", "-", "LP", false, "file.mp3"},
        {"Song", "", "LP", false, "file.mp3"},
        {"", "Band", "LP", false, "file.mp3"},
        {"Song", "Band", "LP", true, "LP - Band - Song"},
        {"Song", "Band", "-", true, "file.mp3"},
        {"Song", "Band", "", true, "file.mp3"},
    };
    // The caption is "artist - title", or "album - artist - title" with albums shown. It falls
    // back to the file name when any part it uses is "-" or empty.
    for (const auto &c : cases)
        EXPECT_EQ(listCaption(c.title, c.artist, c.album, "file.mp3", c.albums), QString::fromUtf8(c.caption))
            << c.title << "/" << c.artist << "/" << c.album << "/" << c.albums;
}

TEST(PlaylistEntry, NamesAndMarkers)
{
    EXPECT_EQ(filterPlaylistName(R"(a\b/c:d*e?f"g<h>i|j k)"), "abcdefghij k");
    EXPECT_EQ(filterPlaylistName("Ünïcode #1@"), "Ünïcode #1@");

    EXPECT_TRUE(isBlockedName("#Live"));
    EXPECT_FALSE(isBlockedName("Live#"));
    EXPECT_TRUE(isExcludedName("Live@"));
    EXPECT_FALSE(isBlockedName(""));
    EXPECT_FALSE(isExcludedName(""));
    EXPECT_EQ(toggledBlockMarker("Live"), "#Live");
    EXPECT_EQ(toggledBlockMarker("#Live"), "Live");
    EXPECT_EQ(toggledExcludeMarker("Live"), "Live@");
    // Toggling the exclude marker on "#Live@" removes only the trailing '@' and leaves the '#'
    // block marker in place.
    EXPECT_EQ(toggledExcludeMarker("#Live@"), "#Live");
}
