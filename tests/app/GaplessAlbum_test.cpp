// A gapless album through the whole program as a user runs it.
#include "app/Mpris.h"
#include "support/PacedTape.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"
#include "support/ToneCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

using namespace tavlo;

namespace {
constexpr double kToneHz = 1000.0;
constexpr int kRate = 44100;
constexpr double kSeconds = 3.0;
} // namespace

// The installed program with four FLAC files cut from one tone on its
// playlist, its audio engine on ALSA's default device, which a pipe read at a
// card's pace stands in for, and Play pressed (over its D-Bus remote): the
// card hears one unbroken sine from the first part's start to the last's end.
TEST(GaplessAlbum, PartsOfOneTonePlayAsOneThroughTheRunningPlayer)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    const QString home = test::freshDir("gapless-album");
    const QString runtime = home + "/run";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test::writeAll(home + "/.asoundrc",
                   QStringLiteral("pcm.!default { type file; slave.pcm \"null\"; file \"%1\"; format \"raw\" }\n")
                       .arg(home + "/TAPE.fifo")
                       .toUtf8());
    test::writeAll(home + "/data/TavloMediaPlayer/options.ini", "[Audio]\nUseBASS=1\n32Bit=1\n");
    QDir().mkpath(home + "/album");
    // Cuts that fall on no codec block, one of them within a second of the next.
    const QStringList parts = test::cutToneFiles(home + "/album", "flac", {"-c:a", "flac"}, kRate, kToneHz, kSeconds,
                                                 {30011, 66150, 101999});
    ASSERT_EQ(parts.size(), 4);
    test::PacedTape tape(home + "/TAPE.fifo");
    ASSERT_TRUE(tape.isOpen());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(TAVLO_BINARY, parts);
    ASSERT_TRUE(player.waitForStarted(10000));
    const auto call = [&](const char *method) {
        QProcess gdbus;
        gdbus.setProcessEnvironment(env);
        gdbus.start("gdbus", {"call", "--session", "--dest", Mpris::ServiceName, "--object-path", Mpris::ObjectPath,
                              "--method", QStringLiteral("org.mpris.MediaPlayer2.%1").arg(QLatin1String(method))});
        return gdbus.waitForFinished(20000) && gdbus.exitStatus() == QProcess::NormalExit && gdbus.exitCode() == 0;
    };
    // Once the remote is up and the four entries are in, Play starts the first.
    const auto playingUrl = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("playerctl", {"--player=tavlo", "metadata", "xesam:url"});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    ASSERT_TRUE(test::waitFor([&] { return call("Player.Play") && playingUrl().endsWith("part1.flac"); }, 30000));
    ASSERT_TRUE(test::waitFor([&] { return tape.fellSilent(0.5); }, 60000)) << "the album never ended";
    EXPECT_TRUE(call("Quit"));
    if (!player.waitForFinished(20000)) {
        player.kill();
        player.waitForFinished(5000);
    }
    tape.stop();

    const test::ToneCheck c = test::checkTone(tape.recording(), kRate, kToneHz);
    std::printf("album of 4 parts: %d windows, phase off by %.3f samples at worst, level by %.1f %%\n", c.windows,
                c.worstPhase, 100 * c.worstLevel);
    // 10 ms windows, less the first and last: all four parts, once each.
    EXPECT_GE(c.windows, int(kSeconds * 100) - 5);
    EXPECT_LE(c.windows, int(kSeconds * 100));
    EXPECT_LT(c.worstPhase, 1.0);
    EXPECT_LT(c.worstLevel, 0.05);
}
