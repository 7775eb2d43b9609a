// How soon the player is usable with a large kept collection: N stored
// playlists of M entries (default 10 x 100,000), the last one selected. In a
// fresh process per run the whole player starts on them, and the run notes
//   - when its window first paints,
//   - when the selected playlist is in and its list (either view style) has painted,
//   - when every playlist is in;
// against a minimal C++ loop that reads the same files and splits them into
// lines, measured in the same way (a fresh process, wall time, best of 3).
// Goals: the window within 0.3 s; every playlist within 2x the loop.
//
// Needs a display:  xvfb-run -a build/bench/playlist_restore [playlists] [entries]
#include "SyntheticPlaylists.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "playlists/PlaylistAutosave.h"
#include "playlists/PlaylistSet.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavlo;

namespace {
struct Times {
    double window = -1;   // first paint of the main window
    double selected = -1; // the selected playlist's list painted with its entries
    double all = -1;      // every playlist in
    long entries = 0;
};

// Runs `work` in a fresh process and returns what it wrote back.
template <typename T>
T inChild(const std::function<T()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const T result = work();
        const ssize_t written = write(fds[1], &result, sizeof result);
        // No teardown: the player's exit (and its save) is another benchmark.
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    T result{};
    if (read(fds[0], &result, sizeof result) != sizeof result)
        result = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return result;
}

// Notes the paints that matter, from any widget of the application.
class PaintWatch : public QObject {
public:
    std::function<void(QWidget *)> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && painted)
            painted(static_cast<QWidget *>(watched));
        return false;
    }
};

Times startPlayer(const QString &home)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/run").toUtf8());
    int argc = 1;
    char name[] = "playlist_restore";
    char *argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    SingleInstance instance(QStringLiteral("bench-restore-%1").arg(QCoreApplication::applicationPid()));
    if (!instance.acquire())
        return {};
    Application app(instance, {});
    // The playlist in view, as a user of a large collection keeps it.
    app.services().options().setFlag(opt::View_FullSize, false);

    Times t;
    bool started = false;
    PaintWatch watch;
    watch.painted = [&](QWidget *w) {
        if (!started)
            return;
        PlaylistSet &set = app.services().playlists();
        if (t.window < 0 && w->window() == &app.mainWindow())
            t.window = double(clock.nsecsElapsed()) / 1e9;
        auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
        if (t.selected < 0 && area && area->viewport() == w &&
            (area->objectName() == QLatin1String("ListView1") || area->objectName() == QLatin1String("ListStyleView")) &&
            set.current() >= 0 && !set.isLoading(set.current()) && set.entryCount(set.current()) > 0)
            t.selected = double(clock.nsecsElapsed()) / 1e9;
    };
    qapp.installEventFilter(&watch);
    QObject::connect(&app.services().autosave(), &PlaylistAutosave::restored, [&] {
        t.all = double(clock.nsecsElapsed()) / 1e9;
        for (int i = 0; i < app.services().playlists().count(); ++i)
            t.entries += app.services().playlists().entryCount(i);
    });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (t.window >= 0 && t.selected >= 0 && t.all >= 0)
            qapp.quit();
    });
    check.start(5);
    QTimer::singleShot(60000, &qapp, &QCoreApplication::quit);
    app.start();
    started = true;
    qapp.exec();
    return t;
}

struct Split {
    double seconds = -1;
    long entries = 0;
};

Split splitFiles(const QStringList &files)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::vector<std::string>> keep;
    Split s;
    s.entries = bench::splitIntoLines(files, &keep);
    s.seconds = double(clock.nsecsElapsed()) / 1e9;
    return s;
}
} // namespace

int main(int argc, char **argv)
{
    const int playlists = argc > 1 ? std::atoi(argv[1]) : 10;
    const int entries = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir home;
    if (!home.isValid() || playlists < 1 || entries < 1)
        return 2;
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where the player keeps its playlists under that data home.
    const QString folder = home.path() + "/data/TavloMediaPlayer/Playlistsdata";
    long bytes = 0;
    const QStringList files = bench::writePlaylistFolder(folder, playlists, entries, &bytes, playlists - 1);
    std::printf("%d playlists x %d entries, %.1f MB of files, the last one selected\n", playlists, entries,
                bytes / 1e6);

    const long total = long(playlists) * entries;
    Times best;
    Split loop;
    for (int run = 0; run < 3; ++run) {
        const Times t = inChild<Times>([&] { return startPlayer(home.path()); });
        if (t.entries != total || t.window < 0 || t.selected < 0 || t.all < 0) {
            std::fprintf(stderr,
                         "run %d: the player did not finish its restore (%ld of %ld entries; window %.3f s, "
                         "selected %.3f s, all %.3f s)\n",
                         run, t.entries, total, t.window, t.selected, t.all);
            return 1;
        }
        const Split s = inChild<Split>([&] { return splitFiles(files); });
        if (s.entries != total) {
            std::fprintf(stderr, "the line split saw %ld entries\n", s.entries);
            return 1;
        }
        best.window = run == 0 ? t.window : std::min(best.window, t.window);
        best.selected = run == 0 ? t.selected : std::min(best.selected, t.selected);
        best.all = run == 0 ? t.all : std::min(best.all, t.all);
        loop.seconds = run == 0 ? s.seconds : std::min(loop.seconds, s.seconds);
    }
    std::printf("window painted        %6.3f s   %.2fx the goal of 0.300 s\n", best.window, best.window / 0.3);
    std::printf("selected list painted %6.3f s\n", best.selected);
    std::printf("every playlist in     %6.3f s   %.2fx the line split's %.3f s (limit 2.00x)\n", best.all,
                best.all / loop.seconds, loop.seconds);
    return 0;
}
