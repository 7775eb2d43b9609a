#pragma once

#include "playlists/PlaylistSet.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace tavlo {

class FileAdder;

// What dragging rows and tabs carries. Only drags of this process count:
// another player's rows arrive as the files they name.
namespace drag_mime {
inline constexpr char Entries[] = "application/x-tavlo-entries";
inline constexpr char Tab[] = "application/x-tavlo-tab";
} // namespace drag_mime

struct DraggedEntries {
    int playlist = -1;
    QList<int> rows; // in list order
};

// Rows of `playlist` as a drag carries them: our own type, and the local
// files as a URI list, so a file manager copies them.
std::unique_ptr<QMimeData> entriesMimeData(const PlaylistSet &set, int playlist, QList<int> rows);
std::optional<DraggedEntries> draggedEntries(const QMimeData *data);
std::unique_ptr<QMimeData> tabMimeData(int tab);
std::optional<int> draggedTab(const QMimeData *data);
// The local paths of a URI list (file:// addresses only), in order.
QStringList droppedLocalPaths(const QMimeData *data);

// The order (entry at each new position) that puts `moving` of `count` rows,
// their order kept, right before `target`. Empty when that changes nothing
// the rule allows: `target` is no row or is one of the moving.
std::vector<int> orderMovingBefore(int count, QList<int> moving, int target);
// Moves `rows` of `playlist` before `target` (the playing mark stays on its
// entry) and returns the rows they stand at afterwards; empty when nothing moved.
QList<int> moveEntriesBefore(PlaylistSet &set, int playlist, const QList<int> &rows, int target);

// Appends the entries at `rows` of `from` to `to`. With `move` they leave
// `from` as Cut takes them: the playing mark stays on the playing entry, or
// goes when that entry left. A blocked `from` keeps its entries (Blocked).
EditResult copyEntriesTo(PlaylistSet &set, int from, const QList<int> &rows, int to, bool move);

// Dropped files and folders, added to the displayed playlist in the order
// given: a folder's scan runs to its end before what follows it is added.
class DroppedFiles : public QObject {
    Q_OBJECT
public:
    explicit DroppedFiles(FileAdder &adder, QObject *parent = nullptr);

    void add(const QStringList &paths);
    bool isAdding() const { return !m_pending.isEmpty() || m_waiting; }

signals:
    // Everything handed in so far is in.
    void finished();

private:
    void addPending();

    FileAdder &m_adder;
    QStringList m_pending;
    bool m_waiting = false;
};

} // namespace tavlo
