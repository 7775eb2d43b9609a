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

#include <gtest/gtest.h>

#include <cmath>

using namespace tavlo;

TEST(ReplayGainChoice, OptionsAndPlayModeChooseTheGain)
{
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    const QString dir = test::freshDir("replaygain-choice");
    const QString tagged = dir + "/tagged.flac";
    const QString plain = dir + "/plain.flac";
    ASSERT_TRUE(test::makeTone(tagged, 2.0, 440));
    ASSERT_TRUE(test::makeTone(plain, 2.0, 440));
    ASSERT_TRUE(test::runTool("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=-6 dB",
                                           "--set-tag=REPLAYGAIN_ALBUM_GAIN=-2 dB", tagged}));

    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    s.player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    // The amplitude the playing item's sound is multiplied by, volume aside.
    auto playedGain = [&](const QString &path) {
        if (!s.player().playFile(path) || !s.player().video())
            return -1.0;
        gdouble volume = -1;
        g_object_get(s.player().video()->pipeline(), "volume", &volume, nullptr);
        const double applied = s.player().appliedVolume();
        s.player().stop();
        return applied > 0 ? volume / applied : -1.0;
    };
    auto db = [](double v) { return std::pow(10.0, v / 20.0); };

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
