/*
 * Carries out the folder pane's menu commands on the node last passed to setNode, and keeps each
 * command's enabled and checked state in step with that node, the clip, the folder filter's mode
 * and the single-click option. Cut and Copy only remember a path in m_clip. Paste hands that path
 * to transferItem on a QThread owned by a Paste record; pasteDone is queued back to this object's
 * thread, reports the result and drops the record. Trash, rename and new folder change the disk at
 * once, then ask the view to list the changed folder again. The file manager is made on first use,
 * and ejecting goes through a replaceable function.
 */
#include "app/FolderPaneCommands.h"

#include "app/CommandDispatcher.h"
#include "app/ExternalApp.h"
#include "app/FavoriteCommands.h"
#include "app/UserPrompts.h"
#include "app/ui/FolderTreeView.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "platform/Drives.h"
#include "platform/FileClipboard.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"
#include "playlists/FilteredFolders.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "platform/Launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace tavlo {

namespace {
using C = Command;

// Text of a C errno value, decoded from the local 8-bit encoding that strerror returns.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// The mount point of the optical disc `path` lies on; empty when none.
QString discRoot(const QString &path)
{
    // Walks up one parent at a time from the cleaned absolute path, testing each level before the
    // stop check so "/" itself can count as a disc root. For /media/cd/music/a.flac it tests that
    // path, then /media/cd/music, then /media/cd, and returns the first one that is an optical
    // drive root.
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        if (isOpticalDriveRoot(p))
            return p;
        // Reaching the root, or an empty path, with no match means the path is on no disc.
        if (p == QLatin1String("/") || p.isEmpty())
            return {};
        p = parentOf(p);
    }
}

QString startEjecting(const QString &mountPoint)
{
    // The default ejector tries gio mount --eject first. Only when gio is missing does it fall
    // back to the plain eject program, given just the mount point. It returns empty once a program
    // is started, else text for the user.
    QString program = QStandardPaths::findExecutable(QStringLiteral("gio"));
    QStringList arguments{QStringLiteral("mount"), QStringLiteral("--eject"), mountPoint};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("eject"));
        arguments = {mountPoint};
    }
    if (program.isEmpty())
        return QStringLiteral("The disc cannot be ejected: neither gio nor eject is installed.");
    if (!launchDetached(program, arguments))
        return QStringLiteral("%1 could not be started to eject the disc.").arg(program);
    return {};
}

} // namespace

// One running paste. kind, source and folder are set before the thread starts. cancel is atomic
// because the destructor may set it while the worker runs. result is read only after the thread
// has been waited for.
struct FolderPaneCommands::Paste {
    TransferKind kind = TransferKind::Copy;
    QString source;
    QString folder;
    std::atomic<bool> cancel{false};
    TransferResult result;
    std::unique_ptr<QThread> thread;
};

