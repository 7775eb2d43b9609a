/*
 * Turns presses on selected rows or on tabs into drags, and interprets drags arriving over the row
 * views and the tab strip. One event filter sits on every view's viewport and on the tab bar and
 * routes each event to viewEvent or tabEvent; a left press records where it happened in m_pressAt,
 * which both paths share, and a move past the start-drag distance starts a QDrag carrying the
 * displayed playlist's selected rows or a tab index. An arriving drag is classified in a fixed
 * order: dragged entries first, then a dragged tab, then local file paths, and anything else is
 * refused. Entries dropped on the list move before the row under the pointer, entries dropped on
 * another tab are copied there (moved with Shift), tabs move along the strip, and files are handed
 * on through filesDropped. One row mark, reparented to whichever view is hovered, and one tab mark
 * show the landing place, and both are hidden on leave, on drop and when a drag ends.
 */
#include "PlaylistDragDrop.h"

#include "PlaylistArea.h"
#include "app/PlaylistDrops.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>

namespace tavlo {

namespace {
// The mark ignores the mouse so that the drag events it annotates still reach the widget beneath
// it; its fill takes the text colour so it stands out against the rows.
QWidget *makeMark(QWidget *parent, const char *name)
{
    auto *mark = new QWidget(parent);
    mark->setObjectName(QString::fromLatin1(name));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setAutoFillBackground(true);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
    mark->setPalette(palette);
    mark->hide();
    return mark;
}

bool isDragEvent(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop;
}
} // namespace

PlaylistDragDrop::PlaylistDragDrop(PlaylistArea &area, PlaylistSet &set, QTabBar *tabs, QList<QAbstractItemView *> views)
    : QObject(&area), m_area(area), m_set(set), m_tabs(tabs), m_views(std::move(views))
{
    // Drops are accepted on both the view and its viewport, and the filter watches the viewport
    // because that is where a scroll area's mouse and drag events arrive.
    for (QAbstractItemView *view : m_views) {
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }
    m_tabs->setAcceptDrops(true);
    m_tabs->installEventFilter(this);
    // The row mark starts on the first view's viewport and showRowMark moves it to whichever view
    // is hovered, so one mark serves both styles; at least one view must be given.
    m_rowMark = makeMark(m_views.first()->viewport(), "RowDropMark");
    m_tabMark = makeMark(m_tabs, "TabDropMark");
}

bool PlaylistDragDrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabs)
        return tabEvent(event);
    for (QAbstractItemView *view : m_views)
        if (watched == view->viewport())
            return viewEvent(view, event);
    return false;
}

void PlaylistDragDrop::hideMarks()
{
    m_rowMark->hide();
    m_tabMark->hide();
}

// ---- rows ------------------------------------------------------------------

