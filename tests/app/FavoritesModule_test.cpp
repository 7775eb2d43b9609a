// Favorites and bookmarks on the running player: the Favorites menu, the
// tray's Favorites menu and the two windows, playing real generated files.
#include "app/FavoriteCommands.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/FavoritesModule.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "app/ui/NowPlayingModule.h"
#include "app/ui/TrayIcon.h"
#include "i18n/Language.h"
#include "i18n/LanguageFile.h"
#include "playback/Player.h"
#include "playlists/ui/BookmarksWindow.h"
#include "playlists/ui/OrganizeFavoritesWindow.h"
#include "settings/OptionKeys.h"
#include "support/MessageBoxCatcher.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// What an earlier test stored is gone before the player reads it.
struct NoStoredLists {
    // Listed as the first base, so the files are deleted before RunningPlayer starts the
    // application that reads them.
    NoStoredLists()
    {
        QFile::remove(paths::dataFolder() + "/favorites.ini");
        QFile::remove(paths::dataFolder() + "/bookmarks.ini");
    }
};

// One running application per test, on the audio engine, with helpers that reach the favorites
// module and its menu.
struct Player_ : NoStoredLists, test::RunningPlayer {
    Player_()
        : test::RunningPlayer("favorites", [](Application &a) {
              a.services().options().setFlag(opt::Audio_UseBASS, true);
              a.services().player().setAudioEngineEnabled(true);
              a.services().player().setOutputOverride(0);
          })
    {
    }
    FavoriteCommands &fav() { return app->services().favoriteCommands(); }
    FavoritesModule &module() { return app->favorites(); }
    QMenu *favoritesMenu() { return app->mainWindow().menus().menu(menu_id::Favorites); }
    // Only the favorite entries of the module, not the menu's fixed commands.
    QStringList menuCaptions()
    {
        QStringList captions;
        for (QAction *a : module().favoriteItems())
            captions << a->text();
        return captions;
    }
};

QStringList tones()
{
    // The directory and both five-second tones are made once per process and reused by later
    // tests.
    static const QString dir = test::freshDir("favorite-tones");
    QStringList paths;
    for (const char *name : {"first.wav", "second.wav"}) {
        paths << dir + "/" + name;
        if (!QFileInfo::exists(paths.back())) {
            EXPECT_TRUE(test::makeTone(paths.back(), 5.0, 440));
        }
    }
    return paths;
}

} // namespace

TEST(FavoritesModule, AfterMoveUpTheMovedFavoriteInTheMenuPlaysTheMovedFile)
{
    const QStringList files = tones();
    Player_ p;
    p.fav().favorites().add({"First", files[0]});
    p.fav().favorites().add({"Second & more", files[1]});
    // A single & in a QAction text marks a mnemonic, so the caption doubles it to show a literal
    // ampersand.
    EXPECT_EQ(p.menuCaptions(), (QStringList{"First", "Second && more"}));

    OrganizeFavoritesWindow &w = p.module().organizeWindow();
    p.app->mainWindow().action(Command::OrganizeFavorites)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect second = w.list()->visualRect(w.list()->model()->index(1, 0));
    // Clicking the second row makes it current, so Move Up acts on "Second & more".
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, second.center());
    w.moveUpButton()->click();
    // The menu follows the window's new order at once.
    ASSERT_EQ(p.menuCaptions(), (QStringList{"Second && more", "First"}));

    // The first menu item now plays the moved file, so items are bound to their new positions and
    // not to the order they were built in.
    p.module().favoriteItems().at(0)->trigger();
    EXPECT_EQ(p.app->services().player().playingFile(), files[1]);
    // The row menu plays the row it is on.
    w.playAction()->trigger();
    EXPECT_EQ(p.app->services().player().playingFile(), files[1]);
    p.module().favoriteItems().at(1)->trigger();
    EXPECT_EQ(p.app->services().player().playingFile(), files[0]);
}

TEST(FavoritesModule, ClearAllLeavesTheFixedItemsAndTheTrayShowsDots)
{
    Player_ p;
    // The fixed commands are counted before favorites are added, so the count after Clear All can
    // be checked against it.
    const int fixed = int(p.favoritesMenu()->actions().size());
    p.fav().favorites().add({"One", "/m/one.mp3"});
    p.fav().favorites().add({"Two", "/m/two.mp3"});
    TrayIcon &tray = p.app->nowPlaying().tray();
    // Emitting aboutToShow by hand makes the tray build its Favorites submenu as it would on
    // opening.
    emit tray.menu()->aboutToShow();
    QStringList shown;
    for (QAction *a : tray.favoritesMenu()->actions())
        shown << a->text();
    EXPECT_EQ(shown, (QStringList{"One", "Two"}));

    p.app->mainWindow().action(Command::OrganizeFavorites)->trigger();
    p.module().organizeWindow().clearAllButton()->click();
    EXPECT_EQ(p.favoritesMenu()->actions().size(), fixed);
    // The first three fixed actions must stay in this order after the list is cleared.
    const QList<QAction *> head = p.favoritesMenu()->actions().mid(0, 3);
    EXPECT_EQ(head, (QList<QAction *>{p.app->mainWindow().action(Command::AddToFavorites),
                                      p.app->mainWindow().action(Command::OrganizeFavorites),
                                      p.app->mainWindow().action(Command::Bookmarks)}));
    emit tray.menu()->aboutToShow();
    ASSERT_EQ(tray.favoritesMenu()->actions().size(), 1);
    // With no favorites, the tray submenu holds a single "..." item.
    EXPECT_EQ(tray.favoritesMenu()->actions()[0]->text(), "...");
}

// The warning is message 19 of the language in use, with no caption.
TEST(FavoritesModule, BookmarksAddWithNothingPlayingShowsTheLanguagesMessage)
{
    Player_ p;
    // The German language file from the source tree replaces the default texts, so the message
    // below comes from it.
    p.app->language().applyFile(
        "German.lng", LanguageFile::read(QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Language/German.lng")));
    const QString message = p.app->language().message(BookmarksWindow::kNothingPlayingMessage);
    ASSERT_EQ(message, "Es wird nichts abgespielt: keine Position für ein Lesezeichen.");
    BookmarksWindow &w = p.module().bookmarksWindow();
    p.app->mainWindow().action(Command::Bookmarks)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        test::MessageBoxCatcher boxes;
        w.addButton()->click();
        // The catcher records each box as text|caption; nothing after the bar means no caption.
        EXPECT_EQ(boxes.seen(), QStringList{message + "|"});
    }
    EXPECT_EQ(p.fav().bookmarks().count(), 0);
    // The menu's Add Bookmark says the same.
    {
        test::MessageBoxCatcher boxes;
        p.app->mainWindow().action(Command::AddBookmark)->trigger();
        EXPECT_EQ(boxes.seen(), QStringList{message + "|"});
    }
    EXPECT_EQ(p.fav().bookmarks().count(), 0);
}