// m_ejector starts as startEjecting, so Eject works without any call to setEjector.
FolderPaneCommands::FolderPaneCommands(Parts parts, QObject *parent)
    : QObject(parent), m_(std::move(parts)), m_ejector(startEjecting)
{
    CommandDispatcher &d = m_.commands;
    // Expand and Collapse both toggle the current tree item, so either one flips its open state.
    d.setHandler(C::PaneExpand, [this] {
        if (m_view)
            m_view->toggleCurrent();
    });
    d.setHandler(C::PaneCollapse, [this] {
        if (m_view)
            m_view->toggleCurrent();
    });
    d.setHandler(C::PanePlay, [this] { play(); });
    d.setHandler(C::PaneSendToPlaylist, [this] { sendToPlaylist(); });
    d.setHandler(C::PaneAddToNewPlaylist, [this] { addToNewPlaylist(); });
    d.setHandler(C::PaneAddToFavorites, [this] { addToFavorites(); });
    d.setHandler(C::PaneCut, [this] { remember(true); });
    d.setHandler(C::PaneCopy, [this] { remember(false); });
    d.setHandler(C::PanePaste, [this] { paste(); });
    d.setHandler(C::PaneDelete, [this] { trash(); });
    // A root node is never renamed, matching the disabled state that updateEnabled gives it.
    d.setHandler(C::PaneRename, [this] {
        if (m_view && !m_node.root)
            m_view->renameCurrent();
    });
    d.setHandler(C::PaneNewFolder, [this] { newFolder(); });
    d.setHandler(C::PaneCopyToClipboard, [this] { copyToClipboard(); });
    d.setHandler(C::PaneOpenInExternalApp, [this] { openInExternalApp(); });
    d.setHandler(C::PaneFileLocation, [this] { showLocation(); });
    d.setHandler(C::PaneProperties, [this] { showProperties(); });
    d.setHandler(C::PaneEject, [this] { eject(); });
    d.setHandler(C::AddToFilterList, [this] { addToFilterList(); });
    d.setHandler(C::FoldersShowAll, [this] { m_.filtered.setMode(FolderDisplayMode::All); });
    d.setHandler(C::FoldersFilteredOnly, [this] { m_.filtered.setMode(FolderDisplayMode::FilteredOnly); });
    d.setHandler(C::FoldersAllButFiltered, [this] { m_.filtered.setMode(FolderDisplayMode::AllButFiltered); });
    // Checks the menu item of the filter's current mode. It runs once now and again on each
    // FilteredFolders::changed, so a mode set elsewhere shows in the menu too.
    auto showMode = [this] {
        const FolderDisplayMode mode = m_.filtered.mode();
        m_.commands.setChecked(mode == FolderDisplayMode::All            ? C::FoldersShowAll
                               : mode == FolderDisplayMode::FilteredOnly ? C::FoldersFilteredOnly
                                                                         : C::FoldersAllButFiltered,
                               true);
    };
    showMode();
    connect(&m_.filtered, &FilteredFolders::changed, this, showMode);

    // The option follows the menu check when the command runs, and the option's changed signal
    // below sets the check back, so both stay in step whichever side changes.
    d.setHandler(C::PaneSingleClick, [this] {
        m_.options.setFlag(opt::Options_SingleClick, m_.commands.isChecked(C::PaneSingleClick));
    });
    d.setChecked(C::PaneSingleClick, m_.options.flag(opt::Options_SingleClick));
    connect(&m_.options, &Options::changed, this, [this](OptionKey key) {
        if (key == opt::Options_SingleClick)
            m_.commands.setChecked(C::PaneSingleClick, m_.options.flag(opt::Options_SingleClick));
    });
    // Sets the first enabled state from the default node and the empty clip.
    updateEnabled();
}

FolderPaneCommands::~FolderPaneCommands()
{
    // The worker holds a raw pointer into *m_paste, so it is asked to stop and waited for before
    // the record is destroyed with this object.
    if (m_paste) {
        m_paste->cancel = true;
        m_paste->thread->wait();
    }
}

void FolderPaneCommands::setNode(const FolderNode &node)
{
    m_node = node;
    updateEnabled();
}

void FolderPaneCommands::setFileManager(std::unique_ptr<FileManager> manager)
{
    m_fileManager = std::move(manager);
    // Failures from a replacement manager reach the user as errors, the same as the default
    // manager's.
    if (m_fileManager)
        connect(m_fileManager.get(), &FileManager::failed, this, [this](const QString &error) { m_.prompts->error(error); });
}

FileManager &FolderPaneCommands::fileManager()
{
    // The session bus is reached only when something is to be shown.
    if (!m_fileManager)
        setFileManager(std::make_unique<FileManager>());
    return *m_fileManager;
}

