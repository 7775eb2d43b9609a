// Memory and load time of stored playlists. Writes N playlists of M entries
// (default 10 x 100,000) with the repetition of a real collection (an album's
// artist, year, genre and folder shared by its 10 to 15 tracks, paths of 80 to
// 120 bytes, some names outside ASCII), then loads them in a fresh process
// each way and prints the resident memory each way adds and the CPU time it
// takes:
//   - ours: the playlist store's load into a PlaylistSet;
//   - flat lists: every file as a list of twelve strings per entry (the text
//     file reader), for comparison with a plain in-memory form;
//   - line split: a minimal C++ loop that reads each file and splits it into
//     lines (std::string per line), the peer a loader is held against.
//
//   build/bench/playlist_memory [playlists] [entries] [--keep DIR]
// With --keep the files are written to DIR (a Playlistsdata folder with its
// index) and left there.
#include "SyntheticPlaylists.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tavlo;

namespace {
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

struct Phase {
    long bytes = 0;
    double cpu = 0;
    long count = 0; // entries or lines seen, so the work cannot be skipped
    long held = 0;  // bytes the compact form says it holds, without the allocator's share
};

// Runs `work` in a fresh process so each way starts from the same heap.
// `held`, when given, is asked after the clock has stopped.
Phase measured(const std::function<long()> &work, const std::function<long()> &held)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Phase p;
        // Free pages the parent left in the heap would be reused unseen.
        malloc_trim(0);
        const long before = residentBytes();
        const double cpu0 = cpuSeconds();
        p.count = work();
        p.cpu = cpuSeconds() - cpu0;
        p.bytes = residentBytes() - before;
        p.held = held ? held() : 0;
        const ssize_t written = write(fds[1], &p, sizeof p);
        _exit(written == sizeof p ? 0 : 1);
    }
    close(fds[1]);
    Phase p;
    if (read(fds[0], &p, sizeof p) != sizeof p)
        p = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return p;
}

// Each way keeps what it loaded in `keep` until its process ends, so the
// resident size is read with everything still held.
long loadOurs(const QString &dir, std::unique_ptr<PlaylistSet> *keep)
{
    *keep = std::make_unique<PlaylistSet>();
    PlaylistSet &set = **keep;
    StoredSet stored = PlaylistStore(dir).load();
    set.reset(std::move(stored.playlists), stored.selected);
    long entries = 0;
    for (int i = 0; i < set.count(); ++i)
        entries += set.entryCount(i);
    return entries;
}

long loadFlat(const QStringList &files, std::vector<QStringList> *keep)
{
    long lines = 0;
    for (const QString &f : files) {
        keep->push_back(readTextFile(f).value_or(TextDocument{}).lines);
        lines += keep->back().size();
    }
    return lines / FieldCount;
}

Phase best(int runs, const std::function<long()> &work, const std::function<long()> &held = {})
{
    Phase b;
    for (int r = 0; r < runs; ++r) {
        const Phase p = measured(work, held);
        if (r == 0 || p.cpu < b.cpu)
            b = p;
    }
    return b;
}
} // namespace

int main(int argc, char **argv)
{
    int playlists = 10, entries = 100000;
    QString keepDir;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keepDir = QString::fromLocal8Bit(argv[++i]);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() > 0)
        playlists = numbers[0];
    if (numbers.size() > 1)
        entries = numbers[1];

    QTemporaryDir temp;
    const QString dir = keepDir.isEmpty() ? temp.path() : keepDir;
    QDir().mkpath(dir);
    long fileBytes = 0;
    const QStringList files = bench::writePlaylistFolder(dir, playlists, entries, &fileBytes);
    const long total = long(playlists) * entries;
    std::printf("%d playlists x %d entries, %.1f MB of files\n", playlists, entries, fileBytes / 1e6);

    const int runs = 3;
    std::unique_ptr<PlaylistSet> oursKeep;
    const Phase ours = best(runs, [&] { return loadOurs(dir, &oursKeep); }, [&] {
        long held = 0;
        for (int i = 0; i < oursKeep->count(); ++i)
            held += long(oursKeep->at(i).entries().bytesUsed());
        return held;
    });
    std::vector<QStringList> flatKeep;
    const Phase flat = best(runs, [&] { return loadFlat(files, &flatKeep); });
    std::vector<std::vector<std::string>> splitKeep;
    const Phase split = best(runs, [&] { return bench::splitIntoLines(files, &splitKeep); });

    // Texts are made on demand from UTF-8: what asking for every field of every entry costs
    // (here, after the measured ways, where this process's memory no longer counts).
    loadOurs(dir, &oursKeep);
    const double fieldCpu0 = cpuSeconds();
    long chars = 0;
    for (int p = 0; p < oursKeep->count(); ++p)
        for (int e = 0; e < oursKeep->entryCount(p); ++e)
            for (int f = 0; f < FieldCount; ++f)
                chars += oursKeep->field(p, e, Field(f)).size();
    const double fieldCpu = cpuSeconds() - fieldCpu0;

    if (ours.count != total || flat.count != total || split.count != total) {
        std::fprintf(stderr, "entry counts differ: ours %ld, flat %ld, split %ld, expected %ld\n", ours.count,
                     flat.count, split.count, total);
        return 1;
    }
    auto row = [&](const char *what, const Phase &p) {
        std::printf("%-12s %8.1f MB  %6.0f bytes/entry  %6.3f s CPU  %5.2fx the line split\n", what, p.bytes / 1e6,
                    double(p.bytes) / double(total), p.cpu, split.cpu > 0 ? p.cpu / split.cpu : 0.0);
    };
    row("ours", ours);
    std::printf("%-12s %8.1f MB  %6.0f bytes/entry  (entry blocks and pools, before the allocator's share)\n", "  held",
                ours.held / 1e6, double(ours.held) / double(total));
    row("flat lists", flat);
    row("line split", split);
    std::printf("every field of every entry as text: %.3f s CPU, %.0f ns a field (%ld characters)\n", fieldCpu,
                fieldCpu * 1e9 / (double(total) * FieldCount), chars);
    std::printf("memory: ours %.2fx the flat lists; load: ours %.2fx the line split (limit 2.00x)\n",
                flat.bytes > 0 ? double(ours.bytes) / double(flat.bytes) : 0.0,
                split.cpu > 0 ? ours.cpu / split.cpu : 0.0);
    return 0;
}
