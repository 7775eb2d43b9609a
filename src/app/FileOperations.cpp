/*
 * Runs file commands on the selected entries of the displayed playlist: move, copy, trash,
 * clipboard, showing the location, conversion and replacing an entry with another file.
 * chosenFiles turns the selection into local paths, dropping addresses, empty paths and rows out
 * of range, and gives nothing for a loading playlist. Moves and copies run on one worker thread at
 * a time. Their Transfer record follows the starting playlist's tab meanwhile, and when the thread
 * ends the moved entries get their new paths and failures are reported. The Convert commands are
 * enabled only while some converter is set.
 */
#include "app/FileOperations.h"

#include "app/CommandDispatcher.h"
#include "app/ExternalApp.h"
#include "app/PlaylistCommands.h"
#include "app/PlaylistSelection.h"
#include "app/UserPrompts.h"
#include "metadata/MediaKinds.h"
#include "metadata/TrackInfoReader.h"
#include "platform/FileClipboard.h"
#include "platform/FileManager.h"
#include "platform/Trash.h"
#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QFileInfo>
#include <QMimeData>
#include <QThread>

namespace tavlo {

namespace {
using C = Command;
}

// One move or copy under way: what the worker reads and fills, and where
// the playlist it started from has gone meanwhile.
struct FileOperations::Transfer {
    TransferKind kind = TransferKind::Copy;
    QString folder;
    QStringList sources;
    // The starting playlist's index, kept current by the tracking connections; -1 once that
    // playlist is gone.
    int playlist = -1;
    // Set on this object's thread by cancelTransfer or the destructor and read by the worker,
    // hence atomic.
    std::atomic<bool> cancel{false};
    // Filled by the worker; read only after the thread has been waited for.
    TransferResult result;
    std::unique_ptr<QThread> thread;
    // The PlaylistSet connections that adjust playlist; they capture the raw Transfer pointer, so
    // they are cut before it is freed.
    std::vector<QMetaObject::Connection> tracking;
};

FileOperations::FileOperations(Parts parts, QObject *parent)
    : QObject(parent), m_(parts)
{
    CommandDispatcher &d = m_.commands;
    d.setHandler(C::MoveFilesTo, [this] { transfer(TransferKind::Move); });
    d.setHandler(C::CopyFilesTo, [this] { transfer(TransferKind::Copy); });
    d.setHandler(C::DeleteFiles, [this] { deleteFiles(); });
    d.setHandler(C::CopyToClipboard, [this] { copyToClipboard(); });
    d.setHandler(C::FileLocation, [this] { showLocation(); });
    d.setHandler(C::ConvertPlaylist, [this] { convert(true); });
    d.setHandler(C::ConvertSelected, [this] { convert(false); });
    d.setHandler(C::ReplaceWithFile, [this] { replaceWithFile(); });
    connect(&m_.options, &Options::changed, this, [this](OptionKey key) {
        if (key == opt::Playback_AConv || key == opt::Playback_VConv)
            updateConverters();
    });
    updateConverters();
}

FileOperations::~FileOperations()
{
    // A running worker is cancelled and waited for so it never writes into a freed Transfer; the
    // tracking lambdas are cut for the same reason.
    if (m_transfer) {
        m_transfer->cancel = true;
        m_transfer->thread->wait();
        for (const auto &c : m_transfer->tracking)
            disconnect(c);
    }
}

void FileOperations::setFileManager(std::unique_ptr<FileManager> manager)
{
    m_fileManager = std::move(manager);
    // Failures the file manager signals go to the user as errors.
    if (m_fileManager)
        connect(m_fileManager.get(), &FileManager::failed, this, [this](const QString &error) { m_.prompts->error(error); });
}

QString FileOperations::noConverterText()
{
    return QStringLiteral("No converter is set in the settings (Settings ▸ Playback).");
}

void FileOperations::updateConverters()
{
    // Either converter being set enables both Convert commands; convert then picks the one for the
    // first file's kind.
    const bool any = !m_.options.text(opt::Playback_AConv).trimmed().isEmpty() ||
                     !m_.options.text(opt::Playback_VConv).trimmed().isEmpty();
    m_.commands.setEnabled(C::ConvertPlaylist, any);
    m_.commands.setEnabled(C::ConvertSelected, any);
}

FileOperations::Chosen FileOperations::chosenFiles() const
{
    Chosen chosen;
    const PlaylistSet &set = m_.playlists;
    const int playlist = set.current();
    if (playlist < 0 || set.isLoading(playlist))
        return chosen;
    chosen.playlist = playlist;
    for (int row : m_.selection->selectedRows()) {
        if (row < 0 || row >= set.entryCount(playlist))
            continue;
        const QString path = set.field(playlist, row, Field::Path);
        // Addresses and empty paths are dropped together with their rows, so rows[i] and paths[i]
        // stay paired.
        if (path.isEmpty() || isAddress(path))
            continue;
        chosen.rows << row;
        chosen.paths << path;
    }
    return chosen;
}

void FileOperations::transfer(TransferKind kind)
{
    const Chosen chosen = chosenFiles();
    if (chosen.paths.isEmpty())
        return;
    // Checked after the selection, so an empty selection stays silent even while a transfer runs.
    if (m_transfer) {
        m_.prompts->refuse(QStringLiteral("Files are still being copied or moved; wait until that has finished."));
        return;
    }
    const bool moving = kind == TransferKind::Move;
    const QString folder = m_.prompts->chooseFolder(moving ? QStringLiteral("Move to") : QStringLiteral("Copy to"));
    if (folder.isEmpty())
        return;

    m_transfer = std::make_unique<Transfer>();
    Transfer *t = m_transfer.get();
    t->kind = kind;
    t->folder = folder;
    // Each file once, however many entries name it.
    for (const QString &path : chosen.paths)
        if (!t->sources.contains(path))
            t->sources << path;
    t->playlist = chosen.playlist;
    // The list's tab may move or go while the files travel.
    PlaylistSet &set = m_.playlists;
    // Removing the tracked playlist ends the path update; removing one before it shifts the index
    // down: tracked 3, removed 1, now 2.
    t->tracking.push_back(connect(&set, &PlaylistSet::playlistRemoved, this, [t](int index) {
        if (index == t->playlist)
            t->playlist = -1;
        else if (index < t->playlist)
            --t->playlist;
    }));
    t->tracking.push_back(connect(&set, &PlaylistSet::playlistInserted, this, [t](int index) {
        // An insert at or before the tracked index shifts it up: tracked 2, inserted at 2, now 3.
        if (t->playlist >= 0 && index <= t->playlist)
            ++t->playlist;
    }));
    t->tracking.push_back(connect(&set, &PlaylistSet::playlistsSwapped, this, [t](int a, int b) {
        if (t->playlist == a)
            t->playlist = b;
        else if (t->playlist == b)
            t->playlist = a;
    }));
    // After a reset no earlier index is valid.
    t->tracking.push_back(connect(&set, &PlaylistSet::playlistsReset, this, [t] { t->playlist = -1; }));

    // Called from the worker; the emit is queued to this object's thread, so transferProgress is
    // emitted there.
    auto progress = [this](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(this, [this, done, total] { emit transferProgress(done, total); }, Qt::QueuedConnection);
    };
    t->thread.reset(QThread::create([t, progress] {
        t->result = transferFiles(t->kind, t->sources, t->folder, t->cancel, progress);
    }));
    // Queued so transferDone runs on this object's thread, not in the finishing worker.
    connect(t->thread.get(), &QThread::finished, this, &FileOperations::transferDone, Qt::QueuedConnection);
    emit transferStarted(moving ? QStringLiteral("Moving files to %1").arg(folder)
                                : QStringLiteral("Copying files to %1").arg(folder),
                         int(t->sources.size()));
    t->thread->start();
}

void FileOperations::cancelTransfer()
{
    if (m_transfer)
        m_transfer->cancel = true;
}

void FileOperations::transferDone()
{
    if (!m_transfer)
        return;
    // finished comes from the thread before it has fully ended, so wait() ensures it has before
    // the thread object is destroyed.
    m_transfer->thread->wait();
    // Moved out first, so a new transfer may start even while the error dialog below is open.
    const std::unique_ptr<Transfer> t = std::move(m_transfer);
    for (const auto &c : t->tracking)
        disconnect(c);
    const TransferResult &r = t->result;

    PlaylistSet &set = m_.playlists;
    // Only moves change paths, and only while the starting playlist still exists.
    if (t->kind == TransferKind::Move && t->playlist >= 0 && t->playlist < set.count()) {
        // Found by the old path: rows may have come and gone meanwhile.
        for (const TransferResult::Done &moved : r.done) {
            if (moved.source == moved.target)
                continue;
            // Every entry with the old path is updated, since several entries may name one file.
            for (int row = 0, n = set.entryCount(t->playlist); row < n; ++row)
                if (set.field(t->playlist, row, Field::Path) == moved.source)
                    set.setField(t->playlist, row, Field::Path, moved.target);
        }
    }
    emit transferFinished();

    QStringList report;
    if (!r.clashes.isEmpty())
        report << QStringLiteral("%1 already holds a file of the same name; these files were left where they "
                                 "are:\n%2")
                      .arg(t->folder, r.clashes.join(u'\n'));
    if (!r.failures.isEmpty())
        report << (t->kind == TransferKind::Move ? QStringLiteral("These files could not be moved:\n")
                                                 : QStringLiteral("These files could not be copied:\n")) +
                      r.failures.join(u'\n');
    if (!report.isEmpty())
        m_.prompts->error(report.join(QStringLiteral("\n\n")));
}

void FileOperations::deleteFiles()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    // Refuses with the playlist's own reason when it cannot be edited.
    if (set.editable(current) != EditResult::Done)
        return m_.playlistCommands.refuse(set.editable(current));
    const Chosen chosen = chosenFiles();
    if (chosen.paths.isEmpty())
        return;
    if (!m_.prompts->confirm(QStringLiteral("Move %1 file(s) to the trash?").arg(chosen.paths.size())))
        return;
    QStringList failures;
    // trashFiles gives indexes into chosen.paths of the files trashed; through the paired rows,
    // only entries whose files went to the trash are removed.
    const QList<int> trashed = trashFiles(chosen.paths, &failures);
    QList<int> rows;
    for (int i : trashed)
        rows << chosen.rows[i];
    m_.playlistCommands.removeEntries(current, rows);
    if (!failures.isEmpty())
        m_.prompts->error(QStringLiteral("These files could not be moved to the trash:\n") + failures.join(u'\n'));
}

