/*
 * Checks the audio CD support against generated disc images: a cue sheet over a BINARY file is
 * read into a table of contents, the table is turned into playlist entries whose paths are cdda
 * addresses, and those addresses parse back into a track and a device. Each image comes from
 * test::makeCdImage, with an optional disc title and performer. The last test adds a cue sheet
 * through FileAdder like any other file and expects one playlist entry per track.
 */
#include "metadata/AudioCd.h"
#include "metadata/FileAdder.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"
#include "support/CdImage.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// 188, 240 and 98 sectors: 2.5, 3.2 and 1.3 seconds.
const std::vector<test::CdImageTrack> kTracks{
    {440, 188, {}, {}},
    {1000, 240, QStringLiteral("Second Song"), QStringLiteral("Guest")},
    {2000, 98, {}, {}},
};

} // namespace

TEST(AudioCd, ImageTableOfContents)
{
    const test::CdImage image =
        test::makeCdImage(test::freshDir("toc"), kTracks, QStringLiteral("Disc Title"), QStringLiteral("Band"));
    const std::optional<DiscToc> toc = readDiscToc(image.cue);
    ASSERT_TRUE(toc);
    // The device is the cue sheet's absolute path, not the path as it was given.
    EXPECT_EQ(toc->device, QFileInfo(image.cue).absoluteFilePath());
    EXPECT_EQ(toc->title, "Disc Title");
    EXPECT_EQ(toc->performer, "Band");
    struct Row {
        int number, start, sectors;
        qint64 seconds;
        const char *title, *performer;
    };
    // Start sectors are running sums of the lengths: 0, 188, and 188 + 240 = 428. Seconds drop the
    // fraction at 75 sectors a second, so 188 sectors (2.5 s) is expected as 2 and 240 sectors
    // (3.2 s) as 3.
    const Row expected[] = {{1, 0, 188, 2, "", ""}, {2, 188, 240, 3, "Second Song", "Guest"}, {3, 428, 98, 1, "", ""}};
    ASSERT_EQ(toc->tracks.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const DiscTrack &t = toc->tracks[i];
        EXPECT_EQ(t.number, expected[i].number);
        EXPECT_EQ(t.startSector, expected[i].start);
        // Ties the parsed starts to the starts the image builder recorded, not only to the
        // hand-worked table.
        EXPECT_EQ(t.startSector, image.starts[i]);
        EXPECT_EQ(t.sectors, expected[i].sectors);
        EXPECT_EQ(t.seconds(), expected[i].seconds);
        EXPECT_EQ(t.title, expected[i].title);
        EXPECT_EQ(t.performer, expected[i].performer);
    }
}

TEST(AudioCd, EntriesNameTracksAndKeepTheirAddress)
{
    const test::CdImage image = test::makeCdImage(test::freshDir("entries"), kTracks, QStringLiteral("Disc Title"),
                                                  QStringLiteral("Band"));
    const std::optional<DiscToc> toc = readDiscToc(image.cue);
    ASSERT_TRUE(toc);
    const std::vector<TrackInfo> entries = discEntries(*toc);
    ASSERT_EQ(entries.size(), 3u);
    const QString cue = QFileInfo(image.cue).absoluteFilePath();
    // Tracks without CD-Text are titled by their two-digit number and credited to the disc's
    // performer; the second track's own CD-Text wins for both title and artist.
    EXPECT_EQ(entries[0].title, "Track 01");
    EXPECT_EQ(entries[0].artist, "Band");
    EXPECT_EQ(entries[1].title, "Second Song");
    EXPECT_EQ(entries[1].artist, "Guest");
    for (const TrackInfo &e : entries)
        EXPECT_EQ(e.album, "Disc Title");
    EXPECT_EQ(entries[1].track, "02");
    EXPECT_EQ(entries[1].durationSeconds, 3);
    EXPECT_EQ(entries[1].fileName, "Track02.cda");
    // The address puts the track number before the '#' and the absolute cue path after it.
    EXPECT_EQ(entries[1].path, "cdda://2#" + cue);
    // The third entry's path parses back to track 3 on the same device.
    const std::optional<CdAddress> back = parseCdAddress(entries[2].path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->track, 3);
    EXPECT_EQ(back->device, cue);

    // A disc without CD-Text: the track's number is its title, and no one is credited.
    const test::CdImage plain =
        test::makeCdImage(test::freshDir("plain"), {{440, 75, {}, {}}, {880, 75, {}, {}}});
    const std::optional<DiscToc> plainToc = readDiscToc(plain.cue);
    ASSERT_TRUE(plainToc);
    const std::vector<TrackInfo> plainEntries = discEntries(*plainToc);
    ASSERT_EQ(plainEntries.size(), 2u);
    EXPECT_EQ(plainEntries[1].title, "Track 02");
    // With no disc performer or title either, artist and album fall back to "-".
    EXPECT_EQ(plainEntries[1].artist, "-");
    EXPECT_EQ(plainEntries[1].album, "-");
}

