#pragma once

#include "playlists/Favorites.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QPushButton;
class QTreeView;

namespace tavlo {

// "Bookmarks": files with a time in each, read from their file each time the
// window shows and stored when it hides. A view over the bookmarks; playing
// one is asked for.
class BookmarksWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNothingPlayingMessage = 19;

    // `here` is the playing file and its time, or nothing when nothing plays.
    BookmarksWindow(Bookmarks &bookmarks, std::function<std::optional<Bookmark>()> here, QWidget *parent = nullptr);

    // The warning "Add" shows with nothing playing, in the language in use.
    QString nothingPlayingText() const;

    QTreeView *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *closeButton() const { return m_close; }
    QAction *playAction() const { return m_play; }

signals:
    void playRequested(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void add();
    QList<int> selectedRows() const;

    Bookmarks &m_bookmarks;
    std::function<std::optional<Bookmark>()> m_here;
    QTreeView *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_close = nullptr;
    QAction *m_play = nullptr;
};

} // namespace tavlo
