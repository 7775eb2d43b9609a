// What closing the player costs the playlist folder: ten playlists of 100,000
// entries each, kept as files. Measures the exit with nothing changed and
// with one entry of one playlist changed, against rewriting every playlist
// (what each exit did before changes were followed), measured in the same run.
//
//   build/bench/playlist_exit [folder] [entries per playlist]
#include "playlists/PlaylistAutosave.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace tavlo;

namespace {
constexpr int kPlaylists = 10;
constexpr double kGoalUnchangedSeconds = 0.1;

std::map<QString, FileStamp> stamps(const QString &dir)
{
    std::map<QString, FileStamp> out;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        out[name] = FileStamp::of(dir + u'/' + name);
    return out;
}

int filesWritten(const std::map<QString, FileStamp> &before, const std::map<QString, FileStamp> &after)
{
    int n = 0;
    for (const auto &[name, stamp] : after) {
        const auto it = before.find(name);
        n += (it == before.end() || it->second != stamp) ? 1 : 0;
    }
    return n;
}

qint64 folderBytes(const QString &dir)
{
    qint64 total = 0;
    for (const auto &[name, stamp] : stamps(dir))
        total += stamp.size;
    return total;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path() + QStringLiteral("/Playlistsdata");
    const int entries = argc > 2 ? std::atoi(argv[2]) : 100000;
    QDir().mkpath(folder);

    PlaylistSet made;
    for (int p = 0; p < kPlaylists; ++p) {
        made.createPlaylist(QStringLiteral("Playlist %1").arg(p + 1));
        std::vector<TrackInfo> infos;
        infos.reserve(size_t(entries));
        for (int i = 0; i < entries; ++i) {
            TrackInfo info = TrackInfo::forFile(
                QStringLiteral("/home/user/Music/Artist %1/Album %2/%3 - Track title number %3.flac").arg(p).arg(i / 12).arg(i));
            info.artist = QStringLiteral("Artist %1").arg(p);
            info.album = QStringLiteral("Album %1").arg(i / 12);
            info.durationSeconds = 180 + i % 120;
            info.bitrateKbps = 900;
            infos.push_back(std::move(info));
        }
        made.addEntries(p, infos);
    }
    const PlaylistStore store(folder);

    QElapsedTimer t;
    t.start();
    if (!store.save(made, true)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(folder));
        return 1;
    }
    const double full = seconds(t);
    const double megabytes = double(folderBytes(folder)) / 1e6;

    // A start, then an exit with nothing changed.
    PlaylistSet set;
    PlaylistAutosave autosave(set, store);
    autosave.setEnabled(false); // only the exit writes here
    t.restart();
    autosave.restore();
    const double load = seconds(t);
    auto before = stamps(folder);
    t.restart();
    const bool unchangedOk = autosave.finish(true);
    const double unchanged = seconds(t);
    const int unchangedWritten = filesWritten(before, stamps(folder));

    // One entry of one playlist changed.
    set.setField(4, entries / 2, Field::Title, QStringLiteral("Changed title"));
    before = stamps(folder);
    t.restart();
    const bool oneOk = autosave.finish(true);
    const double one = seconds(t);
    const int oneWritten = filesWritten(before, stamps(folder));

    // What a save during the run costs the user-interface thread: a copy of the
    // playlist, and the next edit, which then copies the list it shared.
    t.restart();
    Playlist snapshot = set.at(4);
    set.setField(4, 0, Field::Title, QStringLiteral("Edited while saving"));
    const double snapshotCost = seconds(t);
    // What it would cost if it wrote the playlist itself.
    t.restart();
    PlaylistStore::writePlaylistFile(temp.path() + QStringLiteral("/one.tvl"), snapshot);
    const double writeOne = seconds(t);

    std::printf("%d playlists x %d entries, %.1f MB kept (load at start %.2f s)\n", kPlaylists, entries, megabytes, load);
    std::printf("rewrite every playlist (each exit before):  %8.3f s\n", full);
    std::printf("exit, nothing changed:                      %8.3f s  files written %d  %s\n", unchanged,
                unchangedWritten, unchangedOk ? "" : "FAILED");
    std::printf("   against the goal of %.1f s: %.2f of it; %.0f times faster than the rewrite\n",
                kGoalUnchangedSeconds, unchanged / kGoalUnchangedSeconds, full / std::max(unchanged, 1e-9));
    std::printf("exit, one playlist changed:                 %8.3f s  files written %d (goal 1)  %s\n", one,
                oneWritten, oneOk ? "" : "FAILED");
    std::printf("   %.2f of the rewrite's time\n", one / full);
    std::printf("during the run, one playlist: copy + next edit %.4f s on the user's thread; "
                "writing it (on the worker) %.3f s\n", snapshotCost, writeOne);
    return unchangedOk && oneOk ? 0 : 1;
}
