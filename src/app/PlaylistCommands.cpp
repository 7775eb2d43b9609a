/*
 * Registers the Playlist menu's handlers on the dispatcher, each working on the displayed playlist
 * (current()) or the playing one. Edits first check editable() and report a Blocked result through
 * refuse(). Deleting selected entries goes confirm, optional trash, then removeEntries. tabChosen
 * defers Play until the chosen playlist has loaded, guarded by a QPointer in case this object is
 * gone by then.
 */
#include "app/PlaylistCommands.h"

#include "app/CommandDispatcher.h"
#include "app/ExternalApp.h"
#include "app/PlaylistSelection.h"
#include "app/UserPrompts.h"
#include "platform/Trash.h"
#include "metadata/PlaylistTotals.h"
#include "playlists/PlayQueue.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QFileInfo>
#include <QPointer>

namespace tavlo {

namespace {
using C = Command;
}

PlaylistCommands::PlaylistCommands(Parts parts, QObject *parent) : QObject(parent), m_(parts)
{
    CommandDispatcher &d = m_.commands;
    PlaylistSet &set = m_.playlists;
    d.setHandler(C::NewPlaylist, [&set] { set.createPlaylist(); });
    // With no playlist displayed (current() < 0), nothing is deleted.
    d.setHandler(C::DeletePlaylist, [this, &set] {
        if (set.current() >= 0)
            refuse(set.deletePlaylist(set.current()));
    });
    d.setHandler(C::DeleteAllPlaylists, [this, &set] { refuse(set.deleteAll()); });
    // The editable check comes before the question, so a blocked playlist is refused without
    // asking first.
    d.setHandler(C::ClearAll, [this, &set] {
        const int current = set.current();
        if (set.editable(current) != EditResult::Done)
            return refuse(set.editable(current));
        if (m_.options.flag(opt::Interface_ConfirmD)
            && !m_.prompts->confirm(QStringLiteral("Do You really want to delete all the files?")))
            return;
        refuse(set.clearAll(current));
    });
    d.setHandler(C::DeleteSelected, [this] { deleteSelected(); });
    d.setHandler(C::NextPlaylist, [&set] { set.selectNext(); });
    d.setHandler(C::PreviousPlaylist, [&set] { set.selectPrevious(); });
    d.setHandler(C::MoveLeft, [&set] { set.moveLeft(set.current()); });
    d.setHandler(C::MoveRight, [&set] { set.moveRight(set.current()); });
    d.setHandler(C::BlockPlaylist, [&set] { set.toggleBlocked(set.current()); });
    d.setHandler(C::ExcludeFromShuffle, [&set] { set.toggleExcluded(set.current()); });
    // Only a valid playing playlist is shown, and its playing row is revealed only when that row
    // lies within the entry count.
    d.setHandler(C::ShowCurrent, [this, &set] {
        const int playlist = set.playingPlaylist();
        if (playlist < 0 || playlist >= set.count())
            return;
        set.selectPlaylist(playlist);
        const int entry = set.at(playlist).playingIndex;
        if (entry >= 0 && entry < set.entryCount(playlist))
            m_.selection->revealRow(entry);
    });
    d.setHandler(C::SelectAll, [this] { m_.selection->selectAllRows(); });
    d.setHandler(C::SelectNone, [this] { m_.selection->clearSelection(); });
    // Add to Queue: the selected entries of the displayed playlist, in list order.
    d.setHandler(C::AddToQueue, [this, &set] {
        if (set.current() >= 0)
            m_.queue.appendEntries(set, set.current(), m_.selection->selectedRows());
    });
    // The first selected entry; the option left empty turns the command off.
    d.setHandler(C::OpenInExternalApp, [this, &set] {
        const QString program = m_.options.text(opt::Playback_ExtAPP).trimmed();
        const QList<int> rows = m_.selection->selectedRows();
        if (program.isEmpty() || set.current() < 0 || rows.isEmpty())
            return;
        const QString error = openInExternalApp(program, set.field(set.current(), rows.first(), Field::Path));
        if (!error.isEmpty())
            m_.prompts->error(error);
    });
    // A non-negative result displays the last playlist in the set.
    d.setHandler(C::MissingTags, [&set] {
        if (collectMissingTags(set, set.current()) >= 0)
            set.selectPlaylist(set.count() - 1);
    });
}

// Order: the blocked check, the optional question, the empty-selection check, the optional trash
// step with its own question, then the removal.
void PlaylistCommands::deleteSelected()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    if (set.editable(current) != EditResult::Done)
        return refuse(set.editable(current));
    if (m_.options.flag(opt::Interface_ConfirmD)
        && !m_.prompts->confirm(QStringLiteral("Do You really want to delete the selected file(s)?")))
        return;
    const QList<int> rows = m_.selection->selectedRows();
    if (rows.isEmpty())
        return;
    if (m_.options.flag(opt::System_DelFF)) {
        // The files go to the desktop's trash, not beyond recall: a slip
        // can be undone from the file manager.
        if (!m_.prompts->confirm(QStringLiteral("Move %1 file(s) to the trash?").arg(rows.size())))
            return;
        QStringList paths, failed;
        for (int row : rows)
            paths << set.field(current, row, Field::Path);
        // If any file fails, every entry stays in the list, including entries whose files did go
        // to the trash.
        trashFiles(paths, &failed);
        if (!failed.isEmpty()) {
            m_.prompts->error(QStringLiteral("These files could not be moved to the trash:\n") + failed.join(u'\n'));
            return;
        }
    }
    removeEntries(current, rows);
}

void PlaylistCommands::removeEntries(int playlist, const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    // The selection is cleared before the rows are removed, since its row numbers would point at
    // other entries afterwards.
    m_.selection->clearSelection();
    m_.playlists.removeRows(playlist, rows);
    if (m_.options.flag(opt::Playlist_Spd))
        m_.commands.perform(C::Stop);
}

QList<int> trashFiles(const QStringList &paths, QStringList *failures)
{
    QList<int> gone;
    for (int i = 0; i < paths.size(); ++i) {
        QString why;
        // A path that no longer exists counts as gone, so its entry can still be removed.
        // `failures` may be null, and then reasons are dropped.
        if (!QFileInfo::exists(paths[i]))
            gone << i;
        else if (moveToTrash(paths[i], &why))
            gone << i;
        else if (failures)
            *failures << why;
    }
    return gone;
}

void PlaylistCommands::tabChosen(int playlist)
{
    if (!m_.options.flag(opt::Playlist_TabPress) || playlist < 0 || playlist >= m_.playlists.count())
        return;
    // The callback may run after this object is destroyed; the QPointer then reads null and
    // nothing happens. It plays only if the tab is still displayed and has entries.
    m_.playlists.whenLoaded(playlist, [self = QPointer<PlaylistCommands>(this)](int loaded) {
        // The user may have turned to another tab while this one was read.
        if (self && self->m_.playlists.current() == loaded && self->m_.playlists.entryCount(loaded) > 0)
            self->m_.commands.perform(C::Play);
    });
}

// Only Blocked is reported; any other result passes without a message.
void PlaylistCommands::refuse(EditResult result)
{
    if (result == EditResult::Blocked)
        m_.prompts->refuse(QStringLiteral("Playlist is blocked"));
}

} // namespace tavlo
