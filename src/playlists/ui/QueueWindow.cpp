/*
 * Shows a PlayQueue in a tool window and edits it from the list's selection. QueueModel turns the
 * queue's insert, remove and swap signals into view notices, keeping the row count last announced.
 * The buttons turn the sorted selected rows into queue calls. The Suspend box and the queue's
 * suspended state follow each other both ways. Layout is by hand: resizeEvent puts the list above
 * a strip of fixed-size buttons.
 */
#include "QueueWindow.h"

#include "playlists/PlayQueue.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>

#include <algorithm>

namespace tavlo {

namespace {

// The queue's rows as a four-column table, following the queue's signals.
class QueueModel : public QAbstractTableModel {
public:
    explicit QueueModel(PlayQueue &queue, QObject *parent) : QAbstractTableModel(parent), m_queue(queue)
    {
        // Seeded from the live count because later only the queue's signals change it.
        m_rows = m_queue.count();
        connect(&m_queue, &PlayQueue::itemsInserted, this, [this](int first, int count) {
            // The queue has already changed, so views are told of the range before m_rows takes
            // the new count.
            beginInsertRows({}, first, first + count - 1);
            m_rows = m_queue.count();
            endInsertRows();
        });
        connect(&m_queue, &PlayQueue::itemsRemoved, this, [this](int first, int count) {
            beginRemoveRows({}, first, first + count - 1);
            m_rows = m_queue.count();
            endRemoveRows();
        });
        connect(&m_queue, &PlayQueue::itemsSwapped, this, [this](int a, int b) {
            // A swap keeps the count, so only the span between the two rows is redrawn: swapping 5
            // and 2 redraws rows 2..5 in all four columns.
            emit dataChanged(index(std::min(a, b), 0), index(std::max(a, b), ColumnCount - 1));
        });
    }

    static constexpr int ColumnCount = 4;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Display text only, bounded by the queue's live count; the four columns give the item's
        // caption, playlist, path and duration as stored.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_queue.count())
            return {};
        const QueuedItem &item = m_queue.at(index.row());
        switch (index.column()) {
        case 0: return item.caption;
        case 1: return item.playlist;
        case 2: return item.path;
        case 3: return item.duration;
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Fixed captions; QueueModel keeps the base setHeaderData, which refuses every change.
        static const char *captions[ColumnCount] = {"File Name", "Playlist", "File Path", "Time"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromLatin1(captions[section]);
        return {};
    }

private:
    PlayQueue &m_queue;
    // The row count the view was last told of; the queue has already changed
    // when its signals arrive.
    int m_rows = 0;
};

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kBelowList = 30; // the list leaves this much of the client area for the buttons
constexpr int kButtonGap = 5;

} // namespace

QueueWindow::QueueWindow(PlayQueue &queue, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_queue(queue)
{
    setObjectName(QStringLiteral("TForm21"));
    setWindowTitle(QStringLiteral("Queue"));

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(new QueueModel(m_queue, m_list));
    m_list->header()->setStretchLastSection(false);
    const int widths[QueueModel::ColumnCount] = {150, 100, 150, 70};
    for (int c = 0; c < QueueModel::ColumnCount; ++c)
        m_list->setColumnWidth(c, widths[c]);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_delete = button("Button1", "Delete");
    m_clearAll = button("Button2", "Clear All");
    m_moveUp = button("Button3", "Move Up");
    m_moveDown = button("Button4", "Move Down");
    m_suspend = new QCheckBox(QStringLiteral("Suspend"), this);
    m_suspend->setObjectName(QStringLiteral("CheckBox1"));
    // Seeded before the toggled connection below, so this first setChecked does not call
    // setSuspended back.
    m_suspend->setChecked(m_queue.isSuspended());

    connect(m_delete, &QPushButton::clicked, this, &QueueWindow::deleteSelected);
    connect(m_clearAll, &QPushButton::clicked, &m_queue, &PlayQueue::clear);
    connect(m_moveUp, &QPushButton::clicked, this, [this] { move(true); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { move(false); });
    connect(m_suspend, &QCheckBox::toggled, &m_queue, &PlayQueue::setSuspended);
    // setChecked emits toggled only on a change, so the queue's echo of a toggle stops at the box.
    connect(&m_queue, &PlayQueue::suspendedChanged, m_suspend, &QCheckBox::setChecked);

    resize(500, 300);
}

QList<int> QueueWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model lists rows in selection order; sorting makes them ascending for remove
    // and for move, which takes the first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QueueWindow::deleteSelected()
{
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty())
        m_queue.remove(rows);
}

void QueueWindow::move(bool up)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // Only the lowest selected row moves: rows {3, 5} with Move Up call moveUp(3) and, if it
    // succeeds, select row 2 alone.
    const int row = rows.first();
    if (up ? m_queue.moveUp(row) : m_queue.moveDown(row))
        selectOnly(up ? row - 1 : row + 1);
}

void QueueWindow::selectOnly(int row)
{
    const QModelIndex index = m_list->model()->index(row, 0);
    // ClearAndSelect with Rows drops the rest of the selection and makes the whole row current and
    // selected.
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QueueWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // A 500×300 window gives a 500×270 list and buttons at y 275 with x at 5, 85, 165 and 245. The
    // Suspend box then sits at x 330, 165 wide. std::max keeps sizes from going negative in a tiny
    // window.
    const int listHeight = std::max(0, height() - kBelowList);
    m_list->setGeometry(0, 0, w, listHeight);
    const int y = listHeight + kButtonGap;
    int x = kButtonGap;
    for (QPushButton *b : {m_delete, m_clearAll, m_moveUp, m_moveDown}) {
        b->setGeometry(x, y, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
    m_suspend->setGeometry(x + kButtonGap, y, std::max(0, w - x - 2 * kButtonGap), kButtonHeight);
}

} // namespace tavlo
