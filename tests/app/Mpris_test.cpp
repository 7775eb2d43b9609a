// The media-player service on a private session bus, driven from other
// processes (gdbus, playerctl) as a desktop would, with the player's services
// running the real audio engine on generated files.
#include "app/CommandDispatcher.h"
#include "app/Mpris.h"
#include "app/Services.h"
#include "app/Transport.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "playback/DiscNavigation.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/CdImage.h"
#include "support/DvdFolder.h"
#include "support/PrivateBus.h"
#include "support/TestUtil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <csignal>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// One folder per test process, made on the first call and then reused, so every test shares the
// generated tones.
QString toneFolder()
{
    static const QString dir = test::freshDir("mpris-tones");
    return dir;
}

// Makes the named tone only if it is not there yet. Each tone lasts 5 seconds, which the metadata
// test reads back as 5,000,000 µs.
QString tone(const QString &name)
{
    const QString path = toneFolder() + '/' + name;
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, 5.0, 440));
    }
    return path;
}

// What the service sends: PropertiesChanged of the player interface and Seeked.
class BusWatcher : public QObject {
    Q_OBJECT
public:
    // Listens on its own client connection for the player object's signals from any sender, since
    // no service name is given. Q_OBJECT and the slots rely on the moc output included at the end
    // of the file.
    explicit BusWatcher(QDBusConnection bus) : m_bus(std::move(bus))
    {
        const QString path = QString::fromLatin1(Mpris::ObjectPath);
        EXPECT_TRUE(m_bus.connect(QString(), path, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                                  SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        EXPECT_TRUE(m_bus.connect(QString(), path, "org.mpris.MediaPlayer2.Player", "Seeked", this,
                                  SLOT(seeked(qlonglong))));
    }

    // Every Player-interface PropertiesChanged map, in arrival order. Tests clear it to watch only
    // what follows.
    std::vector<QVariantMap> changes;
    // Each Seeked position in microseconds, as the bus sends it.
    std::vector<qlonglong> seeks;

    // The last announced value of `name`, if any was.
    QVariant last(const QString &name) const
    {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->contains(name))
                return it->value(name);
        return {};
    }

private slots:
    // Changes on other interfaces, such as the root one, are dropped, and invalidated names are
    // ignored.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player"))
            changes.push_back(changed);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }

private:
    QDBusConnection m_bus;
};