void FileOperations::copyToClipboard()
{
    const Chosen chosen = chosenFiles();
    if (chosen.paths.isEmpty())
        return;
    // No clipboard object has been given to this class.
    if (!m_clipboard) {
        m_.prompts->error(QStringLiteral("There is no clipboard without the player's window."));
        return;
    }
    m_clipboard->put(fileClipboardData(chosen.paths));
}

void FileOperations::showLocation()
{
    const Chosen chosen = chosenFiles();
    if (chosen.paths.isEmpty())
        return;
    // The session bus is reached only when a file is to be shown.
    if (!m_fileManager)
        setFileManager(std::make_unique<FileManager>());
    const QString error = m_fileManager->show(chosen.paths.first());
    if (!error.isEmpty())
        m_.prompts->error(error);
}

void FileOperations::convert(bool wholePlaylist)
{
    const Chosen chosen = chosenFiles();
    if (chosen.paths.isEmpty())
        return;
    // The first chosen file's extension decides: if it is in the audio extension list, the audio
    // converter runs for every path, otherwise the video one.
    const bool audio =
        extensionListContains(m_.options.text(opt::Associations_aExt), extensionText(chosen.paths.first()));
    const QString program = m_.options.text(audio ? opt::Playback_AConv : opt::Playback_VConv).trimmed();
    if (program.isEmpty()) {
        m_.prompts->error(audio ? QStringLiteral("No audio converter is set in the settings (Settings ▸ Playback).")
                                : QStringLiteral("No video converter is set in the settings (Settings ▸ Playback)."));
        return;
    }
    QStringList paths = chosen.paths;
    // Whole playlist: every entry's local path, selected or not; the selection only chose the kind
    // and required one local file.
    if (wholePlaylist) {
        paths.clear();
        const PlaylistSet &set = m_.playlists;
        for (int row = 0, n = set.entryCount(chosen.playlist); row < n; ++row) {
            const QString path = set.field(chosen.playlist, row, Field::Path);
            if (!path.isEmpty() && !isAddress(path))
                paths << path;
        }
    }
    // All paths go as separate arguments to a single run of the converter.
    const QString error = startExternalProgram(
        program, paths, audio ? QStringLiteral("Audio converter:") : QStringLiteral("Video converter:"));
    if (!error.isEmpty())
        m_.prompts->error(error);
}

