/*
 * Presents Favorites as a two-column table model in a report list, and turns buttons and context
 * actions into calls on Favorites or into signals. FavoritesTable reads rows straight from
 * Favorites. On each changed signal it reports every cell changed when the count is the same, or
 * resets the view when the count differs. Row commands go through selectedRows and currentRow,
 * which read the view's selection and sort it. Playing and adding to a playlist are only emitted,
 * as a row or a list of paths.
 */
#include "OrganizeFavoritesWindow.h"

#include "ReportList.h"

#include "playlists/Favorites.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlo {

namespace {

// The favorites as a two-column table; the name column edits in place.
class FavoritesTable : public CaptionedTable {
public:
    FavoritesTable(Favorites &favorites, QObject *parent)
        : CaptionedTable({QStringLiteral("File Name"), QStringLiteral("File Path")}, parent), m_favorites(favorites)
    {
        // m_rows holds the count the view was last given, so changed can tell a rename or move
        // from an add or removal.
        m_rows = m_favorites.count();
        connect(&m_favorites, &Favorites::changed, this, [this] {
            // A rename or a move keeps the rows (and an open editor); a
            // changed count starts the view over.
            if (m_favorites.count() == m_rows) {
                if (m_rows > 0)
                    emit dataChanged(index(0, 0), index(m_rows - 1, 1));
                return;
            }
            // A different count, such as 3 rows becoming 4, resets the view to the new count.
            announceReset(m_favorites.count());
        });
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past the current count return an empty value instead of indexing items().
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() ||
            index.row() >= m_favorites.count())
            return {};
        const Favorite &f = m_favorites.items()[size_t(index.row())];
        return index.column() == 0 ? f.name : f.path;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = CaptionedTable::flags(index);
        // Only the name column is editable; the path stays read-only.
        return index.column() == 0 ? f | Qt::ItemIsEditable : f;
    }

    // A name with "=" is refused and the row keeps its old one.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Anything but an edit of the name column returns false without touching Favorites.
        return role == Qt::EditRole && index.column() == 0 && m_favorites.rename(index.row(), value.toString());
    }

private:
    Favorites &m_favorites;
};

} // namespace

OrganizeFavoritesWindow::OrganizeFavoritesWindow(Favorites &favorites, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_favorites(favorites)
{
    setObjectName(QStringLiteral("TForm10"));
    setWindowTitle(QStringLiteral("Organize Favorites"));

    // Only Rename edits; a double click plays.
    m_list = makeReportList(new FavoritesTable(m_favorites, nullptr), {180, 320}, this);
    // The context menu lists the actions added to the list below.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_rename = button("B1F10", "Rename");
    m_moveUp = button("B2F10", "Move Up");
    m_moveDown = button("B3F10", "Move Down");
    m_delete = button("B4F10", "Delete");
    m_addToPlaylist = button("B5F10", "Add to Playlist");
    m_clearAll = button("B6F10", "Clear All");
    m_addFile = button("B7F10", "Add File");

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_rename, m_moveUp, m_moveDown, m_delete, m_addToPlaylist, m_clearAll, m_addFile})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    auto rowAction = [this](const char *caption, auto slot) {
        auto *a = new QAction(QString::fromLatin1(caption), m_list);
        m_list->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Play uses currentRow, so with several rows selected one row is played.
    m_play = rowAction("Play", [this] {
        if (const int row = currentRow(); row >= 0)
            emit playRequested(row);
    });
    rowAction("Add to Playlist", [this] { addSelectedToPlaylist(); });
    rowAction("Delete", [this] { deleteSelected(); });

    // A double click plays the clicked row, whether or not it is selected.
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit playRequested(index.row());
    });
    // Opens the editor on the current row's name cell; the commit reaches Favorites through
    // setData.
    connect(m_rename, &QPushButton::clicked, this, [this] {
        if (const int row = currentRow(); row >= 0)
            m_list->edit(m_list->model()->index(row, 0));
    });
    connect(m_moveUp, &QPushButton::clicked, this, [this] { move(true); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { move(false); });
    connect(m_delete, &QPushButton::clicked, this, &OrganizeFavoritesWindow::deleteSelected);
    connect(m_addToPlaylist, &QPushButton::clicked, this, &OrganizeFavoritesWindow::addSelectedToPlaylist);
    connect(m_clearAll, &QPushButton::clicked, &m_favorites, &Favorites::clear);
    connect(m_addFile, &QPushButton::clicked, this, &OrganizeFavoritesWindow::chooseFile);

    resize(640, 300);
}

QList<int> OrganizeFavoritesWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows << i.row();
    // Sorted ascending; otherwise the order follows how the rows were selected.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int OrganizeFavoritesWindow::currentRow() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return -1;
    // The row the user last clicked among the selected ones.
    const int current = m_list->currentIndex().row();
    // With rows {1,4} selected, a current index of 4 gives 4, while a current index of 2 gives 1.
    return rows.contains(current) ? current : rows.first();
}

void OrganizeFavoritesWindow::move(bool up)
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The selection follows the moved favorite only when the move reports success, so moving up
    // from row 3 selects row 2.
    if (up ? m_favorites.moveUp(row) : m_favorites.moveDown(row))
        selectOnly(up ? row - 1 : row + 1);
}

void OrganizeFavoritesWindow::deleteSelected()
{
    const QList<int> rows = selectedRows();
    // Removes from highest to lowest so indices still pending keep naming the same favorites:
    // {1,3} removes 3 and then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_favorites.remove(*it);
}

void OrganizeFavoritesWindow::addSelectedToPlaylist()
{
    QStringList paths;
    for (int row : selectedRows())
        if (row < m_favorites.count())
            paths << m_favorites.items()[size_t(row)].path;
    if (!paths.isEmpty())
        emit addToPlaylistRequested(paths);
}

void OrganizeFavoritesWindow::chooseFile()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Open File(s)"), {},
                                                            m_filter ? m_filter() : QString());
    if (!files.isEmpty())
        addFile(files.first());
}

void OrganizeFavoritesWindow::addFile(const QString &path)
{
    if (!path.isEmpty())
        m_favorites.add({QFileInfo(path).fileName(), path});
}

void OrganizeFavoritesWindow::selectOnly(int row)
{
    // Replaces the selection with the whole row and makes it current, so currentRow returns it
    // next.
    m_list->selectionModel()->setCurrentIndex(m_list->model()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace tavlo