// A running player with no window, its service on a bus of the test's own.
class MprisTest : public ::testing::Test {
protected:
    // Starts a private bus and gives each test unique connection names from a counter, since named
    // connections are process-wide.
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.start()) << m_bus.error().toStdString();
        static int serial = 0;
        const QString n = QString::number(++serial);
        m_serviceName = "mpris-service-" + n;
        m_clientName = "mpris-client-" + n;
        QDBusConnection service = QDBusConnection::connectToBus(m_bus.address(), m_serviceName);
        ASSERT_TRUE(service.isConnected());

        // Removing saved playlists makes Services start with none, so the one created here is
        // index 0 holding exactly the three tones.
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s->options().setFlag(opt::Audio_UseBASS, true);
        ASSERT_TRUE(s->player().setAudioEngineEnabled(true));
        s->player().setOutputOverride(0);
        s->playlists().createPlaylist();
        for (const char *name : {"a.wav", "b.wav", "c.wav"})
            s->adder().addFile(tone(QString::fromLatin1(name)));
        ASSERT_EQ(s->playlists().entryCount(0), 3);
        mpris = std::make_unique<Mpris>(*s, service);
        ASSERT_TRUE(mpris->isRegistered());
        // The watcher connects as a second client under its own name, so every signal it sees has
        // crossed the bus.
        watcher = std::make_unique<BusWatcher>(QDBusConnection::connectToBus(m_bus.address(), m_clientName));
    }

    void TearDown() override
    {
        // Torn down in reverse: the watcher and the service go before the Services they use, and
        // the named connections are dropped last.
        watcher.reset();
        mpris.reset();
        s.reset();
        QDBusConnection::disconnectFromBus(m_serviceName);
        QDBusConnection::disconnectFromBus(m_clientName);
    }

    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    // Runs a client program on the test's bus. The service answers from
    // this thread, so the event loop turns while the client waits.
    Run client(const QString &program, const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
        EXPECT_TRUE(test::waitFor([&] { return p.state() == QProcess::NotRunning; }, 20000))
            << program.toStdString() << ' ' << args.join(' ').toStdString();
        Run run;
        // A crash or kill gives -1 instead of an exit code.
        run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return run;
    }

    // gdbus on the player's object; `member` is INTERFACE.METHOD.
    Run call(const QString &member, const QStringList &args = {})
    {
        // "--" ends gdbus's own options, so arguments such as "-2000000" reach the method instead
        // of being read as flags.
        return client("gdbus", QStringList{"call", "--session", "--dest", Mpris::ServiceName, "--object-path",
                                           Mpris::ObjectPath, "--method", member, "--"} +
                                   args);
    }

    // --player=tavlo picks this player among any others on the bus.
    Run playerctl(const QStringList &args) { return client("playerctl", QStringList{"--player=tavlo"} + args); }

    // A property as a client reads it, through the bus.
    QVariant property(const QString &interface, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(Mpris::ServiceName, Mpris::ObjectPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << interface << name;
        // asyncCall plus waitFor keeps the event loop turning, so the service on this thread can
        // answer while the call is pending.
        const QDBusPendingCall pending = QDBusConnection(m_clientName).asyncCall(get);
        EXPECT_TRUE(test::waitFor([&] { return pending.isFinished(); }));
        const QDBusMessage reply = pending.reply();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An error reply has no arguments and gives an invalid QVariant; otherwise the D-Bus
        // variant is unwrapped.
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
    }
    QVariant playerProperty(const QString &name) { return property("org.mpris.MediaPlayer2.Player", name); }

    QString playing() const
    {
        // Gives the file name only, or empty when nothing is active.
        return s->player().isActive() ? QFileInfo(s->player().playingFile()).fileName() : QString();
    }

    std::unique_ptr<Services> s;
    std::unique_ptr<Mpris> mpris;
    std::unique_ptr<BusWatcher> watcher;

private:
    test::PrivateBus m_bus;
    QString m_serviceName;
    QString m_clientName;
};

} // namespace

TEST_F(MprisTest, PlayPauseAndNextDriveThePlayerAndAnnounceTheTrack)
{
    // playerctl reads Stopped before anything plays. PlayPause from there starts the first entry,
    // a.wav.
    EXPECT_EQ(playerctl({"status"}).out, "Stopped");
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.PlayPause").code, 0);
    ASSERT_TRUE(test::waitFor([&] { return playing() == "a.wav" && !s->player().isPaused(); }));
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("PlaybackStatus") == "Playing"; }));
    EXPECT_EQ(playerctl({"status"}).out, "Playing");
    EXPECT_EQ(playerctl({"metadata", "title"}).out, "a.wav");
    // Only what changed is announced: a new level leaves the track alone.
    watcher->changes.clear();
    // Halving the level is the only change, so the first announcement carries Volume alone.
    s->transport().setLevel(s->transport().level() / 2);
    ASSERT_TRUE(test::waitFor([&] { return !watcher->changes.empty(); }));
    EXPECT_EQ(watcher->changes.front().keys(), QStringList{"Volume"});

    // play-pause on a playing track pauses it.
    EXPECT_EQ(playerctl({"play-pause"}).code, 0);
    EXPECT_TRUE(test::waitFor([&] { return s->player().isPaused(); }));
    EXPECT_TRUE(s->commands().isChecked(Command::Pause)); // the menu shows it as its own Pause did
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("PlaybackStatus") == "Paused"; }));
    // Pause on a paused item and Play on a playing one change nothing.
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Pause").code, 0);
    EXPECT_TRUE(s->player().isPaused());
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Play").code, 0);
    EXPECT_TRUE(test::waitFor([&] { return !s->player().isPaused(); }));
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Play").code, 0);
    EXPECT_EQ(playing(), "a.wav");
    EXPECT_FALSE(s->player().isPaused());

    // The metadata is read before Next, to show that the track id moves with the track.
    const QVariantMap before = qdbus_cast<QVariantMap>(playerProperty("Metadata"));
    watcher->changes.clear();
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Next").code, 0);
    ASSERT_TRUE(test::waitFor([&] { return playing() == "b.wav"; }));
    ASSERT_TRUE(test::waitFor([&] { return watcher->last("Metadata").isValid(); }));
    const QVariantMap announced = qdbus_cast<QVariantMap>(watcher->last("Metadata"));
    EXPECT_EQ(announced.value("xesam:title").toString(), "b.wav");
    EXPECT_EQ(announced.value("xesam:url").toString(), QUrl::fromLocalFile(tone("b.wav")).toString());
    // The 5-second tone, in microseconds.
    EXPECT_EQ(announced.value("mpris:length").toLongLong(), 5'000'000);
    const QVariantMap after = qdbus_cast<QVariantMap>(playerProperty("Metadata"));
    const QString trackBefore = qdbus_cast<QDBusObjectPath>(before.value("mpris:trackid")).path();
    const QString trackAfter = qdbus_cast<QDBusObjectPath>(after.value("mpris:trackid")).path();
    EXPECT_FALSE(trackAfter.isEmpty());
    EXPECT_NE(trackAfter, trackBefore);

    // previous returns to a.wav. stop then ends playback, and the metadata falls back to the
    // NoTrack id.
    EXPECT_EQ(playerctl({"previous"}).code, 0);
    EXPECT_TRUE(test::waitFor([&] { return playing() == "a.wav"; }));
    EXPECT_EQ(playerctl({"stop"}).code, 0);
    EXPECT_TRUE(test::waitFor([&] { return !s->player().isActive(); }));
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("PlaybackStatus") == "Stopped"; }));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(qdbus_cast<QVariantMap>(playerProperty("Metadata")).value("mpris:trackid")).path(),
              Mpris::NoTrack);
    // The position moves all the time and is read, never announced.
    for (const QVariantMap &change : watcher->changes)
        EXPECT_FALSE(change.contains("Position"));
}

