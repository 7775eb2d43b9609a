#pragma once

#include "FolderTreeView.h"
#include "playlists/FolderTree.h"

#include <QTreeView>

#include <memory>

namespace tavlo {

class MountWatch;
class Options;

// The folder pane: home, the user's folders, the mounted volumes and "/",
// each folder listed when it is expanded, showing its sub-folders and the
// files of the audio and video extension lists. It follows mounts as they
// come and go. Renaming is asked for, never done here.
class FolderPane : public QTreeView, public FolderTreeView {
    Q_OBJECT
public:
    // Sources left empty are the real file system.
    explicit FolderPane(Options &options, FolderTree::Sources sources = {}, QWidget *parent = nullptr);
    ~FolderPane() override;

    FolderTree &tree() { return *m_tree; }

    FolderNode currentNode() const override;
    void toggleCurrent() override;
    void renameCurrent() override;
    void refreshFolder(const QString &folder) override;
    void selectPath(const QString &path) override;
    void setFilter(const FolderFilter &filter) override;

signals:
    // A file (not a folder) was activated.
    void folderFileActivated(const QString &path);
    // A right click on a node, which is selected first.
    void menuRequested(const tavlo::FolderNode &node, const QPoint &globalPos);
    // The user typed a new name for a node; the tree keeps the old one until refreshed.
    void renameRequested(const QString &path, const QString &newName);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    class Delegate;

    void applyExtensions();
    void applySingleClick();
    void activate(const QModelIndex &index);
    void toggle(const QModelIndex &index);
    void selectHome();

    Options &m_options;
    std::unique_ptr<FolderTree> m_tree;
    std::unique_ptr<MountWatch> m_mounts;
    bool m_singleClick = false;
};

} // namespace tavlo
