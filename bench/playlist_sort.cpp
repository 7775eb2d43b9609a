// Sorting and thinning out one long playlist (1,000,000 entries by default):
// a column sort by Artist, Title and File Path, and Remove Duplicates,
// against the peer that makes one QString per entry and sorts those with
// Qt's case-insensitive comparison, measured in the same run.
//
//   build/bench/playlist_sort [entries]
#include "SyntheticPlaylists.h"
#include "playlists/PlaylistSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

using namespace tavlo;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The peer: each entry's text as a QString, then a stable sort of positions.
double peerSort(const Playlist &p, Field field)
{
    QElapsedTimer t;
    t.start();
    std::vector<QString> keys;
    keys.reserve(size_t(p.entryCount()));
    for (int i = 0; i < p.entryCount(); ++i)
        keys.push_back(p.field(i, field));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseInsensitive) < 0;
    });
    return seconds(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string text = bench::makePlaylist(1, entries);
    PlaylistSet set;
    std::vector<Playlist> lists;
    lists.push_back(Playlist::fromFileBytes(QByteArray::fromStdString(text)));
    set.reset(std::move(lists), 0);
    std::printf("%d entries\n", set.entryCount(0));

    const struct {
        const char *name;
        Field field;
    } columns[] = {{"Artist", Field::Artist}, {"Title", Field::Title}, {"File Path", Field::Path}};
    for (const auto &c : columns) {
        const double peer = peerSort(set.at(0), c.field);
        QElapsedTimer t;
        t.start();
        set.sortEntries(0, c.field, true, c.field == Field::Artist);
        const double ours = seconds(t);
        std::printf("sort by %-9s  ours %6.3f s   QString peer %6.3f s   ratio %.2f\n", c.name, ours, peer,
                    peer / std::max(ours, 1e-9));
    }

    // Every entry twice, the copies spread through the list.
    EntryStore copies = set.at(0).entries();
    set.appendEntries(0, copies);
    set.shuffleEntries(0);
    QElapsedTimer t;
    t.start();
    int removed = 0;
    set.removeDuplicates(0, &removed);
    std::printf("remove duplicates: %d of %d entries in %.3f s\n", removed, set.entryCount(0) + removed, seconds(t));
    return 0;
}