TEST_F(MprisTest, SetPositionSeeksTheCurrentTrackOnlyAndEverySeekIsAnnounced)
{
    // Playback starts from the player's own commands, not from the bus.
    s->commands().perform(Command::Play);
    ASSERT_TRUE(test::waitFor([&] { return playing() == "a.wav"; }));
    ASSERT_TRUE(test::waitFor([&] { return playerProperty("CanSeek").toBool(); }));
    const QString track =
        qdbus_cast<QDBusObjectPath>(qdbus_cast<QVariantMap>(playerProperty("Metadata")).value("mpris:trackid")).path();

    // Another track's id: nothing moves.
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.SetPosition", {"/org/mpris/MediaPlayer2/tavlo/track/999", "3000000"}).code, 0);
    // With the real id, the target is 3,000,000 µs, or 3 s. It is the only seek recorded, so the
    // other id moved nothing.
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.SetPosition", {track, "3000000"}).code, 0);
    ASSERT_TRUE(test::waitFor([&] { return !watcher->seeks.empty(); }));
    EXPECT_EQ(watcher->seeks, std::vector<qlonglong>{3'000'000});
    // The player counts milliseconds, so 3000 is the same 3 s.
    EXPECT_TRUE(test::waitFor([&] { return s->player().position() >= 3000; }));
    EXPECT_GE(playerProperty("Position").toLongLong(), 3'000'000);

    // A relative seek back, and the seek bar of the window: each is announced.
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Seek", {"-2000000"}).code, 0);
    // Each seek adds one Seeked, so the relative one arrives second.
    ASSERT_TRUE(test::waitFor([&] { return watcher->seeks.size() == 2; }));
    // From somewhere past 3 s of the 5 s tone.
    EXPECT_GE(watcher->seeks[1], 1'000'000);
    EXPECT_LT(watcher->seeks[1], 3'000'000);
    // Half of the 5-second tone is 2.5 s, announced as 2,500,000 µs.
    EXPECT_TRUE(s->transport().seekToFraction(0.5));
    ASSERT_TRUE(test::waitFor([&] { return watcher->seeks.size() == 3; }));
    EXPECT_EQ(watcher->seeks[2], 2'500'000);

    // A seek past the end is Next.
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Seek", {"60000000"}).code, 0);
    // 60 s is past the 5 s end, so the player moves on to the next entry, b.wav.
    EXPECT_TRUE(test::waitFor([&] { return playing() == "b.wav"; }));
}

