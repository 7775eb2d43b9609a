// The player as a real program: a first start, later starts handing over their
// arguments, and an exit by signal that saves everything.
#include "platform/TextFile.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>

using namespace tavlo;

namespace {
class Player {
public:
    Player()
    {
        m_home = test::freshDir("home");
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_DATA_HOME", m_home + "/data");
        m_env.insert("XDG_RUNTIME_DIR", runtime());
    }
    ~Player()
    {
        for (auto &p : m_running)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    QString runtime() const { return m_home + "/run"; }
    QString data() const { return m_home + "/data/TavloMediaPlayer"; }

    // Starts the program and leaves it running.
    QProcess &start(const QStringList &args = {}, const QString &cwd = {})
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(m_env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!cwd.isEmpty())
            p->setWorkingDirectory(cwd);
        p->start(TAVLO_BINARY, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        m_running.push_back(std::move(p));
        return *m_running.back();
    }

    // Starts the program and waits for it to end; returns its exit code.
    int run(const QStringList &args, const QString &cwd = {})
    {
        QProcess &p = start(args, cwd);
        EXPECT_TRUE(p.waitForFinished(15000)) << args.join(' ').toStdString();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The running player serves hand-overs once its window is up.
    bool waitServing()
    {
        return test::waitFor(
            [&] { return !QDir(runtime()).entryList({"*.sock"}, QDir::System | QDir::Files).isEmpty(); }, 15000);
    }

    static int stop(QProcess &p, int signal = SIGTERM)
    {
        ::kill(pid_t(p.processId()), signal);
        EXPECT_TRUE(p.waitForFinished(15000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QStringList lines(const QString &relative) const
    {
        return readTextFile(data() + '/' + relative).value_or(TextDocument{}).lines;
    }

private:
    QString m_home;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

QString media()
{
    const QString dir = test::freshDir("media");
    test::writeAll(dir + "/one.mp3", "x");
    test::writeAll(dir + "/album/two.flac", "x");
    test::writeAll(dir + "/album/three.ogg", "x");
    return dir;
}
} // namespace

TEST(Startup, LaterStartsHandOverAndExitSavesEverything)
{
    Player player;
    const QString dir = media();
    QProcess &first = player.start();
    ASSERT_TRUE(player.waitServing());

    EXPECT_EQ(player.run({}), 0); // nothing to hand over: just ends
    EXPECT_EQ(player.run({"one.mp3"}, dir), 0);
    EXPECT_EQ(player.run({dir + "/album", "/F"}), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    QTest::qWait(1500); // the folder is scanned in the background
    EXPECT_EQ(Player::stop(first), 0);

    EXPECT_EQ(player.lines("Playlistsdata/_indextvl"), (QStringList{"Playlist 1.tvl", "Playlist 2.tvl", "1"}));
    const QStringList p1 = player.lines("Playlistsdata/Playlist 1.tvl");
    ASSERT_EQ(p1.size(), 12);
    EXPECT_EQ(p1[10], dir + "/one.mp3");
    const QStringList p2 = player.lines("Playlistsdata/Playlist 2.tvl");
    ASSERT_EQ(p2.size(), 24);
    // Name order; the file name field, as these files hold no tags.
    EXPECT_EQ(p2[9], "three.ogg");
    EXPECT_EQ(p2[21], "two.flac");

    // First start without options.ini: its defaults are what the exit writes.
    const QStringList options = player.lines("options.ini");
    for (const char *line : {"Width=900", "Height=600", "P1=100", "P2=100", "FullSize=1", "StatusBar=1", "TiH=1",
                             "ExH=1", "Title=100", "Autosave=1"})
        EXPECT_TRUE(options.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(options.contains("[PlaybackPos]"));

    // A restart restores the same set and writes it back unchanged (Ctrl+C this time).
    const QByteArray before = test::readAll(player.data() + "/Playlistsdata/Playlist 2.tvl");
    QProcess &second = player.start();
    ASSERT_TRUE(player.waitServing());
    EXPECT_EQ(Player::stop(second, SIGINT), 0);
    EXPECT_EQ(test::readAll(player.data() + "/Playlistsdata/Playlist 2.tvl"), before);
    EXPECT_EQ(player.lines("Playlistsdata/_indextvl"), (QStringList{"Playlist 1.tvl", "Playlist 2.tvl", "1"}));
    EXPECT_EQ(player.lines("options.ini"), options);
}

TEST(Startup, OwnArgumentsAreHandledLikeAHandOver)
{
    Player player;
    const QString dir = media();
    QProcess &first = player.start({dir + "/album", "/F"});
    ASSERT_TRUE(player.waitServing());
    EXPECT_EQ(Player::stop(first), 0);
    // The first playlist is made empty, the folder gets its own.
    EXPECT_EQ(player.lines("Playlistsdata/_indextvl"), (QStringList{"Playlist 2.tvl", "0"}));
    EXPECT_EQ(player.lines("Playlistsdata/Playlist 2.tvl").size(), 24);
}

TEST(Startup, ReloadRunsAFullSecondInstanceThatTakesOver)
{
    Player player;
    const QString dir = media();
    QProcess &old = player.start();
    ASSERT_TRUE(player.waitServing());
    QProcess &reloaded = player.start({"RELOAD"});
    QTest::qWait(1500);
    EXPECT_EQ(reloaded.state(), QProcess::Running);
    EXPECT_EQ(old.state(), QProcess::Running);

    EXPECT_EQ(Player::stop(old), 0);
    // The new instance answers later starts once the old one is gone.
    ASSERT_TRUE(player.waitServing());
    EXPECT_EQ(player.run({dir + "/one.mp3"}), 0);
    EXPECT_EQ(Player::stop(reloaded), 0);
    const QStringList saved = player.lines("Playlistsdata/Playlist 1.tvl");
    ASSERT_EQ(saved.size(), 12); // "RELOAD" itself added nothing
    EXPECT_EQ(saved[10], dir + "/one.mp3");
}

namespace {
QString playlistsFolder(const Player &player)
{
    return player.data() + "/Playlistsdata";
}

// Every file of the folder with what identifies its version on disk.
std::map<QString, FileStamp> folderStamps(const QString &dir)
{
    std::map<QString, FileStamp> out;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out[name] = FileStamp::of(dir + '/' + name);
    return out;
}

// A kill leaves the socket behind; the next start is serving once its own is there.
void killHard(Player &player, QProcess &p)
{
    Player::stop(p, SIGKILL);
    for (const QString &name : QDir(player.runtime()).entryList({"*.sock"}, QDir::System | QDir::Files))
        QFile::remove(player.runtime() + '/' + name);
}

// The kept set as the next start reads it.
struct Snapshot {
    QStringList names;
    std::vector<QStringList> lines;
    int selected = 0;
};

Snapshot loadKept(const QString &folder)
{
    StoredSet stored = PlaylistStore(folder).load();
    Snapshot s;
    s.selected = stored.selected;
    for (const Playlist &p : stored.playlists) {
        s.names << p.name;
        s.lines.push_back(p.toLines());
    }
    return s;
}
} // namespace

TEST(Startup, ChangesAreKeptSoonAfterTheyAreMadeAndSurviveAKill)
{
    Player player;
    const QString dir = media();
    QProcess &first = player.start();
    ASSERT_TRUE(player.waitServing());
    EXPECT_EQ(player.run({"one.mp3"}, dir), 0);
    EXPECT_EQ(player.run({dir + "/album", "/F"}), 0);

    // Kept while the player runs, without an exit.
    const bool kept = test::waitFor([&] {
        return player.lines("Playlistsdata/_indextvl") == QStringList{"Playlist 1.tvl", "Playlist 2.tvl", "1"}
            && player.lines("Playlistsdata/Playlist 2.tvl").size() == 24;
    }, 20000);
    EXPECT_TRUE(kept);
    killHard(player, first);

    const Snapshot after = loadKept(playlistsFolder(player));
    EXPECT_EQ(after.names, (QStringList{"Playlist 1", "Playlist 2"}));
    EXPECT_EQ(after.selected, 1);
    ASSERT_EQ(after.lines.size(), 2u);
    ASSERT_EQ(after.lines[0].size(), 12);
    EXPECT_EQ(after.lines[0][10], dir + "/one.mp3");

    // A start and an exit with nothing changed write no file.
    const auto before = folderStamps(playlistsFolder(player));
    QProcess &second = player.start();
    ASSERT_TRUE(player.waitServing());
    EXPECT_EQ(Player::stop(second), 0);
    EXPECT_EQ(folderStamps(playlistsFolder(player)), before);
}

TEST(Startup, KillsWhileLargePlaylistsAreSavedLeaveEachSetWhole)
{
    Player player;
    const QString dir = media();
    const QString folder = playlistsFolder(player);
    {
        PlaylistSet set;
        for (const char *name : {"Large A", "Large B", "Large C"}) {
            set.createPlaylist(name);
            std::vector<TrackInfo> infos;
            for (int i = 0; i < 40000; ++i)
                infos.push_back(TrackInfo::forFile(QStringLiteral("/music/%1/track %2.mp3").arg(name).arg(i)));
            set.addEntries(set.current(), infos);
        }
        set.selectPlaylist(1);
        ASSERT_TRUE(PlaylistStore(folder).save(set, true));
    }

    std::mt19937 random(20261213);
    Snapshot old = loadKept(folder);
    int becameNew = 0;
    int interrupted = 0; // kills that found a save under way
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QProcess &p = player.start();
        ASSERT_TRUE(player.waitServing());
        const QString added = QStringLiteral("%1/round%2.mp3").arg(dir).arg(round);
        test::writeAll(added, "x");
        EXPECT_EQ(player.run({added}), 0);
        if (round % 2 == 0) {
            // Into the save itself: once its files are being written.
            test::waitFor([&] {
                return !QDir(folder).entryList({".staging-*", ".saving"}, QDir::Dirs | QDir::Hidden).isEmpty();
            }, 15000);
            QTest::qWait(int(random() % 200));
        } else {
            QTest::qWait(1000 + int(random() % 2500)); // anywhere around the save
        }
        const bool saving = !QDir(folder).entryList({".staging-*", ".saving"}, QDir::Dirs | QDir::Hidden).isEmpty();
        killHard(player, p);
        interrupted += saving ? 1 : 0;

        const Snapshot now = loadKept(folder);
        ASSERT_EQ(now.names, old.names);
        ASSERT_EQ(now.selected, old.selected);
        ASSERT_EQ(now.lines.size(), old.lines.size());
        for (size_t i = 0; i < old.lines.size(); ++i) {
            if (int(i) != old.selected || now.lines[i] == old.lines[i]) {
                EXPECT_EQ(now.lines[i], old.lines[i]) << i;
                continue;
            }
            // Or whole with the one new entry at its end.
            ASSERT_EQ(now.lines[i].size(), old.lines[i].size() + 12) << i;
            EXPECT_EQ(now.lines[i].mid(0, old.lines[i].size()), old.lines[i]) << i;
            EXPECT_EQ(now.lines[i].at(now.lines[i].size() - 2), added) << i;
            ++becameNew;
        }
        old = now;
    }
    // Some kills came after a save went through.
    EXPECT_GT(becameNew, 0);
    RecordProperty("kills_after_a_save", becameNew);
    RecordProperty("kills_during_a_save", interrupted);
}
