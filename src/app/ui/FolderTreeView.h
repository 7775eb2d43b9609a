#pragma once

#include "playlists/FolderNodes.h"

#include <QString>

namespace tavlo {

// What the folder pane's menu asks of the tree that shows the folders.
class FolderTreeView {
public:
    virtual ~FolderTreeView() = default;

    // The selected node; invalid when none is.
    virtual FolderNode currentNode() const = 0;
    // Expands or collapses the selected node.
    virtual void toggleCurrent() = 0;
    // Starts editing the selected node's name in place; roots refuse.
    virtual void renameCurrent() = 0;
    // Lists a folder again when the tree shows its children.
    virtual void refreshFolder(const QString &folder) = 0;
    // Selects the node of a path the tree shows.
    virtual void selectPath(const QString &path) = 0;
    // Shows the folders the filter lets through, starting again from the roots.
    virtual void setFilter(const FolderFilter &filter) = 0;
};

} // namespace tavlo
