#pragma once

#include "playlists/PlaylistSet.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QAbstractItemView;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QMimeData;
class QModelIndex;
class QTabBar;
class QWidget;

namespace tavlo {

class PlaylistArea;

// Dragging in the playlist area: rows move within the list, rows dropped on
// another tab are copied there (moved with Shift), tabs move along the strip,
// and files from outside are handed on. Lines show where a drop would land.
class PlaylistDragDrop : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowMarkHeight = 2;
    static constexpr int kTabMarkWidth = 3;
    // The pointer within this many pixels of a tab's right edge aims after it.
    static constexpr int kTabRightZone = 25;

    PlaylistDragDrop(PlaylistArea &area, PlaylistSet &set, QTabBar *tabs, QList<QAbstractItemView *> views);

    // The marks, visible only while something is dragged over a place it may land.
    QWidget *rowMark() const { return m_rowMark; }
    QWidget *tabMark() const { return m_tabMark; }

signals:
    // Files and folders (local paths, in order) dropped on the list; `source`
    // is the widget they were dragged from when it is ours, else null.
    void filesDropped(const QStringList &paths, QObject *source);
    void refused(EditResult result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool viewEvent(QAbstractItemView *view, QEvent *event);
    bool tabEvent(QEvent *event);
    void startRowDrag(QAbstractItemView *view);
    void startTabDrag(int tab);
    // The row a drop at `at` of the view's viewport would land before; -1 when none may.
    int rowTarget(QAbstractItemView *view, const QMimeData *data, QPoint at) const;
    // Marks the top edge of the row of `index`; an invalid one hides the mark.
    void showRowMark(QAbstractItemView *view, const QModelIndex &index);
    // Where a tab dropped at `at` goes; -1 when it stays.
    int tabTarget(int dragged, QPoint at) const;
    void showTabMark(QPoint at);
    void hideMarks();

    PlaylistArea &m_area;
    PlaylistSet &m_set;
    QTabBar *m_tabs;
    QList<QAbstractItemView *> m_views;
    QWidget *m_rowMark = nullptr;
    QWidget *m_tabMark = nullptr;

    // A press that may become a drag.
    QPointer<QAbstractItemView> m_pressView;
    QPoint m_pressAt;
    int m_pressTab = -1;
};

} // namespace tavlo
