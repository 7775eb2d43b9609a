// Gapless changes with the whole player's sequencing: the item that follows
// is opened ahead as the sequence would choose it, chosen again whenever the
// answer changes, and the end-of-item actions still run once per item, at
// the boundary.
#include "app/PlaybackClock.h"
#include "app/Sequencer.h"
#include "app/Services.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "playback/Player.h"
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QString tone(const QString &name)
{
    static const QString dir = test::freshDir("gapless-tones");
    const QString path = dir + '/' + name;
    if (!QFileInfo::exists(path)) {
        EXPECT_TRUE(test::makeTone(path, 1.3, 440));
    }
    return path;
}

// The player's services without windows, the audio engine on "No sound"
// (real time), history on, and a playlist of a.wav, b.wav, c.wav titled A, B, C.
struct Rig {
    std::unique_ptr<Services> s;
    QStringList started; // titles, as items started
    int ends = 0;        // ends the player told

    Rig()
    {
        QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
        QFile::remove(paths::optionsFile());
        QFile::remove(historyFile());
        QDir().mkpath(paths::dataFolder()); // where the history goes, as in an installed player
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        s->options().setFlag(opt::Audio_UseBASS, true);
        s->options().setFlag(opt::System_pLog, true);
        EXPECT_TRUE(s->player().setAudioEngineEnabled(true));
        s->player().setOutputOverride(0);
        s->playlists().createPlaylist();
        for (const char *name : {"a", "b", "c"}) {
            const int entry = s->adder().addFile(tone(QString::fromLatin1(name) + ".wav"));
            EXPECT_GE(entry, 0);
            s->playlists().setField(0, s->playlists().entryCount(0) - 1, Field::Title,
                                    QString::fromLatin1(name).toUpper());
        }
        EXPECT_EQ(s->playlists().entryCount(0), 3);
        QObject::connect(&s->player(), &Player::started, [this] {
            started << QFileInfo(s->player().playingFile()).baseName().toUpper();
        });
        QObject::connect(&s->player(), &Player::reachedEnd, [this] { ++ends; });
    }
    ~Rig() { s.reset(); }
    static QString historyFile() { return paths::dataFolder() + "/playbackhistory.txt"; }
    // The titles of the history's lines, in order.
    QStringList history() const
    {
        QStringList titles;
        const QString text = QString::fromUtf8(test::readAll(historyFile()));
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // "[when] artist - [album] - title [duration]"
            const qsizetype from = line.lastIndexOf(QStringLiteral("] - ")) + 4;
            titles << line.mid(from, line.lastIndexOf(QStringLiteral(" [")) - from);
        }
        return titles;
    }
};

} // namespace

// Three entries play through with each next one joined ahead: one history
// line for each, in order, and each end told at its boundary.
TEST(Gapless, EntriesPlayThroughWithOneHistoryLineEach)
{
    Rig rig;
    ASSERT_TRUE(rig.s->sequencer().play());
    ASSERT_TRUE(test::waitFor([&] { return rig.s->player().joinsNext(); }, 5000));
    ASSERT_TRUE(test::waitFor([&] { return !rig.s->player().isActive(); }, 20000));
    EXPECT_EQ(texts(rig.started), texts(QStringList{"A", "B", "C"}));
    EXPECT_EQ(texts(rig.history()), texts(QStringList{"A", "B", "C"}));
    EXPECT_EQ(rig.ends, 3);
}

// A file queued after the next entry was opened ahead takes its place: the
// item opened ahead is dropped and the queue's first plays next.
TEST(Gapless, AQueueEditChoosesTheNextItemAgain)
{
    Rig rig;
    ASSERT_TRUE(rig.s->sequencer().play());
    ASSERT_TRUE(test::waitFor([&] { return rig.s->player().joinsNext(); }, 5000));
    ASSERT_EQ(rig.s->queue().appendEntries(rig.s->playlists(), 0, {2}), 1);
    ASSERT_TRUE(test::waitFor([&] { return rig.started.size() >= 3; }, 20000));
    EXPECT_EQ(texts(rig.started.mid(0, 3)), texts(QStringList{"A", "C", "B"}));
    rig.s->player().stop();
}

// "Stop after current" ticked after the next entry was opened ahead: the
// item ends at its boundary and nothing else starts; the option clears.
TEST(Gapless, StopAfterCurrentStopsAtTheBoundary)
{
    Rig rig;
    QSignalSpy stopped(&rig.s->player(), &Player::stopped);
    ASSERT_TRUE(rig.s->sequencer().play());
    ASSERT_TRUE(test::waitFor([&] { return rig.s->player().joinsNext(); }, 5000));
    rig.s->clock().setStopAfterCurrent(true);
    EXPECT_FALSE(rig.s->player().joinsNext()) << "the item opened ahead is dropped at once";
    ASSERT_TRUE(test::waitFor([&] { return !stopped.isEmpty(); }, 10000));
    EXPECT_EQ(texts(rig.started), texts(QStringList{"A"}));
    EXPECT_EQ(texts(rig.history()), texts(QStringList{"A"}));
    EXPECT_FALSE(rig.s->clock().stopAfterCurrent());
    EXPECT_FALSE(rig.s->player().isActive());
}
