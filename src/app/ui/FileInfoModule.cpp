/*
 * Runs the File Info window: opening it on a playlist row or an outside path, placing it, and
 * stepping through rows. Reading is asynchronous. fill sends the shown path to FileDetailsReader,
 * and shown applies the answer. save writes the tags, rescans the playlist entries that point at
 * the file, remembers what was written, and reads again, so the answer that follows a save does
 * not overwrite newer edits.
 */
#include "FileInfoModule.h"

#include "MainWindow.h"
#include "TrayIcon.h"
#include "app/CommandDispatcher.h"
#include "app/FolderPaneCommands.h"
#include "app/Services.h"
#include "metadata/FileProperties.h"
#include "metadata/PlaylistTotals.h"
#include "metadata/TrackInfoReader.h"
#include "metadata/ui/FileInfoWindow.h"
#include "platform/FileManager.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"

#include <QScreen>

#include <algorithm>

namespace tavlo {

FileInfoModule::FileInfoModule(Services &services, MainWindow &window, TrayIcon &tray)
    : FeatureModule(services, window), m_window(std::make_unique<FileInfoWindow>(&window)),
      m_reader(std::make_unique<FileDetailsReader>())
{
    handle(Command::FileInfo, [this] { openFromPlaylist(); });
    // The tray goes through the dispatcher, so it runs the same handler as the command.
    connect(&tray, &TrayIcon::filePropertiesRequested, this, [this] { commands().perform(Command::FileInfo); });
    // A folder pane file's properties are ours; a folder's stay the file manager's.
    connect(&services.folderPaneCommands(), &FolderPaneCommands::filePropertiesRequested, this,
            [this](const QString &path) { open(path, -1); });

    connect(m_reader.get(), &FileDetailsReader::ready, this, &FileInfoModule::shown);
    connect(m_window.get(), &FileInfoWindow::previousRequested, this, [this] { step(-1); });
    connect(m_window.get(), &FileInfoWindow::nextRequested, this, [this] { step(1); });
    connect(m_window.get(), &FileInfoWindow::saveRequested, this, &FileInfoModule::save);
    connect(m_window.get(), &FileInfoWindow::openFolderRequested, this, &FileInfoModule::openFolder);
}

FileInfoModule::~FileInfoModule() = default;

void FileInfoModule::setFileManager(std::unique_ptr<FileManager> manager)
{
    m_fileManager = std::move(manager);
    // Every file manager, including the one made on demand in openFolder, reports failures to the
    // user.
    connect(m_fileManager.get(), &FileManager::failed, this,
            [this](const QString &error) { services().prompts().error(error); });
}

void FileInfoModule::openFromPlaylist()
{
    const PlaylistSet &set = playlists();
    const int playlist = set.current();
    const QList<int> rows = services().selection().selectedRows();
    // The first selected row is used only when it is inside the current playlist; its row number
    // is kept for stepping.
    if (playlist >= 0 && !rows.isEmpty() && rows.first() < set.entryCount(playlist)) {
        open(set.field(playlist, rows.first(), Field::Path), rows.first());
        return;
    }
    // Without a selection, the file the video player shows, if any.
    open(player().video() ? player().playingFile() : QString(), -1);
}

void FileInfoModule::open(const QString &path, int entry)
{
    m_entry = entry;
    m_window->showFile(path);
    // The window is placed only when it first appears, so a window the user moved stays where it
    // is.
    if (!m_window->isVisible())
        placeOverMainWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    fill();
}

void FileInfoModule::placeOverMainWindow()
{
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(window().frameGeometry().center());
    // On the main window's monitor, whole where it fits.
    if (QScreen *screen = window().screen()) {
        const QRect area = screen->availableGeometry();
        // Clamps the frame inside the available area. For example, with an area from 0 to 1919 and
        // a frame 600 wide at x=1500, min(1500, 1319) gives 1319 and max(0, 1319) keeps it, so the
        // frame ends at the right edge.
        frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width())));
        frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height())));
    }
    m_window->move(frame.topLeft());
}

void FileInfoModule::step(int delta)
{
    const PlaylistSet &set = playlists();
    const int playlist = set.current();
    const int next = m_entry + delta;
    // Steps only for a window opened from a playlist row (m_entry >= 0). At either end of the
    // playlist nothing happens.
    if (m_entry < 0 || playlist < 0 || next < 0 || next >= set.entryCount(playlist))
        return;
    m_entry = next;
    PlaylistSelection &selection = services().selection();
    // The playlist's selection follows the window, so the list shows the file being viewed.
    selection.clearSelection();
    selection.selectRow(next);
    selection.scrollToRow(next);
    m_window->showFile(set.field(playlist, next, Field::Path));
    fill();
}

void FileInfoModule::fill()
{
    const QString path = m_window->path();
    if (path.isEmpty()) {
        // An empty path has nothing to read, and a read still running is cancelled.
        m_reader->cancel();
        return;
    }
    m_reader->request(path);
}

void FileInfoModule::shown(const QString &path, const QStringList &properties, const TagsOnFile &tags)
{
    // An answer for a file the window no longer shows is dropped.
    if (path != m_window->path())
        return;
    m_window->setProperties(properties);
    // The read after a save must not undo what the user changed since.
    const std::optional<SavedTags> saved = std::exchange(m_saved, std::nullopt);
    // m_saved is cleared either way, so only the first read after a save is checked. Its tags are
    // skipped only when that save was for this path and the edited fields have changed since.
    if (!saved || saved->path != path || m_window->editedTags() == saved->tags)
        m_window->setTags(tags);
}

void FileInfoModule::save()
{
    const QString path = m_window->path();
    if (path.isEmpty())
        return;
    const EditableTags edited = m_window->editedTags();
    // On failure nothing is refreshed or recorded, and the user's edits stay in the window.
    if (!saveTags(path, edited)) {
        services().prompts().error(QStringLiteral("The tags could not be saved to\n%1").arg(path));
        return;
    }
    // The entries are refreshed before the re-read, and m_saved is set before fill so that shown
    // can compare against it.
    refreshEntries(path);
    m_saved = SavedTags{path, edited};
    fill();
}

void FileInfoModule::refreshEntries(const QString &path)
{
    PlaylistSet &set = playlists();
    TrackInfoReader reader(ExtensionLists::from(options()));
    // Scans every playlist and collects each row whose path matches, then rescans those rows'
    // tags.
    for (int playlist = 0; playlist < set.count(); ++playlist) {
        QList<int> rows;
        for (int entry = 0; entry < set.entryCount(playlist); ++entry)
            if (set.field(playlist, entry, Field::Path) == path)
                rows << entry;
        if (!rows.isEmpty())
            rescanTags(set, playlist, rows, reader);
    }
}

void FileInfoModule::openFolder()
{
    const QString path = m_window->path();
    if (path.isEmpty())
        return;
    // Made on first use through setFileManager, so its failure signal is connected as well.
    if (!m_fileManager)
        setFileManager(std::make_unique<FileManager>());
    const QString error = m_fileManager->show(path);
    if (!error.isEmpty())
        services().prompts().error(error);
}

} // namespace tavlo
