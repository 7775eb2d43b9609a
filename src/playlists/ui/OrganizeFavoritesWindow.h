#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QPushButton;
class QTreeView;

namespace tavlo {

class Favorites;

// "Organize Favorites": the favorites as rows of name and path, renamed in
// place, reordered, deleted, sent to the playlist or played. A view over the
// favorites; what it cannot do itself (playing, adding to a playlist) it asks for.
class OrganizeFavoritesWindow : public QWidget {
    Q_OBJECT
public:
    explicit OrganizeFavoritesWindow(Favorites &favorites, QWidget *parent = nullptr);

    // The file types "Add File" offers, asked each time its dialog opens.
    void setFileFilter(std::function<QString()> filter) { m_filter = std::move(filter); }
    // What "Add File" does with the file chosen: a favorite named by the file name.
    void addFile(const QString &path);

    QTreeView *list() const { return m_list; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *moveUpButton() const { return m_moveUp; }
    QPushButton *moveDownButton() const { return m_moveDown; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *addToPlaylistButton() const { return m_addToPlaylist; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *addFileButton() const { return m_addFile; }
    QAction *playAction() const { return m_play; }

signals:
    void playRequested(int row);
    void addToPlaylistRequested(const QStringList &paths);

private:
    QList<int> selectedRows() const;
    int currentRow() const;
    void move(bool up);
    void deleteSelected();
    void addSelectedToPlaylist();
    void chooseFile();
    void selectOnly(int row);

    Favorites &m_favorites;
    std::function<QString()> m_filter;
    QTreeView *m_list = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_moveUp = nullptr;
    QPushButton *m_moveDown = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_addToPlaylist = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_addFile = nullptr;
    QAction *m_play = nullptr;
};

} // namespace tavlo