TEST(AudioCd, AddressForms)
{
    struct Case {
        const char *text;
        int track; // 0: not an address
        const char *device;
    };
    // The cases expect a case-insensitive scheme and a device split off at the first '#', so later
    // '#' characters stay in it. They also expect track numbers from 1 to 99 only, and a number
    // that must sit before the '#'.
    const Case cases[] = {
        {"cdda://2#/dev/sr0", 2, "/dev/sr0"},
        {"cdda://12#/music/a#b.cue", 12, "/music/a#b.cue"},
        {"CDDA://1#/dev/cdrom", 1, "/dev/cdrom"},
        {"cdda://0#/dev/sr0", 0, ""},
        {"cdda://100#/dev/sr0", 0, ""},
        {"cdda://2", 0, ""},
        {"cdda://#/dev/sr0", 0, ""},
        {"cdda:///dev/sr0#2", 0, ""},
        {"/music/disc.cue", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<CdAddress> a = parseCdAddress(QString::fromUtf8(c.text));
        // A track of 0 in the table marks text that must not parse at all.
        ASSERT_EQ(a.has_value(), c.track != 0);
        if (!a)
            continue;
        EXPECT_EQ(a->track, c.track);
        EXPECT_EQ(a->device, c.device);
        // Formatting an address and parsing it again keeps the device, including one with a '#' in
        // it.
        EXPECT_EQ(parseCdAddress(cdAddressText(*a))->device, a->device);
    }
}

// Only a sheet over a BINARY file with audio tracks is a disc; a sheet that
// cuts an audio file, or an image that cannot be read, gives no table.
TEST(AudioCd, WhatCountsAsAnImage)
{
    const QString dir = test::freshDir("kinds");
    const test::CdImage image = test::makeCdImage(dir, kTracks);
    EXPECT_TRUE(isCdImageSheet(image.cue));

    // A sheet whose FILE line is WAVE cuts an audio file and so is not a disc image.
    test::writeAll(dir + "/album.cue", "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    EXPECT_FALSE(isCdImageSheet(dir + "/album.cue"));
    // A BINARY file whose only track is MODE1 data has no audio track.
    test::writeAll(dir + "/data.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    EXPECT_FALSE(isCdImageSheet(dir + "/data.cue"));
    EXPECT_FALSE(isCdImageSheet(dir + "/none.cue"));

    EXPECT_FALSE(readDiscToc(dir + "/none.cue"));
    // Removing the binary file makes the table unreadable even though the sheet is still there.
    ASSERT_TRUE(QFile::remove(image.bin));
    EXPECT_FALSE(readDiscToc(image.cue));
}

TEST(AudioCd, AddingAnImageGivesTheDiscsTracks)
{
    Options options(test::freshDir("opts") + "/options.ini", {});
    PlaylistSet set;
    FileAdder adder(set, options);
    set.createPlaylist();
    const test::CdImage image = test::makeCdImage(test::freshDir("add"), kTracks);
    // addFile returns the number of entries it added, one per track, into the playlist that
    // createPlaylist made at index 0.
    EXPECT_EQ(adder.addFile(image.cue), 3);
    ASSERT_EQ(set.entryCount(0), 3);
    const QString cue = QFileInfo(image.cue).absoluteFilePath();
    const QStringList titles{"Track 01", "Second Song", "Track 03"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(set.field(0, i, Field::Path), QStringLiteral("cdda://%1#%2").arg(i + 1).arg(cue));
        EXPECT_EQ(set.field(0, i, Field::Title), titles[i]);
    }
    // The second track's 240 sectors, 3.2 s, show as 00:03.
    EXPECT_EQ(set.field(0, 1, Field::Duration), "00:03");
}
