#pragma once

#include "FeatureModule.h"

#include <memory>

class QAction;
class QMenu;

namespace tavlo {

class BookmarksWindow;
class OrganizeFavoritesWindow;
class TrayIcon;

// Favorites and bookmarks on screen: the Organize Favorites and Bookmarks
// windows, one item per favorite in the Favorites menu (and so in the tray's
// Favorites menu), each playing its file when chosen.
class FavoritesModule : public FeatureModule {
public:
    FavoritesModule(Services &services, MainWindow &window, TrayIcon &tray);
    ~FavoritesModule() override;

    OrganizeFavoritesWindow &organizeWindow() const { return *m_organize; }
    BookmarksWindow &bookmarksWindow() const { return *m_bookmarks; }
    // The Favorites menu's items for the favorites, in their order.
    QList<QAction *> favoriteItems() const;

private:
    void rebuildMenu();

    QMenu *m_menu = nullptr;
    // Where the favorites' items start in the menu.
    QAction *m_separator = nullptr;
    std::unique_ptr<OrganizeFavoritesWindow> m_organize;
    std::unique_ptr<BookmarksWindow> m_bookmarks;
};

} // namespace tavlo
