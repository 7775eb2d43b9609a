#pragma once

#include "playlists/EntryStore.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlo {

class PlaylistSet;

// The playlist editor: one row per playlist in tab order (name, entry count)
// with whole-playlist operations from its context menu. The displayed
// playlist's row is drawn in blue. It keeps its own playlist clipboard, which
// is released when the window is closed.
class PlaylistEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlaylistEditorWindow(PlaylistSet &set, QWidget *parent = nullptr);
    ~PlaylistEditorWindow() override;

    // Rebuilds the rows and shows the window.
    void open();

    QTreeWidget *list() const { return m_list; }
    QAction *activateAction() const { return m_activate; }
    QAction *renameAction() const { return m_rename; }
    QAction *deleteAction() const { return m_delete; }
    QAction *addPlaylistAction() const { return m_add; }
    QAction *copyAction() const { return m_copy; }
    QAction *pasteAction() const { return m_paste; }
    QAction *cutAction() const { return m_cut; }

    bool hasCopiedPlaylist() const { return m_clipboard.has_value(); }

signals:
    // "Add Playlist": the application runs its New Playlist command (which may
    // ask for a name); the row appears when the playlist does.
    void newPlaylistRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    QTreeWidgetItem *makeRow(int playlist) const;
    void paintCurrent();
    void setCount(int playlist);
    QList<int> selectedRows() const;
    int selectedRow() const;
    void activate(int row);
    void startRename();
    void renamed(QTreeWidgetItem *item, int column);
    void deleteSelected();
    void copy(int row);
    void paste();
    void cut();
    void refuseBlocked();

    PlaylistSet &m_set;
    QTreeWidget *m_list = nullptr;
    QAction *m_activate = nullptr;
    QAction *m_rename = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_add = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_cut = nullptr;
    std::optional<EntryStore> m_clipboard;
    // Set while the window itself changes row texts, so only the user's edits count as renames.
    bool m_updating = false;
};

} // namespace tavlo