void FolderPaneCommands::updateEnabled()
{
    // folder and file split a valid node between them; belowRoot leaves out the pane's roots,
    // which cannot be deleted or renamed.
    const bool valid = m_node.isValid();
    const bool folder = valid && m_node.folder;
    const bool file = valid && !m_node.folder;
    const bool belowRoot = valid && !m_node.root;
    CommandDispatcher &d = m_.commands;
    d.setEnabled(C::PaneExpand, folder);
    d.setEnabled(C::PaneCollapse, folder);
    d.setEnabled(C::PanePlay, file);
    d.setEnabled(C::PaneAddToFavorites, file);
    // Paste needs a folder to land in and a clip. It stays off while a paste runs, because only
    // one Paste record is held.
    d.setEnabled(C::PanePaste, folder && hasClip() && !m_paste);
    d.setEnabled(C::PaneDelete, belowRoot);
    d.setEnabled(C::PaneRename, belowRoot);
    d.setEnabled(C::AddToFilterList, folder && !m_node.root);
    // onOpticalDisc walks the node's ancestors on every node change.
    d.setEnabled(C::PaneEject, valid && onOpticalDisc(m_node.path));
    for (C c : {C::PaneSendToPlaylist, C::PaneAddToNewPlaylist, C::PaneCut, C::PaneCopy, C::PaneNewFolder,
                C::PaneCopyToClipboard, C::PaneOpenInExternalApp, C::PaneFileLocation, C::PaneProperties})
        d.setEnabled(c, valid);
}

void FolderPaneCommands::refresh(const QString &folder)
{
    if (m_view)
        m_view->refreshFolder(folder);
}

bool FolderPaneCommands::onOpticalDisc(const QString &path)
{
    return !path.isEmpty() && !discRoot(path).isEmpty();
}

void FolderPaneCommands::play()
{
    if (m_node.isValid() && !m_node.folder)
        m_.playNow(m_node.path);
}

void FolderPaneCommands::sendToPlaylist()
{
    if (!m_node.isValid())
        return;
    // With no playlist there is nowhere to send to, so New Playlist runs first. The count is
    // checked again because the user may decline.
    if (m_.playlists.count() == 0) {
        // New Playlist may ask for the name; declined, nothing is added.
        m_.commands.perform(C::NewPlaylist);
        if (m_.playlists.count() == 0)
            return;
    }
    addNode();
}

void FolderPaneCommands::addToNewPlaylist()
{
    if (!m_node.isValid())
        return;
    // Success is judged by the playlist count growing, not by any result from New Playlist.
    const int before = m_.playlists.count();
    m_.commands.perform(C::NewPlaylist);
    if (m_.playlists.count() > before)
        addNode();
}

void FolderPaneCommands::addToPlaylist(int index)
{
    if (!m_node.isValid() || index < 0 || index >= m_.playlists.count())
        return;
    // Indexes out of range are ignored; a valid playlist is selected before the node is added.
    m_.playlists.selectPlaylist(index);
    addNode();
}

void FolderPaneCommands::addNode()
{
    // A file is added at once. A folder goes through the scanner, and while one scan runs a second
    // folder is refused, not queued.
    if (!m_node.folder) {
        m_.adder.addFile(m_node.path);
        return;
    }
    if (m_.adder.scanner().isRunning()) {
        m_.prompts->refuse(QStringLiteral("A folder is still being scanned; add this one when that scan has finished."));
        return;
    }
    m_.adder.addFolder(m_node.path);
}

void FolderPaneCommands::addToFavorites()
{
    // The favourite is named by the file name: /music/a.flac becomes a.flac, with the full path
    // beside it.
    if (m_node.isValid() && !m_node.folder)
        m_.favorites.favorites().add({QFileInfo(m_node.path).fileName(), m_node.path});
}

void FolderPaneCommands::remember(bool cut)
{
    if (!m_node.isValid())
        return;
    // Only the path and whether it was cut are remembered. Nothing on disk changes until Paste,
    // and a newer Cut or Copy replaces the clip.
    m_clip = {m_node.path, cut};
    updateEnabled();
}