TEST_F(MprisTest, VolumeLoopStatusAndShuffleFollowThePlayerBothWays)
{
    Transport &t = s->transport();
    // "<0.25>" is GVariant text for a variant holding a double, which Properties.Set expects as
    // its value. A quarter of the range is maximum / 4.
    EXPECT_EQ(call("org.freedesktop.DBus.Properties.Set", {"org.mpris.MediaPlayer2.Player", "Volume", "<0.25>"}).code, 0);
    EXPECT_EQ(t.level(), t.maximum() / 4);
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("Volume") == 0.25; }));
    // A level set in the player shows on the bus both when read and as an announcement; half the
    // maximum is 0.5.
    t.setLevel(t.maximum() / 2); // as the volume slider
    EXPECT_DOUBLE_EQ(playerProperty("Volume").toDouble(), 0.5);
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("Volume") == 0.5; }));
    // playerctl volume 2 asks for twice the top, and the level is clamped to maximum.
    EXPECT_EQ(playerctl({"volume", "2"}).code, 0); // above the top: the top
    EXPECT_EQ(t.level(), t.maximum());

    // Each step runs one playerctl command and names the single mode checked after it, or Count_
    // when none is. It also gives the LoopStatus and Shuffle a client then reads.
    const struct {
        QStringList args; // playerctl's
        Command checked;  // the menu item checked after it, Count_ for none
        const char *loop;
        bool shuffle;
    } steps[] = {
        {{"loop", "Track"}, Command::RepeatTrack, "Track", false},
        {{"loop", "Playlist"}, Command::RepeatAll, "Playlist", false},
        {{"shuffle", "On"}, Command::ShuffleTracks, "None", true},
        {{"loop", "None"}, Command::ShuffleTracks, "None", true},
        {{"shuffle", "Off"}, Command::Count_, "None", false},
        {{"loop", "Track"}, Command::RepeatTrack, "Track", false},
        {{"loop", "None"}, Command::Count_, "None", false},
    };
    const Command modes[] = {Command::RepeatTrack, Command::RepeatAll, Command::ShuffleTracks,
                             Command::ShufflePlaylists, Command::ShuffleAlbums, Command::ShuffleFolders};
    // Traced: shuffle On checks ShuffleTracks and reports loop None, and loop None then keeps
    // shuffle on. shuffle Off clears every mode. loop Track turns RepeatTrack on, and loop None
    // turns it off again.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.args.join(' ').toStdString());
        EXPECT_EQ(playerctl(step.args).code, 0);
        for (Command c : modes)
            EXPECT_EQ(s->commands().isChecked(c), c == step.checked) << commandInfo(c).caption;
        EXPECT_EQ(playerProperty("LoopStatus").toString(), step.loop);
        EXPECT_EQ(playerProperty("Shuffle").toBool(), step.shuffle);
    }

    // The menu's own choices show on the bus and are announced.
    watcher->changes.clear();
    // ShuffleFolders is one of the shuffle modes, so the bus reports Shuffle On.
    s->commands().perform(Command::ShuffleFolders);
    EXPECT_EQ(playerctl({"shuffle"}).out, "On");
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("Shuffle") == true; }));
    // RepeatAll replaces the shuffle mode: LoopStatus becomes Playlist and Shuffle false is
    // announced.
    s->commands().perform(Command::RepeatAll);
    EXPECT_EQ(playerctl({"loop"}).out, "Playlist");
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("LoopStatus") == "Playlist"; }));
    EXPECT_EQ(watcher->last("Shuffle"), false);
    // Shuffle off turns off whichever shuffle is on.
    s->commands().perform(Command::ShufflePlaylists);
    EXPECT_EQ(playerctl({"shuffle", "Off"}).code, 0);
    EXPECT_FALSE(s->commands().isChecked(Command::ShufflePlaylists));
}

