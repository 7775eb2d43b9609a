/*
 * Creates the windows around the playlists and wires them to the commands, the playlists and the
 * main window: sleep timer, queue, playlist editor, entry editor, a separate playlist window, scan
 * progress and the size calculator behind the status line totals. The constructor builds the three
 * tool windows first, then bindTotals, bindPlaylistWindows and bindFolderPane each wire one group.
 * Each window is held in a unique_ptr, is parented to the main window and lives as long as the
 * module. Playlist totals are coalesced by a single-shot timer, while a tag rescan runs on this
 * thread and can show a progress dialog.
 */
#include "PlaylistWindowsModule.h"

#include "MainWindow.h"
#include "app/CommandDispatcher.h"
#include "app/PlaybackClock.h"
#include "app/Services.h"
#include "app/ui/SleepTimerWindow.h"
#include "playback/Player.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/PlaylistTotals.h"
#include "metadata/TrackInfoReader.h"
#include "metadata/ui/ScanProgressWindow.h"
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/EntryEditorWindow.h"
#include "playlists/ui/PlaylistEditorWindow.h"
#include "playlists/ui/PlaylistWindow.h"
#include "playlists/ui/QueueWindow.h"
#include "settings/Options.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>

namespace tavlo {

PlaylistWindowsModule::PlaylistWindowsModule(Services &services, MainWindow &window,
                                             std::function<void()> releaseSidePanel)
    : FeatureModule(services, window), m_releaseSidePanel(std::move(releaseSidePanel))
{
    m_sleepWindow = std::make_unique<SleepTimerWindow>(services.sleepTimer(), &window);
    // Calling show and then raise also brings a window that is already open to the front.
    handle(Command::Timer, [this] {
        m_sleepWindow->show();
        m_sleepWindow->raise();
    });
    m_queueWindow = std::make_unique<QueueWindow>(services.queue(), &window);
    handle(Command::Queue, [this] {
        m_queueWindow->show();
        m_queueWindow->raise();
    });
    m_playlistEditor = std::make_unique<PlaylistEditorWindow>(services.playlists(), &window);
    handle(Command::PlaylistEditor, [this] { m_playlistEditor->open(); });
    // The editor's request for a new playlist runs the same NewPlaylist command as the menu does.
    connect(m_playlistEditor.get(), &PlaylistEditorWindow::newPlaylistRequested, this,
            [this] { commands().perform(Command::NewPlaylist); });
    bindTotals();
    bindPlaylistWindows();
    bindFolderPane();
}

PlaylistWindowsModule::~PlaylistWindowsModule() = default;

void PlaylistWindowsModule::bindTotals()
{
    // Only created and held here, so it stays alive to show the scanner's progress.
    m_scanProgress = std::make_unique<ScanProgressWindow>(services().adder().scanner(), &window());
    m_sizes = std::make_unique<SizeCalculator>();
    MainWindow &w = window();
    connect(m_sizes.get(), &SizeCalculator::playlistReady, &w, &MainWindow::setTotalText);
    connect(m_sizes.get(), &SizeCalculator::selectionReady, &w, &MainWindow::setSelectionText);

    // The totals follow the displayed playlist; bursts of changes (a scan
    // adding hundreds of files) start one calculation.
    auto *totalsSoon = new QTimer(this);
    // Every change restarts the timer, so a calculation starts only after 200 ms with no further
    // changes: three hundred inserts in quick succession give one run.
    totalsSoon->setSingleShot(true);
    totalsSoon->setInterval(200);
    connect(totalsSoon, &QTimer::timeout, this, [this] {
        const Playlist *p = playlists().currentPlaylist();
        // With no playlist or an empty one, any running calculation is cancelled and the text is
        // cleared instead.
        if (!p || p->isEmpty()) {
            m_sizes->cancel();
            window().setTotalText(QString());
            return;
        }
        QStringList paths, durations;
        // Two parallel lists in entry order, one path and one duration per entry.
        for (int i = 0; i < p->entryCount(); ++i) {
            paths << p->field(i, Field::Path);
            durations << p->field(i, Field::Duration);
        }
        m_sizes->startPlaylist(paths, durations);
    });
    auto later = [totalsSoon] { totalsSoon->start(); };
    connect(&playlists(), &PlaylistSet::currentChanged, this, later);
    connect(&playlists(), &PlaylistSet::playlistsReset, this, later);
    // Inserts, removals and loads in playlists that are not displayed leave the totals alone.
    connect(&playlists(), &PlaylistSet::entriesInserted, this,
            [this, later](int playlist) { if (playlist == playlists().current()) later(); });
    connect(&playlists(), &PlaylistSet::entriesRemoved, this,
            [this, later](int playlist) { if (playlist == playlists().current()) later(); });
    connect(&playlists(), &PlaylistSet::playlistLoaded, this,
            [this, later](int playlist) { if (playlist == playlists().current()) later(); });
    // Selection totals start at once, without the timer, and only for selections made with the
    // mouse.
    connect(&w, &MainWindow::selectionChangedByMouse, this, [this] {
        const Playlist *p = playlists().currentPlaylist();
        if (!p)
            return;
        QStringList paths;
        for (int row : window().selectedRows())
            paths << p->field(row, Field::Path);
        m_sizes->startSelection(paths);
    });

    handle(Command::RescanTags, [this] { rescanSelectedTags(); });
    // Rescanning all tags selects every row and then takes the same path as a rescan of the
    // selection, which clears the selection afterwards.
    handle(Command::RescanAllTags, [this] {
        window().selectAllRows();
        rescanSelectedTags();
    });
}

void PlaylistWindowsModule::rescanSelectedTags()
{
    const QList<int> rows = window().selectedRows();
    const int playlist = playlists().current();
    // Does nothing when no rows are selected or no playlist is displayed.
    if (rows.isEmpty() || playlist < 0)
        return;
    std::unique_ptr<QProgressDialog> progress;
    // Long lists show how far the rescan got, and can be stopped.
    if (playlists().entryCount(playlist) > 500) {
        // The threshold is the size of the whole playlist, not of the selection: a 600-entry
        // playlist with 3 rows selected still shows a dialog, ranging from 0 to 3.
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Rescanning tags"), QStringLiteral("Cancel"), 0,
                                                     int(rows.size()), &window());
        progress->setWindowModality(Qt::WindowModal);
        // A minimum duration of 0 shows the dialog at once instead of after a delay.
        progress->setMinimumDuration(0);
    }
    TrackInfoReader reader(ExtensionLists::from(options()));
    // Called with the count done so far; returning false stops the rescan. Without a dialog it
    // always continues. processEvents keeps the dialog painted and Cancel clickable, since the
    // rescan runs on this thread.
    rescanTags(playlists(), playlist, rows, reader, [&](int done) {
        if (!progress)
            return true;
        progress->setValue(done);
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    });
    window().clearSelection();
}

