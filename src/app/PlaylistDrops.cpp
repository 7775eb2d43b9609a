/*
 * Builds and reads the drag payloads for playlist rows and tabs, works out the new order for a
 * drop inside one list, copies or moves entries between playlists, and feeds dropped files and
 * folders to the file adder in turn. Each payload starts with the process id written by
 * withProcess, and a reader turns away any payload whose id is not its own. The rows of another
 * instance therefore arrive only through their file URLs. orderMovingBefore builds the permutation
 * that moveEntriesBefore hands to PlaylistSet::reorderEntries. DroppedFiles queues paths, stops at
 * a folder whose scan is still running and goes on when the scanner reports it finished.
 */
#include "app/PlaylistDrops.h"

#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace tavlo {

namespace {
// Sorts in place and drops repeats, so {5, 2, 5} becomes {2, 5}. Callers rely on this for
// binary_search and for first() and last() being the smallest and largest rows.
void sortUnique(QList<int> &rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

// The process a drag came from leads its payload, so only our own are read.
QByteArray withProcess(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The pid comes first so that fromThisProcess can read it before anything else, and the
    // caller's fields follow it.
    out << qint64(QCoreApplication::applicationPid());
    write(out);
    return bytes;
}

bool fromThisProcess(QDataStream &in)
{
    qint64 pid = 0;
    in >> pid;
    // A payload too short to hold the pid leaves the stream in a failed state, so it counts as
    // foreign whatever was read.
    return in.status() == QDataStream::Ok && pid == QCoreApplication::applicationPid();
}
} // namespace

std::unique_ptr<QMimeData> entriesMimeData(const PlaylistSet &set, int playlist, QList<int> rows)
{
    // The rows go into the payload sorted and without repeats, so the reader gets them in list
    // order.
    sortUnique(rows);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(drag_mime::Entries), withProcess([&](QDataStream &out) {
                      out << qint32(playlist) << rows;
                  }));
    QList<QUrl> files;
    // The row numbers go into the payload even when the playlist index is out of range. Only the
    // URL list is limited to real rows.
    if (playlist >= 0 && playlist < set.count()) {
        for (int row : rows) {
            if (row < 0 || row >= set.entryCount(playlist))
                continue;
            const QString path = set.field(playlist, row, Field::Path);
            // Only paths that are existing regular files become URLs. Addresses and missing files
            // are left out of what a file manager receives.
            if (QFileInfo(path).isFile())
                files << QUrl::fromLocalFile(path);
        }
    }
    // The URL format is set only when at least one file qualified.
    if (!files.isEmpty())
        data->setUrls(files);
    return data;
}

std::optional<DraggedEntries> draggedEntries(const QMimeData *data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(drag_mime::Entries)))
        return std::nullopt;
    QDataStream in(data->data(QString::fromLatin1(drag_mime::Entries)));
    if (!fromThisProcess(in))
        return std::nullopt;
    DraggedEntries dragged;
    qint32 playlist = -1;
    in >> playlist >> dragged.rows;
    // A payload cut short after the pid fails here and gives nothing, so a half-read playlist or
    // row list is never returned.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    dragged.playlist = playlist;
    return dragged;
}

std::unique_ptr<QMimeData> tabMimeData(int tab)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(drag_mime::Tab), withProcess([&](QDataStream &out) { out << qint32(tab); }));
    return data;
}

std::optional<int> draggedTab(const QMimeData *data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(drag_mime::Tab)))
        return std::nullopt;
    QDataStream in(data->data(QString::fromLatin1(drag_mime::Tab)));
    if (!fromThisProcess(in))
        return std::nullopt;
    qint32 tab = -1;
    in >> tab;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return int(tab);
}

// Non-file URLs such as http ones are skipped. The local paths keep the order the drop gave them.
QStringList droppedLocalPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// Worked case: count 6, moving {4, 1}, target 3. The moving rows sort to {1, 4}; the staying rows
// below 3 are 0 and 2; then come 1 and 4; then the staying rows from 3 on, which are 3 and 5. The
// result is {0, 2, 1, 4, 3, 5}, so the moved rows sit at positions 2 and 3, right before the old
// row 3.
std::vector<int> orderMovingBefore(int count, QList<int> moving, int target)
{
    sortUnique(moving);
    // The result is empty when the target is out of range, nothing moves, a moving row is out of
    // range, or the target is itself moving.
    if (target < 0 || target >= count || moving.isEmpty() || moving.first() < 0 || moving.last() >= count ||
        std::binary_search(moving.begin(), moving.end(), target))
        return {};
    std::vector<int> order;
    order.reserve(size_t(count));
    // binary_search is correct only because sortUnique sorted `moving` above.
    auto isMoving = [&moving](int row) { return std::binary_search(moving.begin(), moving.end(), row); };
    for (int row = 0; row < target; ++row)
        if (!isMoving(row))
            order.push_back(row);
    order.insert(order.end(), moving.begin(), moving.end());
    for (int row = target; row < count; ++row)
        if (!isMoving(row))
            order.push_back(row);
    return order;
}