TEST_F(MprisTest, OpenUriAddsAndPlaysAFileAndRefusesWhatItCannot)
{
    const QString d = tone("d.wav");
    // A local file URI is appended to the first playlist as its fourth entry, index 3, and played.
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.OpenUri", {QUrl::fromLocalFile(d).toString()}).code, 0);
    ASSERT_TRUE(test::waitFor([&] { return playing() == "d.wav"; }));
    ASSERT_EQ(s->playlists().entryCount(0), 4);
    EXPECT_EQ(s->playlists().field(0, 3, Field::Path), d);
    EXPECT_EQ(s->playlists().at(0).playingIndex, 3);
    EXPECT_EQ(playerctl({"metadata", "title"}).out, "d.wav");

    // A file that does not exist fails the call, and gdbus prints an error naming it.
    const Run missing =
        call("org.mpris.MediaPlayer2.Player.OpenUri", {QUrl::fromLocalFile(toneFolder() + "/none.wav").toString()});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains("none.wav")) << missing.err.toStdString();
    // An unknown scheme is refused too. Neither refusal adds an entry or stops d.wav.
    EXPECT_NE(call("org.mpris.MediaPlayer2.Player.OpenUri", {"nosuchscheme://x/y.wav"}).code, 0);
    EXPECT_EQ(s->playlists().entryCount(0), 4);
    EXPECT_EQ(playing(), "d.wav");
}

namespace {
// Serves one file over HTTP on the loopback address, whatever is asked.
struct FileServer {
    QTcpServer server;
    QByteArray body;

    // Reads the whole file once and serves it to every connection.
    explicit FileServer(const QString &path) : body(test::readAll(path))
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Each socket deletes itself once the client disconnects.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Waits for the blank line that ends the request headers before answering.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // An HTTP/1.0 reply with Content-Length, then the whole body in one write.
                    // disconnectFromHost closes the socket once the data is flushed.
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/x-matroska\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString address(const QString &name) const
    {
        // The name only makes the address end in a file name; the server ignores the path.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(name);
    }
};
} // namespace

TEST_F(MprisTest, OpenUriPlaysAnAddressAsANewEntry)
{
    const QString file = test::freshDir("mpris-http") + "/e.mkv";
    // gst-launch writes a short Vorbis-in-Matroska file for the server to send.
    ASSERT_TRUE(test::gstLaunch("audiotestsrc num-buffers=200 ! audioconvert ! vorbisenc ! matroskamux ! filesink location=" + file));
    // fakesink discards the output, but with sync=true it still runs at playback speed.
    s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    FileServer server(file);
    const QString address = server.address("e.mkv");
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.OpenUri", {address}).code, 0);
    // The player reports the address itself as its playing file.
    ASSERT_TRUE(test::waitFor([&] { return s->player().playingFile() == address; }));
    ASSERT_EQ(s->playlists().entryCount(0), 4);
    EXPECT_EQ(s->playlists().field(0, 3, Field::Path), address);
    EXPECT_EQ(s->playlists().at(0).playingIndex, 3);
    EXPECT_EQ(playerctl({"metadata", "xesam:url"}).out, address);
    // The title is the last part of the address, e.mkv.
    EXPECT_EQ(playerctl({"metadata", "title"}).out, "e.mkv");
}

// A track of a CD image, named the way a drive's is, plays through the CD
// source although the audio engine is on.
TEST_F(MprisTest, OpenUriPlaysATrackOfACdImage)
{
    const std::vector<test::CdImageTrack> tracks{{440, 150, {}, {}}, {1000, 300, {}, {}}};
    const test::CdImage image = test::makeCdImage(test::freshDir("mpris-cd"), tracks);
    s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    const QString address = "cdda://2#" + image.cue;
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.OpenUri", {address}).code, 0);
    ASSERT_TRUE(test::waitFor([&] { return s->player().playingFile() == address; }));
    EXPECT_NE(s->player().video(), nullptr);
    EXPECT_NEAR(double(s->player().length()), 4000, 30);
    ASSERT_EQ(s->playlists().entryCount(0), 4);
    EXPECT_EQ(s->playlists().field(0, 3, Field::Path), address);
    EXPECT_EQ(s->playlists().field(0, 3, Field::Title), "Track 02");
    EXPECT_EQ(s->playlists().at(0).playingIndex, 3);

    // The image has two tracks, so track 5 is refused and no entry is added.
    EXPECT_NE(call("org.mpris.MediaPlayer2.Player.OpenUri", {"cdda://5#" + image.cue}).code, 0);
    EXPECT_EQ(s->playlists().entryCount(0), 4);
}