void FileOperations::replaceWithFile()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    if (set.editable(current) != EditResult::Done)
        return m_.playlistCommands.refuse(set.editable(current));
    if (m_.selection->selectedRows().isEmpty())
        return;
    const QString file = m_.prompts->chooseFile(
        QStringLiteral("Replace with File"),
        fileDialogFilter(m_.options.text(opt::Associations_vExt), m_.options.text(opt::Associations_aExt)));
    if (file.isEmpty())
        return;
    // The dialog waited for the user; the list may have changed meanwhile.
    const QList<int> rows = m_.selection->selectedRows();
    // Gives up if another playlist is displayed, the selection emptied, or its first row now lies
    // past the end.
    if (set.current() != current || rows.isEmpty() || rows.first() >= set.entryCount(current))
        return;
    const int row = rows.first();
    TrackInfoReader reader(ExtensionLists::from(m_.options));
    // The path is made absolute before reading, and the current extension lists decide whether the
    // file gives an entry at all.
    const std::optional<TrackInfo> info = reader.read(QFileInfo(file).absoluteFilePath());
    if (!info) {
        m_.prompts->error(QStringLiteral("%1 gives no entry: it is no media file this player reads.").arg(file));
        return;
    }
    QStringList fields = entryFields(*info, row + 1);
    // The entry keeps its number in the list.
    fields[index(Field::NumT)] = set.field(current, row, Field::NumT);
    set.replaceEntry(current, row, fields);
}

} // namespace tavlo
