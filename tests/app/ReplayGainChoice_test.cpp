// The player's services choose each item's ReplayGain from the options and the
// play mode; the video engine's own volume shows what the item got.
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "platform/AppPaths.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"
#include "video/Playercore.h"

#include <gst/gst.h>

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavlo;

namespace {
// A FLAC with track gain -6 dB and album gain -2 dB, and one with no values.
struct TaggedTones {
    QString tagged;
    QString plain;
    TaggedTones()
    {
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        const QString dir = test::freshDir("replaygain-choice");
        tagged = dir + "/tagged.flac";
        plain = dir + "/plain.flac";
        EXPECT_TRUE(test::makeTone(tagged, 2.0, 440));
        EXPECT_TRUE(test::makeTone(plain, 2.0, 440));
        EXPECT_TRUE(test::runTool("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=-6 dB",
                                               "--set-tag=REPLAYGAIN_ALBUM_GAIN=-2 dB", tagged}));
    }
};

// The amplitude the playing item's sound is multiplied by, volume aside.
double playingGain(Services &s)
{
    if (!s.player().video())
        return -1.0;
    gdouble volume = -1;
    g_object_get(s.player().video()->pipeline(), "volume", &volume, nullptr);
    const double applied = s.player().appliedVolume();
    return applied > 0 ? volume / applied : -1.0;
}

double db(double v)
{
    return std::pow(10.0, v / 20.0);
}
} // namespace

TEST(ReplayGainChoice, OptionsAndPlayModeChooseTheGain)
{
    const TaggedTones files;
    const QString &tagged = files.tagged;
    const QString &plain = files.plain;
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    auto playedGain = [&](const QString &path) {
        if (!s.player().playFile(path))
            return -1.0;
        const double gain = playingGain(s);
        s.player().stop();
        return gain;
    };

    const struct {
        const char *what;
        int mode;
        Command shuffle; // Command::Play: played in order
        int defaultDb;
        QString path;
        double gain;
    } cases[] = {
        {"off", 0, Command::Play, 0, tagged, 1.0},
        {"track", 1, Command::Play, 0, tagged, db(-6)},
        {"album, even shuffled", 2, Command::ShuffleTracks, 0, tagged, db(-2)},
        {"by play mode, in order", 3, Command::Play, 0, tagged, db(-2)},
        {"by play mode, tracks shuffled", 3, Command::ShuffleTracks, 0, tagged, db(-6)},
        {"by play mode, albums shuffled", 3, Command::ShuffleAlbums, 0, tagged, db(-6)},
        {"no values: the default", 3, Command::Play, -6, plain, db(-6)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        s.options().setInteger(opt::ReplayGain_Mode, c.mode);
        s.options().setInteger(opt::ReplayGain_Default, c.defaultDb);
        if (c.shuffle != Command::Play)
            s.commands().perform(c.shuffle);
        EXPECT_NEAR(playedGain(c.path), c.gain, 1e-3);
        if (c.shuffle != Command::Play) {
            s.commands().perform(c.shuffle); // unchecked again: in order
            ASSERT_FALSE(s.commands().isChecked(c.shuffle));
        }
    }
}

// A change of the settings, or of the play mode that picks track or album
// gain, reaches the item that plays at once, without starting it again.
TEST(ReplayGainChoice, AChangeReachesThePlayingItemAtOnce)
{
    const TaggedTones files;
    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    s.options().setInteger(opt::ReplayGain_Mode, 0);
    QSignalSpy started(&s.player(), &Player::started);
    ASSERT_TRUE(s.player().playFile(files.tagged));
    EXPECT_NEAR(playingGain(s), 1.0, 1e-3);

    s.options().setInteger(opt::ReplayGain_Mode, 1);
    EXPECT_NEAR(playingGain(s), db(-6), 1e-3) << "track";
    s.options().setInteger(opt::ReplayGain_Mode, 3);
    EXPECT_NEAR(playingGain(s), db(-2), 1e-3) << "by play mode, in order: album";
    s.commands().perform(Command::ShuffleTracks);
    EXPECT_NEAR(playingGain(s), db(-6), 1e-3) << "by play mode, shuffled: track";
    s.options().setInteger(opt::ReplayGain_Preamp, 4);
    EXPECT_NEAR(playingGain(s), db(-2), 1e-3) << "track and preamp";
    s.commands().perform(Command::ShuffleTracks);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(s.player().state(), PlaybackEngine::State::Playing);
    s.player().stop();
}