// A DVD folder plays as the disc it is, and joins no playlist.
TEST_F(MprisTest, OpenUriPlaysADvdFolder)
{
    // The folder's name has a space, so the URL below must be fully encoded.
    const QString folder = test::makeDvdFolder(test::freshDir("mpris dvd"));
    ASSERT_FALSE(folder.isEmpty());
    s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    // Guarded so that an absent playlist counts as zero entries.
    const int entries = s->playlists().count() ? s->playlists().entryCount(0) : 0;
    QUrl address;
    address.setScheme("dvd");
    address.setPath(folder);
    EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.OpenUri", {address.toString(QUrl::FullyEncoded)}).code, 0);
    ASSERT_TRUE(test::waitFor([&] { return s->player().playingFile() == "dvd://" + folder; }));
    EXPECT_NE(s->player().disc(), nullptr);
    EXPECT_EQ(s->playlists().count() ? s->playlists().entryCount(0) : 0, entries);

    // An empty folder is no disc and is refused.
    EXPECT_NE(call("org.mpris.MediaPlayer2.Player.OpenUri", {"dvd://" + test::freshDir("mpris-no-dvd")}).code, 0);
}

TEST_F(MprisTest, TheRootInterfaceDescribesThePlayerAndRaisesAndQuitsThroughIt)
{
    const QString root = "org.mpris.MediaPlayer2";
    EXPECT_EQ(property(root, "Identity").toString(), "Tavlo Media Player");
    EXPECT_EQ(property(root, "DesktopEntry").toString(), "tavlo");
    // The desktop file the install rules put in place has that name.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TAVLO_SOURCE_DIR) + "/resources/tavlo.desktop"));
    EXPECT_TRUE(property(root, "CanQuit").toBool());
    EXPECT_TRUE(property(root, "CanRaise").toBool());
    EXPECT_FALSE(property(root, "HasTrackList").toBool());
    const QStringList schemes = property(root, "SupportedUriSchemes").toStringList();
    for (const char *scheme : {"file", "http", "https", "cdda", "dvd"})
        EXPECT_TRUE(schemes.contains(scheme)) << scheme;
    EXPECT_FALSE(schemes.contains("appsrc"));
    const QStringList types = property(root, "SupportedMimeTypes").toStringList();
    for (const char *type : {"audio/mpeg", "audio/flac", "video/mp4", "video/x-matroska", "audio/x-wav"})
        EXPECT_TRUE(types.contains(type)) << type;
    // The lists follow the association settings.
    s->options().setText(opt::Associations_aExt, "*.mp3");
    s->options().setText(opt::Associations_vExt, "*.mkv");
    // Each pattern maps to its MIME type, *.mp3 to audio/mpeg and *.mkv to video/x-matroska, and
    // no other type remains.
    EXPECT_EQ(property(root, "SupportedMimeTypes").toStringList(), (QStringList{"audio/mpeg", "video/x-matroska"}));

    // Raise only asks the program: the service emits raiseRequested once per call.
    QSignalSpy raised(mpris.get(), &Mpris::raiseRequested);
    EXPECT_EQ(call(root + ".Raise").code, 0);
    EXPECT_EQ(raised.count(), 1);
    int exits = 0;
    // Exit is replaced by a counter, so Quit can be seen without ending the test.
    s->commands().setHandler(Command::Exit, [&] { ++exits; });
    EXPECT_EQ(call(root + ".Quit").code, 0);
    EXPECT_EQ(exits, 1);

    // Rate is fixed at 1.0, so the minimum and maximum match it.
    EXPECT_DOUBLE_EQ(playerProperty("Rate").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(playerProperty("MinimumRate").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(playerProperty("MaximumRate").toDouble(), 1.0);
    EXPECT_TRUE(playerProperty("CanControl").toBool());
    EXPECT_TRUE(playerProperty("CanPlay").toBool());
    EXPECT_FALSE(playerProperty("CanSeek").toBool()); // nothing plays
    // An empty list has nothing to play or go to.
    watcher->changes.clear();
    // A new empty playlist leaves nothing to play: CanPlay is announced false, and CanGoNext reads
    // false.
    s->playlists().createPlaylist();
    EXPECT_TRUE(test::waitFor([&] { return watcher->last("CanPlay") == false; }));
    EXPECT_FALSE(playerProperty("CanGoNext").toBool());
}

TEST(Mpris, WithoutABusThereIsNoServiceAndNoComplaint)
{
    // Static, so the capture-free lambda can reach it and still convert to the function pointer
    // qInstallMessageHandler needs.
    static int complaints = 0;
    // Counts warnings and worse; debug and info messages are allowed.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            ++complaints;
    });
    {
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        // A socket path in a fresh folder has nothing listening on it, so the connection fails.
        QDBusConnection none = QDBusConnection::connectToBus(
            "unix:path=" + test::freshDir("no-bus") + "/socket", QStringLiteral("mpris-no-bus"));
        ASSERT_FALSE(none.isConnected());
        Mpris mpris(s, none);
        EXPECT_FALSE(mpris.isRegistered());
        s.options().setFlag(opt::Audio_UseBASS, true);
        ASSERT_TRUE(s.player().setAudioEngineEnabled(true));
        s.player().setOutputOverride(0);
        s.playlists().createPlaylist();
        s.adder().addFile(tone("a.wav"));
        // playPause is called directly as the service's own method, with no bus involved.
        mpris.playPause(); // the service's own calls still drive the player
        EXPECT_TRUE(test::waitFor([&] { return s.player().isActive(); }));
        s.player().stop();
        EXPECT_TRUE(test::waitFor([&] { return !s.player().isActive(); }));
    }
    // The failed connection is dropped and the previous handler restored before the count is
    // checked.
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-no-bus"));
    qInstallMessageHandler(previous);
    EXPECT_EQ(complaints, 0);
}

