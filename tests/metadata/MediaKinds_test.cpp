/*
 * Checks that extensionText lowercases the text after the last dot of the final path segment,
 * giving empty text when there is none, and that fileDialogFilter turns video and audio lists into
 * grouped dialog filters.
 */
#include "metadata/MediaKinds.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(MediaKinds, ExtensionText)
{
    const struct {
        const char *path;
        const char *ext;
    } cases[] = {{"/music/Song.MP3", "mp3"},
                 {"/music/noextension", ""},
                 {"/music/album.v2/track", ""}, // a dotted folder is not an extension
                 {"/music/a.tar.GZ", "gz"},
                 {"/music/.hidden", "hidden"},
                 {"trailingdot.", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(extensionText(QString::fromUtf8(c.path)), QString::fromLatin1(c.ext)) << c.path;
}

TEST(MediaKinds, FileDialogFilterGroupsTheLists)
{
    // The first list is video and the second is audio. Bare or dotted names become "*.ext", empty
    // entries drop out, and mkv appears once in the merged groups.
    EXPECT_EQ(fileDialogFilter("*.avi; *.mkv", "*.mp3; mkv; ; .flac"),
              "All Supported Types (*.mp3 *.mkv *.flac *.avi *.tvl *.m3u *.m3u8 *.pls *.cue);;"
              "Audio files (*.mp3 *.mkv *.flac);;Video files (*.avi *.mkv);;"
              "MP3 (*.mp3);;MKV (*.mkv);;FLAC (*.flac);;AVI (*.avi);;"
              "Playlists (*.tvl *.m3u *.m3u8 *.pls *.cue);;All files (*)");
    // Empty lists still keep the playlist and all-files groups.
    EXPECT_EQ(fileDialogFilter("", ""), "All Supported Types (*.tvl *.m3u *.m3u8 *.pls *.cue);;"
                                        "Playlists (*.tvl *.m3u *.m3u8 *.pls *.cue);;All files (*)");
}