void FolderPaneCommands::paste()
{
    if (!m_node.isValid() || !m_node.folder || !hasClip())
        return;
    if (m_paste) {
        m_.prompts->refuse(QStringLiteral("Files are still being pasted; wait until that has finished."));
        return;
    }
    // The record is made before the thread so the lambda can capture its address, which stays
    // valid until pasteDone or the destructor.
    m_paste = std::make_unique<Paste>();
    Paste *p = m_paste.get();
    p->kind = m_clip.cut ? TransferKind::Move : TransferKind::Copy;
    p->source = m_clip.path;
    p->folder = m_node.path;
    p->thread.reset(QThread::create([p] { p->result = transferItem(p->kind, p->source, p->folder, p->cancel); }));
    // finished is emitted from the worker thread; the queued connection makes pasteDone run on
    // this object's thread instead.
    connect(p->thread.get(), &QThread::finished, this, &FolderPaneCommands::pasteDone, Qt::QueuedConnection);
    // Paste is turned off before the thread starts, so it cannot be chosen again mid-run.
    updateEnabled();
    p->thread->start();
}

void FolderPaneCommands::pasteDone()
{
    if (!m_paste)
        return;
    // finished comes before the thread has fully returned, so wait() makes the QThread safe to
    // destroy along with the record.
    m_paste->thread->wait();
    // Taking the record out clears m_paste first, so updateEnabled turns Paste back on and a
    // repeated call returns at once.
    const std::unique_ptr<Paste> p = std::move(m_paste);
    const TransferResult &r = p->result;
    refresh(p->folder);
    // A move that moved anything also changed the source's folder. The clip is dropped only if it
    // still names this source as a cut, so a newer Copy or Cut is kept.
    if (p->kind == TransferKind::Move && !r.done.empty()) {
        refresh(parentOf(p->source));
        // What was cut is where it belongs now: a second Paste has nothing to move.
        if (m_clip.path == p->source && m_clip.cut)
            m_clip = {};
    }
    updateEnabled();
    // Clashes and failures become separate paragraphs of one error message. For example, one clash
    // and one failure give two blocks joined by a blank line.
    QStringList report;
    if (!r.clashes.isEmpty())
        report << QStringLiteral("%1 already holds a file of the same name; these files were left where they "
                                 "are:\n%2")
                      .arg(p->folder, r.clashes.join(u'\n'));
    if (!r.failures.isEmpty())
        report << (p->kind == TransferKind::Move ? QStringLiteral("These files could not be moved:\n")
                                                 : QStringLiteral("These files could not be copied:\n")) +
                      r.failures.join(u'\n');
    // Listeners hear of the end after the refresh and state update, and before the error is shown.
    emit pasteFinished();
    if (!report.isEmpty())
        m_.prompts->error(report.join(QStringLiteral("\n\n")));
}

void FolderPaneCommands::trash()
{
    if (!m_node.isValid() || m_node.root)
        return;
    const QString path = m_node.path;
    // Nothing moves without the user's confirmation; declining leaves the clip and view untouched.
    if (!m_.prompts->confirm(QStringLiteral("Move %1 to the trash?").arg(path)))
        return;
    QString error;
    if (!moveToTrash(path, &error)) {
        m_.prompts->error(QStringLiteral("It could not be moved to the trash: %1").arg(error));
        return;
    }
    // A clip naming the trashed path would paste a file that is gone, so the clip is dropped.
    if (m_clip.path == path)
        m_clip = {};
    refresh(parentOf(path));
}

