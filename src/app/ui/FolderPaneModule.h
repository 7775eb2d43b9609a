#pragma once

#include "FeatureModule.h"
#include "platform/ui/DesktopClipboard.h"
#include "playlists/FolderNodes.h"

#include <QPoint>

#include <memory>

namespace tavlo {

class ExplorerWindow;
class FilteredFoldersWindow;
class FolderPaneMenu;
class FolderTreeView;

// The folder pane's menu and what hangs off it: the filtered-folders window,
// and the Explorer window the pane moves into (View ▸ Show ▸ Explorer).
// It joins the main window's pane at once; attach() hands the commands
// another tree (tests).
class FolderPaneModule : public FeatureModule {
public:
    FolderPaneModule(Services &services, MainWindow &window);
    ~FolderPaneModule() override;

    // The tree the commands act through; it shows the folder filter from now
    // on. Null lets go of it.
    void attach(FolderTreeView *view);
    void openMenu(const FolderNode &node, const QPoint &globalPos);
    // The tree's in-place edit of a name ended.
    void rename(const QString &path, const QString &newName);

    FolderPaneMenu &menu() const { return *m_menu; }
    FilteredFoldersWindow &filteredWindow() const { return *m_filteredWindow; }
    ExplorerWindow &explorer() const { return *m_explorer; }

private:
    void bindExplorer();

    DesktopClipboard m_clipboard;
    FolderTreeView *m_view = nullptr;
    std::unique_ptr<FolderPaneMenu> m_menu;
    std::unique_ptr<FilteredFoldersWindow> m_filteredWindow;
    std::unique_ptr<ExplorerWindow> m_explorer;
};

} // namespace tavlo
