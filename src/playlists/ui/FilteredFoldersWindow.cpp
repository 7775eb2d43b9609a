/*
 * Shows and edits the folder list held by FilteredFolders. The buttons only call the model (add,
 * remove, clear). The list widget is refilled only from the model's changed signal, so the display
 * follows the model and is never edited directly.
 */
#include "FilteredFoldersWindow.h"

#include "playlists/FilteredFolders.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlo {

FilteredFoldersWindow::FilteredFoldersWindow(FilteredFolders &folders, std::function<QString()> chooseFolder,
                                             QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_folders(folders),
      m_chooseFolder(std::move(chooseFolder))
{
    setObjectName(QStringLiteral("TForm9"));
    setWindowTitle(QStringLiteral("Filtered Folders"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_add = new QPushButton(QStringLiteral("Add Folder"), this);
    m_add->setObjectName(QStringLiteral("B1F9"));
    m_delete = new QPushButton(QStringLiteral("Delete Selected"), this);
    m_delete->setObjectName(QStringLiteral("B2F9"));
    m_clear = new QPushButton(QStringLiteral("Clear All"), this);
    m_clear->setObjectName(QStringLiteral("B3F9"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(420, 300);

    connect(m_add, &QPushButton::clicked, this, [this] {
        // With no chooser set, or an empty answer, nothing is added.
        const QString folder = m_chooseFolder ? m_chooseFolder() : QString();
        if (!folder.isEmpty())
            m_folders.add(folder);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        QList<int> rows;
        // Rows go in selection order, unsorted, and remove gets them all in one call.
        for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
            rows << index.row();
        m_folders.remove(rows);
    });
    // Clear goes straight to the model; its changed signal then empties the list.
    connect(m_clear, &QPushButton::clicked, &m_folders, &FilteredFolders::clear);
    connect(&m_folders, &FilteredFolders::changed, this, &FilteredFoldersWindow::fill);
    // First fill, since the list starts empty whatever the model holds.
    fill();
}

void FilteredFoldersWindow::fill()
{
    // Compares text and order item by item. For ["a","b"] against ["a","b"] it returns early and
    // keeps the selection, while ["a","b"] against ["b","a"] rebuilds.
    if (m_list->count() == m_folders.folders().size()) {
        bool same = true;
        for (int i = 0; same && i < m_list->count(); ++i)
            same = m_list->item(i)->text() == m_folders.folders()[i];
        if (same)
            return; // only the mode changed: the selection stays
    }
    // A rebuild drops the selection.
    m_list->clear();
    m_list->addItems(m_folders.folders());
}

} // namespace tavlo
