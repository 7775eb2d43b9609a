/*
 * Connects the advanced search and disk search windows to the playlists and the file adder. Hits
 * from the advanced search play at once, are added to the playlists, or fill a new playlist. A
 * disk search reads the window's request, may create a new playlist, hides the window and starts a
 * scan. When the scanner finishes and has nothing else running, diskSearchDone shows the window
 * again. m_diskScanning records that the running scan came from this window.
 */
#include "SearchModule.h"

#include "MainWindow.h"
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/ui/DiskSearchWindow.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/AdvancedSearchWindow.h"

namespace tavlo {

SearchModule::SearchModule(Services &services, MainWindow &window)
    : FeatureModule(services, window), m_advanced(std::make_unique<AdvancedSearchWindow>(services.playlists(), &window)),
      m_disk(std::make_unique<DiskSearchWindow>(services.adder(), &window))
{
    // Show, raise and activate: an open window comes to the front and takes keyboard focus.
    handle(Command::AdvancedSearch, [this] {
        m_advanced->show();
        m_advanced->raise();
        m_advanced->activateWindow();
    });
    connect(m_advanced.get(), &AdvancedSearchWindow::playRequested, this,
            [this](const QString &path) { this->services().playFileNow(path); });
    connect(m_advanced.get(), &AdvancedSearchWindow::addRequested, this, &SearchModule::add);
    // Runs through add, so the hits go in only if a playlist exists.
    connect(m_advanced.get(), &AdvancedSearchWindow::sendToNewPlaylistRequested, this, [this](const QStringList &paths) {
        // Named "Playlist N" without asking: the hits are already chosen.
        playlists().createPlaylist();
        add(paths);
    });

    handle(Command::Search, [this] {
        m_disk->show();
        m_disk->raise();
        m_disk->activateWindow();
    });
    connect(m_disk.get(), &DiskSearchWindow::browseRequested, this, [this] {
        const QString folder = this->services().prompts().chooseFolder(QStringLiteral("Search"));
        if (!folder.isEmpty())
            m_disk->setLocation(folder);
    });
    connect(m_disk.get(), &DiskSearchWindow::searchRequested, this, &SearchModule::searchDisk);
    // Queued: a scan queued behind the one that ended has started by then.
    connect(&services.adder().scanner(), &FolderScanner::finished, this, &SearchModule::diskSearchDone,
            Qt::QueuedConnection);
}

SearchModule::~SearchModule() = default;

void SearchModule::add(const QStringList &paths)
{
    // With no playlists at all, adding is skipped.
    if (playlists().count() > 0)
        services().adder().addFiles(paths);
}

void SearchModule::searchDisk()
{
    // The request is read before NewPlaylist runs, since that command may ask for a name.
    const ScanRequest request = m_disk->request();
    // A new playlist is made when none exists or when the window asks for one.
    if (playlists().count() == 0 || m_disk->addToNewPlaylist())
        commands().perform(Command::NewPlaylist);
    m_disk->hide();
    // No playlist when the new one's name was not given.
    if (playlists().current() < 0)
        return;
    // Set only when this window starts a scan; scans started elsewhere while the flag is clear
    // never bring the window back.
    m_diskScanning = true;
    services().adder().scan(request);
}

void SearchModule::diskSearchDone()
{
    // If another scan is still queued or running, wait for its finished signal instead.
    if (!m_diskScanning || services().adder().scanner().isRunning())
        return;
    m_diskScanning = false;
    // The main window comes forward first, so the search window ends up on top, ready for the next
    // search.
    window().bringToFront();
    m_disk->show();
    m_disk->raise();
    m_disk->activateWindow();
}

} // namespace tavlo
