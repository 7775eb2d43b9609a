/*
 * Builds what around the folder pane needs the application's services: the pane's menu, the
 * filtered-folders window and the Explorer window the pane can be lent to. FolderPaneCommands in
 * the services is the hub. The module gives it the clipboard and the attached tree view, and gives
 * it the current node whenever the selection moves. Menu items, keys and the dispatcher therefore
 * all act on the same node. The destructor takes back what it handed out.
 */
#include "FolderPaneModule.h"

#include "ExplorerWindow.h"
#include "FolderPane.h"
#include "FolderPaneMenu.h"
#include "FolderTreeView.h"
#include "MainWindow.h"
#include "MenuSet.h"
#include "app/FolderPaneCommands.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "playlists/FilteredFolders.h"
#include "playlists/ui/FilteredFoldersWindow.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

namespace tavlo {

FolderPaneModule::FolderPaneModule(Services &services, MainWindow &window) : FeatureModule(services, window)
{
    FolderPaneCommands &commands = services.folderPaneCommands();
    commands.setClipboard(&m_clipboard);
    m_menu = std::make_unique<FolderPaneMenu>(*window.menus().menu(menu_id::FolderPane),
                                              [&window](Command c) { return window.action(c); }, playlists(),
                                              commands);

    // The folder chooser is passed as a callback, so the window asks the services' prompts only
    // when the user adds a folder.
    m_filteredWindow = std::make_unique<FilteredFoldersWindow>(
        services.filteredFolders(), [&services] { return services.prompts().chooseFolder(QStringLiteral("Add Folder")); },
        &window);
    handle(Command::ChooseFilteredFolders, [this] {
        m_filteredWindow->show();
        m_filteredWindow->raise();
    });
    // Filter changes reach whichever view is attached; with none attached they are ignored until
    // attach() applies the current filter.
    QObject::connect(&services.filteredFolders(), &FilteredFolders::changed, this, [this] {
        if (m_view)
            m_view->setFilter(this->services().filteredFolders().filter());
    });
    bindExplorer();

    FolderPane &pane = window.folderPane();
    attach(&pane);
    connect(&pane, &FolderPane::menuRequested, this, &FolderPaneModule::openMenu);
    connect(&pane, &FolderPane::renameRequested, this, &FolderPaneModule::rename);
    // Keys and the dispatcher act on the selected node, not only the menu.
    connect(pane.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, &pane] { this->services().folderPaneCommands().setNode(pane.currentNode()); });
}

FolderPaneModule::~FolderPaneModule()
{
    // The pane goes home before the window that holds it goes.
    m_explorer.reset();
    // The commands are not owned by this module, so they are cleared of pointers to its clipboard
    // and to the view it attached.
    FolderPaneCommands &commands = services().folderPaneCommands();
    commands.setClipboard(nullptr);
    commands.setView(nullptr);
}

void FolderPaneModule::attach(FolderTreeView *view)
{
    m_view = view;
    services().folderPaneCommands().setView(view);
    if (view)
        view->setFilter(services().filteredFolders().filter());
}

void FolderPaneModule::openMenu(const FolderNode &node, const QPoint &globalPos)
{
    m_menu->popup(node, globalPos);
}

void FolderPaneModule::rename(const QString &path, const QString &newName)
{
    services().folderPaneCommands().rename(path, newName);
}

void FolderPaneModule::bindExplorer()
{
    m_explorer = std::make_unique<ExplorerWindow>(&window());
    // Works as a toggle. With the pane lent out, closing the window leads to panelReleased, which
    // returns the pane and unchecks the action; otherwise the pane is lent and the action checked.
    handle(Command::ShowExplorer, [this] {
        if (m_explorer->panel()) {
            m_explorer->close();
            return;
        }
        m_explorer->showPanel(window().lendFolderPane());
        window().action(Command::ShowExplorer)->setChecked(true);
    });
    QObject::connect(m_explorer.get(), &ExplorerWindow::panelReleased, this, [this] {
        window().returnFolderPane();
        window().action(Command::ShowExplorer)->setChecked(false);
    });
}

} // namespace tavlo