void FolderPaneCommands::rename(const QString &path, const QString &newName)
{
    const QFileInfo info(path);
    // An empty or unchanged name ends the edit without any message.
    if (newName.isEmpty() || newName == info.fileName())
        return;
    const QString folder = info.absolutePath();
    const QString target = folder + u'/' + newName;
    const QString exists = QStringLiteral("Cannot reaname a file. Already exists");
    const QString failed = QStringLiteral("Cannot rename a file");
    // A slash would move the item into another folder, and "." or ".." name entries that already
    // exist, so these are refused before the disk is touched.
    if (newName.contains(u'/') || newName == QLatin1String(".") || newName == QLatin1String("..")) {
        m_.prompts->error(failed);
        return;
    }
    // isSymLink catches a dangling link, which exists() reports as absent.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        m_.prompts->error(exists);
        return;
    }
    // The look above can be overtaken: the rename itself never replaces.
    if (::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                    RENAME_NOREPLACE) != 0) {
        // EEXIST is reported as the name being taken; every other errno gets the general message.
        m_.prompts->error(errno == EEXIST ? exists : failed);
        return;
    }
    // The clip and the current node follow the new path, so a later Paste or command acts on the
    // renamed item.
    if (m_clip.path == path)
        m_clip.path = target;
    if (m_node.path == path)
        m_node.path = target;
    refresh(folder);
}

void FolderPaneCommands::newFolder()
{
    if (!m_node.isValid())
        return;
    // On a file, the new folder goes beside it in its parent, and the view selects that parent.
    const QString target = m_node.folder ? m_node.path : parentOf(m_node.path);
    if (!m_node.folder && m_view)
        m_view->selectPath(target);
    const QString name = m_.prompts->askText(QStringLiteral("New Folder"), QStringLiteral("Folder name:"));
    if (name.isEmpty())
        return;
    if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        m_.prompts->refuse(QStringLiteral("A folder name cannot be \".\" or \"..\" or hold \"/\"."));
        return;
    }
    const QString path = QDir(target).filePath(name);
    // A failure keeps the errno text, such as an existing name or a lack of permission. The mode
    // 0777 is narrowed by the process umask.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
        m_.prompts->error(QStringLiteral("The folder %1 could not be made: %2").arg(path, reason(errno)));
        return;
    }
    refresh(target);
}

void FolderPaneCommands::copyToClipboard()
{
    if (!m_node.isValid())
        return;
    if (!m_clipboard) {
        m_.prompts->error(QStringLiteral("There is no clipboard without the player's window."));
        return;
    }
    // The clipboard gets the single node path in the file-clipboard format.
    m_clipboard->put(fileClipboardData({m_node.path}));
}

void FolderPaneCommands::openInExternalApp()
{
    if (!m_node.isValid())
        return;
    // The program comes from the Playback_ExtAPP option, and any error text is shown as it is.
    const QString error = tavlo::openInExternalApp(m_.options.text(opt::Playback_ExtAPP), m_node.path);
    if (!error.isEmpty())
        m_.prompts->error(error);
}

void FolderPaneCommands::showLocation()
{
    if (!m_node.isValid())
        return;
    // A folder shows selected in its parent, as a file does in its folder.
    const QString error = fileManager().show(m_node.path);
    if (!error.isEmpty())
        m_.prompts->error(error);
}

void FolderPaneCommands::showProperties()
{
    if (!m_node.isValid())
        return;
    // Regular files go to the player's own File Info; folders and anything else go to the file
    // manager.
    if (QFileInfo(m_node.path).isFile()) {
        emit filePropertiesRequested(m_node.path);
        return;
    }
    const QString error = fileManager().showProperties(m_node.path);
    if (!error.isEmpty())
        m_.prompts->error(error);
}

void FolderPaneCommands::eject()
{
    // The mount point is looked up again here, not taken from the enabled state.
    const QString root = m_node.isValid() ? discRoot(m_node.path) : QString();
    if (root.isEmpty())
        return;
    const QString error = m_ejector(root);
    if (!error.isEmpty())
        m_.prompts->error(error);
}

void FolderPaneCommands::addToFilterList()
{
    // Same test as the command's enabled state: a valid folder below the roots.
    if (m_node.isValid() && m_node.folder && !m_node.root)
        m_.filtered.add(m_node.path);
}

} // namespace tavlo
