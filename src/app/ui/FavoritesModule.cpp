/*
 * Builds the Favorites and Bookmarks windows and connects them to the favorite commands. It routes
 * three commands to those windows and keeps the Favorites menu's items after its separator in step
 * with the favorites list. Because the tray shares that menu, every rebuild reaches the tray too.
 */
#include "FavoritesModule.h"

#include "MainWindow.h"
#include "MenuSet.h"
#include "TrayIcon.h"
#include "app/FavoriteCommands.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "metadata/FileAdder.h"
#include "metadata/MediaKinds.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/BookmarksWindow.h"
#include "playlists/ui/OrganizeFavoritesWindow.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QAction>
#include <QMenu>

namespace tavlo {

namespace {
QString menuCaption(QString text)
{
    // Doubles each ampersand so a name shows as written: "A&B" becomes "A&&B", which the menu
    // shows as A&B instead of A with an underlined B.
    return text.replace(u'&', QStringLiteral("&&"));
}

void present(QWidget &w)
{
    w.show();
    w.raise();
    w.activateWindow();
}
} // namespace

FavoritesModule::FavoritesModule(Services &services, MainWindow &window, TrayIcon &tray)
    : FeatureModule(services, window)
{
    FavoriteCommands &fav = services.favoriteCommands();
    m_organize = std::make_unique<OrganizeFavoritesWindow>(fav.favorites(), &window);
    // The filter is built at each call, so edits to the extension options apply the next time the
    // dialog opens.
    m_organize->setFileFilter([this] {
        return fileDialogFilter(options().text(opt::Associations_vExt), options().text(opt::Associations_aExt));
    });
    connect(m_organize.get(), &OrganizeFavoritesWindow::playRequested, &fav, &FavoriteCommands::playFavorite);
    connect(m_organize.get(), &OrganizeFavoritesWindow::addToPlaylistRequested, this, [this](const QStringList &paths) {
        // With no playlist current, one is made first so the added files have somewhere to go.
        if (playlists().current() < 0)
            playlists().createPlaylist();
        this->services().adder().addFiles(paths);
    });

    m_bookmarks = std::make_unique<BookmarksWindow>(fav.bookmarks(), [&fav] { return fav.here(); }, &window);
    connect(m_bookmarks.get(), &BookmarksWindow::playRequested, &fav, &FavoriteCommands::playBookmark);
    // Add Bookmark from a menu warns in the words of the language in use.
    fav.setNothingPlayingText([w = m_bookmarks.get()] { return w->nothingPlayingText(); });

    handle(Command::OrganizeFavorites, [this] { present(*m_organize); });
    handle(Command::Bookmarks, [this] { present(*m_bookmarks); });
    // Both commands open the same window.
    handle(Command::BookmarkViewer, [this] { present(*m_bookmarks); });

    // The fixed items, a separator, then one item per favorite; the tray's
    // Favorites menu takes the items after the separator each time it opens.
    m_menu = window.menus().menu(menu_id::Favorites);
    // The separator is added only once; everything after it belongs to rebuildMenu.
    m_separator = m_menu->addSeparator();
    tray.setFavoritesMenu(m_menu);
    connect(&fav.favorites(), &Favorites::changed, this, &FavoritesModule::rebuildMenu);
    rebuildMenu();
}

FavoritesModule::~FavoritesModule()
{
    // The text callback points into m_bookmarks, which is destroyed with this module, so it is
    // cleared here.
    services().favoriteCommands().setNothingPlayingText({});
}

QList<QAction *> FavoritesModule::favoriteItems() const
{
    const QList<QAction *> all = m_menu->actions();
    // Takes every action after the separator, in menu order.
    return all.mid(all.indexOf(m_separator) + 1);
}

void FavoritesModule::rebuildMenu()
{
    // Deleting an action also takes it out of the menu.
    for (QAction *item : favoriteItems())
        delete item;
    FavoriteCommands &fav = services().favoriteCommands();
    const std::vector<Favorite> &items = fav.favorites().items();
    for (int row = 0; row < int(items.size()); ++row) {
        QAction *item = m_menu->addAction(menuCaption(items[size_t(row)].name));
        // Each item plays its favorite by row. Rows stay correct because every change to the
        // favorites rebuilds the whole list of items.
        connect(item, &QAction::triggered, &fav, [&fav, row] { fav.playFavorite(row); });
    }
}

} // namespace tavlo
