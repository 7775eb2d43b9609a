/*
 * A tool window listing Bookmarks as file and time, with buttons to add the current position,
 * delete the selected rows, clear all, and close. Bookmarks are loaded when the program shows the
 * window and saved when it hides it. BookmarksTable resets its rows on every Bookmarks::changed.
 * Playing is left to the owner through playRequested with a row number. m_here gives the current
 * position; when it is unset or returns nothing, Add shows the "nothing playing" refusal.
 */
#include "BookmarksWindow.h"

#include "ReportList.h"
#include "i18n/ui/WindowMessages.h"
#include "platform/ui/MessageBoxes.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace tavlo {

namespace {

// The bookmarks as rows of file and time (whole seconds).
class BookmarksTable : public CaptionedTable {
public:
    BookmarksTable(Bookmarks &bookmarks, QObject *parent)
        : CaptionedTable({QStringLiteral("File"), QStringLiteral("Time")}, parent), m_bookmarks(bookmarks)
    {
        // Taken at construction as well, since changed may not fire before the view first asks for
        // rows.
        m_rows = m_bookmarks.count();
        connect(&m_bookmarks, &Bookmarks::changed, this, [this] { announceReset(m_bookmarks.count()); });
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_bookmarks.count())
            return {};
        const Bookmark &b = m_bookmarks.items()[size_t(index.row())];
        return index.column() == 0 ? b.path : QString::number(b.seconds);
    }

private:
    Bookmarks &m_bookmarks;
};

} // namespace

BookmarksWindow::BookmarksWindow(Bookmarks &bookmarks, std::function<std::optional<Bookmark>()> here,
                                 QWidget *parent)
    : QWidget(parent, Qt::Tool), m_bookmarks(bookmarks), m_here(std::move(here))
{
    setObjectName(QStringLiteral("TForm35"));
    setWindowTitle(QStringLiteral("Bookmarks"));
    lng::useMessage(this, kNothingPlayingMessage,
                    QStringLiteral("Nothing is playing: there is no position to bookmark."));

    m_list = makeReportList(new BookmarksTable(m_bookmarks, nullptr), {350, 100}, this);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_play = new QAction(QStringLiteral("Play"), m_list);
    m_list->addAction(m_play);
    // The current row is played if it is among the selected ones; otherwise the first selected row
    // is.
    connect(m_play, &QAction::triggered, this, [this] {
        const QList<int> rows = selectedRows();
        const int current = m_list->currentIndex().row();
        if (!rows.isEmpty())
            emit playRequested(rows.contains(current) ? current : rows.first());
    });
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit playRequested(index.row());
    });

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // A button that is not auto-default does not become the default when focused, so it is not
        // pressed by Return.
        b->setAutoDefault(false);
        return b;
    };
    m_add = button("B1F35", "Add");
    m_delete = button("B2F35", "Delete");
    m_clearAll = button("B3F35", "Clear All");
    m_close = button("B4F35", "Close");
    connect(m_add, &QPushButton::clicked, this, &BookmarksWindow::add);
    // Rows go in selection order, unsorted.
    connect(m_delete, &QPushButton::clicked, this, [this] { m_bookmarks.remove(selectedRows()); });
    connect(m_clearAll, &QPushButton::clicked, &m_bookmarks, &Bookmarks::clear);
    connect(m_close, &QPushButton::clicked, this, &QWidget::hide);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_add, m_delete, m_clearAll})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(480, 300);
}

QString BookmarksWindow::nothingPlayingText() const
{
    return lng::message(this, kNothingPlayingMessage);
}

QList<int> BookmarksWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows << i.row();
    return rows;
}

void BookmarksWindow::add()
{
    // An unset m_here counts the same as nothing playing.
    if (const std::optional<Bookmark> bookmark = m_here ? m_here() : std::nullopt)
        m_bookmarks.add(*bookmark);
    else
        messages::refusal(this, nothingPlayingText());
}

// Only the program's own showing and hiding count: a window the desktop
// hides with its owner (minimized) keeps the rows it has.
void BookmarksWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_bookmarks.load();
}

void BookmarksWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing is saved unless the bookmarks were loaded. A failed save reports its error text.
    if (event->spontaneous() || !m_bookmarks.isLoaded())
        return;
    QString error;
    if (!m_bookmarks.save(&error))
        messages::error(this, error);
}

} // namespace tavlo