// The installed program itself on a session bus: the service comes up with
// the player, playerctl finds it by name, and Quit closes it the way Exit does.
TEST(MprisProgram, PlayerctlFindsAndDrivesTheRunningPlayer)
{
    // A private session bus for both the launched program and the clients.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    const QString home = test::freshDir("mpris-home");
    const QString runtime = home + "/run";
    QDir().mkpath(runtime);
    // Owner-only permissions on the runtime folder, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The audio engine on: with no sound card it plays silently in real time.
    test::writeAll(home + "/data/TavloMediaPlayer/options.ini", "[Audio]\nUseBASS=1\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The XDG variables point the program's data and runtime folders into this home, so the
    // options.ini written above and the Playlistsdata checked at the end are its own.
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // offscreen lets the window come up with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess player;
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The two tones on the command line become the playlist, a.wav first.
    player.start(TAVLO_BINARY, {tone("a.wav"), tone("b.wav")});
    ASSERT_TRUE(player.waitForStarted(10000));
    auto playerctl = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("playerctl", QStringList{"--player=tavlo"} + args);
        EXPECT_TRUE(p.waitForFinished(20000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // Allows up to 20 s for the program to start and register its service, until playerctl finds
    // it Stopped.
    EXPECT_TRUE(test::waitFor([&] { return playerctl({"status"}) == "Stopped"; }, 20000));
    playerctl({"play-pause"});
    EXPECT_TRUE(test::waitFor([&] { return playerctl({"status"}) == "Playing"; }));
    EXPECT_EQ(playerctl({"metadata", "title"}), "a.wav");
    EXPECT_EQ(playerctl({"metadata", "xesam:url"}), QUrl::fromLocalFile(tone("a.wav")).toString());
    playerctl({"next"});
    EXPECT_TRUE(test::waitFor([&] { return playerctl({"metadata", "title"}) == "b.wav"; }));

    QProcess quit;
    quit.setProcessEnvironment(env);
    quit.start("gdbus", {"call", "--session", "--dest", Mpris::ServiceName, "--object-path", Mpris::ObjectPath,
                         "--method", "org.mpris.MediaPlayer2.Quit"});
    EXPECT_TRUE(quit.waitForFinished(20000));
    const bool ended = player.waitForFinished(20000);
    EXPECT_TRUE(ended);
    // A player still running is killed, so no process outlives the test.
    if (!ended) {
        player.kill();
        player.waitForFinished(5000);
    }
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    // Closed as by Exit: the playlist was saved.
    EXPECT_TRUE(QFileInfo::exists(home + "/data/TavloMediaPlayer/Playlistsdata/_indextvl"));
}

#include "Mpris_test.moc"