QList<int> moveEntriesBefore(PlaylistSet &set, int playlist, const QList<int> &rows, int target)
{
    if (playlist < 0 || playlist >= set.count())
        return {};
    const std::vector<int> order = orderMovingBefore(set.entryCount(playlist), rows, target);
    // An empty order or a refused reorder both return an empty list, so the caller sees that
    // nothing moved.
    if (order.empty() || set.reorderEntries(playlist, order) != EditResult::Done)
        return {};
    // The moved entries stand together, after the stayers that were above the target.
    QList<int> sorted = rows;
    sortUnique(sorted);
    // The moved rows stand together in `order`, so the position of the smallest one gives the
    // start of the block. In the case above, row 1 is at index 2, and the result is {2, 3}.
    const int at = int(std::find(order.begin(), order.end(), sorted.first()) - order.begin());
    QList<int> moved;
    for (int i = 0; i < sorted.size(); ++i)
        moved << at + i;
    return moved;
}

EditResult copyEntriesTo(PlaylistSet &set, int from, const QList<int> &rows, int to, bool move)
{
    if (from < 0 || from >= set.count() || to < 0 || to >= set.count())
        return EditResult::NoPlaylist;
    // Copying a playlist onto itself reports Done and changes nothing.
    if (from == to)
        return EditResult::Done;
    QList<int> sorted = rows;
    sortUnique(sorted);
    const int count = set.entryCount(from);
    // Rows outside the source playlist are dropped before copying, so a stale drag payload cannot
    // reach past the list.
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(), [count](int r) { return r < 0 || r >= count; }),
                 sorted.end());
    if (sorted.isEmpty())
        return EditResult::Done;
    // The copy is appended before the source is checked with editable(). A move from a blocked
    // source therefore still fills `to`, keeps its own entries and returns the refusal.
    set.appendEntries(to, set.at(from).copyEntries(sorted));
    if (!move)
        return EditResult::Done;
    if (const EditResult r = set.editable(from); r != EditResult::Done)
        return r;
    const int playing = set.at(from).playingIndex;
    const bool playingLeaves = std::binary_search(sorted.begin(), sorted.end(), playing);
    // `above` counts the removed rows before the playing one. With playing 5 and removed {1, 3,
    // 7}, the entry stays, `above` is 2 and the mark moves to 3.
    const int above = int(std::lower_bound(sorted.begin(), sorted.end(), playing) - sorted.begin());
    set.removeRows(from, sorted);
    // With no playing entry (-1), the mark is left untouched.
    if (playing >= 0)
        set.setPlayingIndex(from, playingLeaves ? -1 : playing - above);
    return EditResult::Done;
}

// ---- dropped files ----------------------------------------------------------

DroppedFiles::DroppedFiles(FileAdder &adder, QObject *parent) : QObject(parent), m_adder(adder)
{
    // The scanner's finished signal may come from scans this object did not start. m_waiting and
    // isRunning ensure the queue resumes only after the folder it waits on.
    connect(&m_adder.scanner(), &FolderScanner::finished, this, [this] {
        if (m_waiting && !m_adder.scanner().isRunning()) {
            m_waiting = false;
            addPending();
        }
    });
}

void DroppedFiles::add(const QStringList &paths)
{
    // While a scan is being waited on, new paths just join the queue. The finished handler picks
    // them up later, which keeps the order given.
    m_pending << paths;
    if (!m_waiting)
        addPending();
}

void DroppedFiles::addPending()
{
    while (!m_pending.isEmpty()) {
        // A folder is taken on its own. When addFolder leaves no scan running, the loop goes
        // straight on; otherwise it returns and waits.
        if (QFileInfo(m_pending.first()).isDir()) {
            m_adder.addFolder(m_pending.takeFirst());
            if (m_adder.scanner().isRunning()) {
                m_waiting = true;
                return;
            }
            continue;
        }
        // The files up to the next folder together: one notice for what was left out.
        QStringList files;
        // A run of files up to the next folder goes to addFiles in one call.
        while (!m_pending.isEmpty() && !QFileInfo(m_pending.first()).isDir())
            files << m_pending.takeFirst();
        m_adder.addFiles(files);
    }
    // finished is emitted only once the queue is empty, never when the loop returns to wait on a
    // scan.
    emit finished();
}

} // namespace tavlo
