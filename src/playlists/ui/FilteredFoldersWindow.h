#pragma once

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

namespace tavlo {

class FilteredFolders;

// "Filtered Folders": the folder pane's filter list, to add a folder to,
// delete the selected ones from, or empty. Stays on top of the player.
class FilteredFoldersWindow : public QWidget {
    Q_OBJECT
public:
    // `chooseFolder` asks the user for a folder; empty when they decline.
    FilteredFoldersWindow(FilteredFolders &folders, std::function<QString()> chooseFolder, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *clearButton() const { return m_clear; }

private:
    void fill();

    FilteredFolders &m_folders;
    std::function<QString()> m_chooseFolder;
    QListWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_clear;
};

} // namespace tavlo