bool PlaylistDragDrop::viewEvent(QAbstractItemView *view, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view->indexAt(press->position().toPoint());
        // A plain press on a selected row keeps the selection: it may be a drag's start.
        const bool plain = !(press->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        // Only a plain left press on an already selected row arms a row drag; any other press
        // disarms it, and returning false still lets the view handle the press.
        m_pressView = press->button() == Qt::LeftButton && plain && index.isValid() &&
                              view->selectionModel()->isRowSelected(index.row(), index.parent())
                          ? view
                          : nullptr;
        m_pressAt = press->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (m_pressView != view || !(move->buttons() & Qt::LeftButton))
            return false;
        // Moving on from a selected row drags the selection; the view would select instead.
        if ((move->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_pressView = nullptr;
            startRowDrag(view);
        }
        // While a drag is armed, shorter moves are swallowed as well, so the view does not extend
        // the selection while the pointer creeps.
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The view still receives the release, so a plain click on a selected row behaves as the
        // view decides.
        m_pressView = nullptr;
        return false;
    default:
        break;
    }
    if (!isDragEvent(event->type()))
        return false;
    if (event->type() == QEvent::DragLeave) {
        hideMarks();
        return true;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    const QPoint at = drop->position().toPoint();
    if (draggedEntries(data)) {
        const int target = rowTarget(view, data, at);
        if (event->type() == QEvent::Drop) {
            hideMarks();
            // A drop with no target returns without accepting it, so the drag source sees it
            // refused.
            if (target < 0)
                return true;
            const std::optional<DraggedEntries> dragged = draggedEntries(data);
            const QList<int> moved = moveEntriesBefore(m_set, dragged->playlist, dragged->rows, target);
            // Selecting the rows that were moved keeps the dragged entries selected at their new
            // places; an empty result leaves the selection as it was.
            if (!moved.isEmpty())
                m_area.selectRows(moved);
            drop->acceptProposedAction();
            return true;
        }
        auto *over = static_cast<QDragMoveEvent *>(event);
        // Near the ends the list scrolls, so every row can be reached.
        const int edge = view->viewport()->height() / 10;
        QScrollBar *bar = view->verticalScrollBar();
        if (at.y() < edge)
            bar->setValue(bar->value() - bar->singleStep());
        else if (at.y() > view->viewport()->height() - edge)
            bar->setValue(bar->value() + bar->singleStep());
        showRowMark(view, target >= 0 ? view->indexAt(at) : QModelIndex());
        // Entering is taken whatever lies under the pointer, or no move would follow.
        if (target >= 0 || event->type() == QEvent::DragEnter)
            over->acceptProposedAction();
        else
            over->ignore();
        return true;
    }
    // A tab dragged onto the rows has nowhere to land here, so it is refused.
    if (draggedTab(data)) {
        drop->ignore();
        return true;
    }
    const QStringList paths = droppedLocalPaths(data);
    if (paths.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Enter and move only accept; the paths are emitted once, on the drop itself.
    if (event->type() == QEvent::Drop)
        emit filesDropped(paths, drop->source());
    return true;
}

int PlaylistDragDrop::rowTarget(QAbstractItemView *view, const QMimeData *data, QPoint at) const
{
    const std::optional<DraggedEntries> dragged = draggedEntries(data);
    // Only entries dragged from the displayed playlist can be reordered here; entries from another
    // playlist give no target.
    if (!dragged || dragged->playlist != m_set.current())
        return -1;
    const QModelIndex index = view->indexAt(at);
    // Empty space and the selected rows, which are the ones being dragged, give no target; the
    // entries land before the row under the pointer, so no drop lands after the last row.
    if (!index.isValid() || view->selectionModel()->isRowSelected(index.row(), index.parent()))
        return -1;
    return index.row();
}

void PlaylistDragDrop::showRowMark(QAbstractItemView *view, const QModelIndex &index)
{
    if (!index.isValid()) {
        m_rowMark->hide();
        return;
    }
    QWidget *viewport = view->viewport();
    if (m_rowMark->parentWidget() != viewport)
        m_rowMark->setParent(viewport);
    // The mark spans the viewport's full width along the row's top edge: for a row whose rect
    // starts at y 40, it covers y 40 and 41.
    m_rowMark->setGeometry(0, view->visualRect(index).top(), viewport->width(), kRowMarkHeight);
    m_rowMark->show();
    m_rowMark->raise();
}

void PlaylistDragDrop::startRowDrag(QAbstractItemView *view)
{
    const QList<int> rows = m_area.selectedRows();
    if (rows.isEmpty() || m_set.current() < 0)
        return;
    // A drag needs a selection and a displayed playlist; otherwise the press simply does nothing
    // more.
    auto *drag = new QDrag(view); // Qt deletes it once the drag ends
    drag->setMimeData(entriesMimeData(m_set, m_set.current(), rows).release());
    // A file manager copies the files; moving within the list is ours to do.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    hideMarks();
}

// ---- tabs ------------------------------------------------------------------

bool PlaylistDragDrop::tabEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        // Only a left press on a tab arms a tab drag; -1 means none.
        m_pressTab = press->button() == Qt::LeftButton ? m_tabs->tabAt(press->position().toPoint()) : -1;
        m_pressAt = press->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        // Unlike the rows, moves below the threshold pass through, so the tab bar keeps handling
        // its own press and release.
        if (m_pressTab < 0 || !(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        const int tab = m_pressTab;
        // Disarming before the drag starts keeps later moves from starting it again.
        m_pressTab = -1;
        startTabDrag(tab);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressTab = -1;
        return false;
    default:
        break;
    }
    if (!isDragEvent(event->type()))
        return false;
    if (event->type() == QEvent::DragLeave) {
        hideMarks();
        // Returning false lets the tab bar see the leave as well.
        return false;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    const QMimeData *data = drop->mimeData();
    const QPoint at = drop->position().toPoint();
    const bool dropping = event->type() == QEvent::Drop;
    if (const std::optional<int> tab = draggedTab(data)) {
        // While a tab is hovered the drag is always accepted and the mark shown, even where
        // tabTarget would refuse; a drop is accepted either way but moves the playlist only for a
        // target of 0 or more.
        if (!dropping) {
            showTabMark(at);
            drop->acceptProposedAction();
            return true;
        }
        hideMarks();
        if (const int to = tabTarget(*tab, at); to >= 0)
            m_set.movePlaylist(*tab, to);
        drop->acceptProposedAction();
        return true;
    }
    if (const std::optional<DraggedEntries> entries = draggedEntries(data)) {
        const int to = m_tabs->tabAt(at);
        // Entries are taken only over a tab other than their own playlist's; DragEnter is always
        // accepted, or no DragMove would follow.
        const bool another = to >= 0 && to != entries->playlist;
        if (!dropping) {
            if (another || event->type() == QEvent::DragEnter)
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        if (another) {
            // A copy unless Shift asks for a move: nothing is lost by a slip of the hand.
            const bool move = drop->modifiers() & Qt::ShiftModifier;
            // Only a Blocked result is reported, through refused; other results pass silently.
            if (const EditResult r = copyEntriesTo(m_set, entries->playlist, entries->rows, to, move);
                r == EditResult::Blocked)
                emit refused(r);
            drop->acceptProposedAction();
        }
        return true;
    }
    // Files from outside go to the displayed list, as on the list itself.
    const QStringList paths = droppedLocalPaths(data);
    if (paths.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (dropping)
        emit filesDropped(paths, drop->source());
    return true;
}

int PlaylistDragDrop::tabTarget(int dragged, QPoint at) const
{
    const int d = m_tabs->tabAt(at);
    // The dragged index comes from the drag's data, so it is checked against the tab count.
    if (d < 0 || dragged < 0 || dragged >= m_tabs->count() || d == dragged)
        return -1;
    // For a tab whose right edge is at x 200, a pointer at x 180 gives 20, which is below 25 and
    // so counts as near the right edge.
    const bool nearRight = m_tabs->tabRect(d).right() - at.x() < kTabRightZone;
    // Dragging tab 3: over tab 1 away from its right edge gives 1, over tab 5 near its right edge
    // gives 5, and the other two cases give -1, as does the dragged tab itself.
    if (d < dragged && !nearRight)
        return d;
    if (d > dragged && nearRight)
        return d;
    return -1;
}

void PlaylistDragDrop::showTabMark(QPoint at)
{
    const int d = m_tabs->tabAt(at);
    if (d < 0) {
        m_tabMark->hide();
        return;
    }
    const QRect r = m_tabs->tabRect(d);
    const bool nearRight = r.right() - at.x() < kTabRightZone;
    // The mark hugs the tab's left edge, or its right edge when the pointer is near it: with a
    // right edge at 200 it spans x 198 to 200. It is drawn even over the dragged tab itself.
    m_tabMark->setGeometry(nearRight ? r.right() - kTabMarkWidth + 1 : r.left(), r.top(), kTabMarkWidth, r.height());
    m_tabMark->show();
    m_tabMark->raise();
}

void PlaylistDragDrop::startTabDrag(int tab)
{
    auto *drag = new QDrag(m_tabs); // Qt deletes it once the drag ends
    drag->setMimeData(tabMimeData(tab).release());
    // A tab drag offers only a move, and exec returns once the drag has ended.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    hideMarks();
}

} // namespace tavlo