void PlaylistWindowsModule::bindPlaylistWindows()
{
    MainWindow &w = window();
    // Given a function instead of a list, so the editor reads the selection when it runs, not once
    // at construction.
    m_entryEditor = std::make_unique<EntryEditorWindow>(playlists(), [this] { return window().selectedRows(); },
                                                        &window());
    handle(Command::EditEntry, [this] { m_entryEditor->open(); });

    // View > Show > Playlist: the playlist area in a window of its own while
    // video mode hides it.
    m_playlistWindow = std::make_unique<PlaylistWindow>(&window());
    handle(Command::ShowPlaylistWindow, [this] {
        // While the area is lent out, the command closes the separate window instead of lending
        // the area again.
        if (m_playlistWindow->panel()) {
            m_playlistWindow->close();
            return;
        }
        // The fullscreen window gives the area back first, then the main window takes it home, and
        // only then is it lent, so it is never held in two places.
        m_releaseSidePanel();
        window().returnPlaylistArea();
        m_playlistWindow->showPanel(window().lendPlaylistArea());
        window().action(Command::ShowPlaylistWindow)->setChecked(true);
    });
    // However the separate window lets go of the area, it goes back to the main window and the
    // menu check is cleared.
    connect(m_playlistWindow.get(), &PlaylistWindow::panelReleased, this, [this] {
        window().returnPlaylistArea();
        window().action(Command::ShowPlaylistWindow)->setChecked(false);
    });
    // Leaving video mode closes the separate playlist window.
    connect(w.action(Command::VideoMode), &QAction::toggled, this, [this](bool on) {
        if (!on && m_playlistWindow->panel())
            m_playlistWindow->close();
    });
}

void PlaylistWindowsModule::bindFolderPane()
{
    // A file activated in the folder pane plays at once through the services.
    connect(&window(), &MainWindow::folderFileActivated, this,
            [this](const QString &path) { services().playFileNow(path); });
}

} // namespace tavlo
