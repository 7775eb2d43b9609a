// Advanced search over the loaded playlists (default 10 x 100,000 entries
// with the repetition of a real collection). For each query it prints how
// long after the keystroke the first hits show and the whole count is known,
// against the limit: one C++ loop that looks for the lower-cased term in the
// same four lower-cased texts of every entry, prepared in advance (std::string
// find), which is the least any search of these texts can do.
//
// The search keeps an index of those texts per playlist, built as a search
// first reaches them: the first row searches with none yet ("cold"), the
// others with it built. Printed with it: how long building the index takes
// for one playlist, and its bytes per entry against the entries' own.
//
//   build/bench/playlist_search [playlists] [entries]
#include "SyntheticPlaylists.h"
#include "playlists/Playlist.h"
#include "playlists/PlaylistSearch.h"
#include "playlists/PlaylistSet.h"
#include "playlists/SearchIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace tavlo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int playlists = argc > 1 ? std::atoi(argv[1]) : 10;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 100000;

    std::vector<Playlist> lists;
    for (int p = 0; p < playlists; ++p) {
        const std::string text = bench::makePlaylist(p, entries);
        Playlist list = Playlist::fromFileBytes(QByteArray::fromStdString(text));
        list.name = QStringLiteral("Bench %1").arg(p + 1);
        lists.push_back(std::move(list));
    }
    PlaylistSet set;
    set.reset(std::move(lists), 0);

    // The limit's texts, lower-cased once, outside its timing.
    std::vector<std::string> texts;
    texts.reserve(size_t(playlists) * size_t(entries) * 4);
    for (int p = 0; p < set.count(); ++p)
        for (int e = 0; e < set.entryCount(p); ++e)
            for (Field f : {Field::Title, Field::Artist, Field::Album, Field::FileName})
                texts.push_back(set.field(p, e, f).toLower().toStdString());

    {
        // One playlist's index on its own, outside any search.
        const EntryStore &first = set.at(0).entries();
        QElapsedTimer clock;
        clock.start();
        SearchIndex index;
        index.extend(first, first.size());
        const double buildMs = double(clock.nsecsElapsed()) / 1e6;
        std::printf("index of %d entries: built in %.1f ms, %.1f bytes per entry (the entries: %.1f)\n",
                    first.size(), buildMs, double(index.bytesUsed()) / std::max(1, first.size()),
                    double(first.bytesUsed()) / std::max(1, first.size()));
    }

    std::printf("%d playlists x %d entries\n", playlists, entries);
    std::printf("%-16s %9s %12s %12s %12s %8s %12s\n", "query", "hits", "first (ms)", "all (ms)", "limit (ms)",
                "ratio", "index B/entry");
    PlaylistSearch search(set);
    const char *const queries[] = {"night", "night", "song road", "zzz", "mötley", "北京", "artist:rivers", "name:.flac"};
    for (size_t q = 0; q < std::size(queries); ++q) {
        const char *typed = queries[q];
        const SearchQuery query = SearchQuery::parse(QString::fromUtf8(typed));
        const std::string term = query.term.toStdString();
        // The limit looks in all four texts; with a selector only in its own.
        const int only = !query.field                     ? -1
                         : *query.field == Field::Title   ? 0
                         : *query.field == Field::Artist  ? 1
                         : *query.field == Field::Album   ? 2
                                                          : 3;
        const auto limitStart = std::chrono::steady_clock::now();
        long limitHits = 0;
        for (size_t i = 0; i < texts.size(); i += 4) {
            bool hit = false;
            for (size_t k = 0; k < 4 && !hit; ++k)
                hit = (only < 0 || int(k) == only) && texts[i + k].find(term) != std::string::npos;
            limitHits += hit;
        }
        const double limitMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - limitStart).count();

        QElapsedTimer clock;
        double firstMs = -1;
        QObject::connect(&search, &PlaylistSearch::hitsAdded, &search, [&] {
            if (firstMs < 0)
                firstMs = double(clock.nsecsElapsed()) / 1e6;
        });
        QEventLoop loop;
        QObject::connect(&search, &PlaylistSearch::finished, &loop, &QEventLoop::quit);
        clock.start();
        search.start(QString::fromUtf8(typed));
        if (search.isRunning())
            loop.exec();
        const double allMs = double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(&search, &PlaylistSearch::hitsAdded, nullptr, nullptr);
        if (long(search.hits().size()) != limitHits)
            std::printf("  (counts differ: %zu against %ld)\n", search.hits().size(), limitHits);
        const std::string name = std::string(typed) + (q == 0 ? " (cold)" : "");
        std::printf("%-16s %9zu %12.1f %12.1f %12.1f %8.2f %12.1f\n", name.c_str(), search.hits().size(), firstMs,
                    allMs, limitMs, limitMs > 0 ? allMs / limitMs : 0.0,
                    double(search.indexBytes()) / double(std::max<qsizetype>(1, search.indexedEntries())));
    }
    return 0;
}
