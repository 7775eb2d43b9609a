#include "app/AudioCdCommands.h"
#include "app/HandOverReceiver.h"
#include "app/Services.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/CdImage.h"
#include "support/TestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

const std::vector<test::CdImageTrack> kTracks{{440, 150, {}, {}}, {1000, 150, {}, {}}, {2000, 150, {}, {}}};

// The player's services with both engines on hand, sound to fake outputs.
std::unique_ptr<Services> services()
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    auto s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s->options().setFlag(opt::Audio_UseBASS, true);
    EXPECT_TRUE(s->player().setAudioEngineEnabled(true));
    s->player().setOutputOverride(0);
    s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    return s;
}

QStringList entryPaths(const PlaylistSet &set, int playlist)
{
    QStringList out;
    for (int i = 0; i < set.entryCount(playlist); ++i)
        out << set.field(playlist, i, Field::Path);
    return out;
}

QStringList discPaths(const QString &cue, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("cdda://%1#%2").arg(i).arg(cue);
    return out;
}

} // namespace

// A second start that names a drive hands its disc over: the displayed
// playlist's entries give way to the disc's tracks, and the first plays.
TEST(AudioCdCommands, AHandedOverDiscReplacesTheDisplayedPlaylistAndPlays)
{
    const QString dir = test::freshDir("handed-cd");
    const test::CdImage image = test::makeCdImage(dir, kTracks);
    auto s = services();
    PlaylistSet &set = s->playlists();
    set.createPlaylist();
    const QString wav = dir + "/tone.wav";
    ASSERT_TRUE(test::makeTone(wav, 1.0, 440));
    s->adder().addFile(wav);
    set.createPlaylist(QStringLiteral("Other"));
    s->adder().addFile(wav);
    set.selectPlaylist(0);

    s->receiver().handle({HandOverCode::AudioCd, {image.cue}, dir});
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(entryPaths(set, 0), discPaths(image.cue, 3));
    EXPECT_EQ(entryPaths(set, 1), QStringList{wav});
    EXPECT_EQ(set.at(0).playingIndex, 0);
    ASSERT_TRUE(s->player().isActive());
    EXPECT_EQ(s->player().playingFile(), "cdda://1#" + image.cue);

    // A drive without an audio disc changes nothing.
    s->receiver().handle({HandOverCode::AudioCd, {dir + "/nodisc"}, dir});
    EXPECT_EQ(entryPaths(set, 0), discPaths(image.cue, 3));
}

TEST(AudioCdCommands, PlayAndAddToPlaylist)
{
    const test::CdImage image = test::makeCdImage(test::freshDir("window-cd"), kTracks);
    auto s = services();
    PlaylistSet &set = s->playlists();
    AudioCdCommands &cd = s->audioCd();
    using Outcome = AudioCdCommands::Outcome;

    EXPECT_EQ(cd.addToPlaylist(image.cue), Outcome::NoPlaylist);
    for (int i = 0; i < 3; ++i)
        set.createPlaylist();
    set.selectPlaylist(1);
    EXPECT_EQ(cd.addToPlaylist(image.cue), Outcome::Added);
    EXPECT_EQ(entryPaths(set, 1), discPaths(image.cue, 3));
    EXPECT_FALSE(s->player().isActive());
    EXPECT_EQ(cd.addToPlaylist("/nonexistent/drive"), Outcome::NoDisc);
    EXPECT_EQ(set.entryCount(1), 3);

    // Play: a fourth playlist, numbered after the count, displayed and playing.
    EXPECT_EQ(cd.play(image.cue), Outcome::Added);
    ASSERT_EQ(set.count(), 4);
    EXPECT_EQ(set.at(3).name, "Playlist 4");
    EXPECT_EQ(set.current(), 3);
    EXPECT_EQ(entryPaths(set, 3), discPaths(image.cue, 3));
    EXPECT_EQ(set.playingPlaylist(), 3);
    EXPECT_EQ(s->player().playingFile(), "cdda://1#" + image.cue);

    // No drive chosen: the new playlist stays empty.
    EXPECT_EQ(cd.play(QString()), Outcome::NoDisc);
    ASSERT_EQ(set.count(), 5);
    EXPECT_EQ(set.at(4).name, "Playlist 5");
    EXPECT_EQ(set.entryCount(4), 0);
}

// The command line and other programs name one track by its address.
TEST(AudioCdCommands, AnAddressOnTheCommandLineAddsThatTrack)
{
    const QString dir = test::freshDir("cli-cd");
    const test::CdImage image = test::makeCdImage(dir, kTracks);
    auto s = services();
    PlaylistSet &set = s->playlists();
    set.createPlaylist();
    s->receiver().handle(handOverFor({"cdda://2#" + image.cue}, false));
    EXPECT_EQ(entryPaths(set, 0), QStringList{"cdda://2#" + image.cue});
    EXPECT_EQ(set.field(0, 0, Field::Title), "Track 02");
    EXPECT_EQ(set.field(0, 0, Field::Duration), "00:02");
    // No such track, or no such disc: nothing is added.
    s->receiver().handle(handOverFor({"cdda://7#" + image.cue}, false));
    s->receiver().handle(handOverFor({"cdda://1#" + dir + "/none.cue"}, false));
    EXPECT_EQ(set.entryCount(0), 1);
}
