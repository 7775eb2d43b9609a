/*
 * Drives the main window through a Fixture that builds options from optional ini text in a fresh
 * folder, then a file adder, the playlist commands, the window and its prompts, in that order.
 * Each test works the window the way a user or the rest of the program would: through perform()
 * with a Command, through child widgets found by object name, or through synthetic mouse, key,
 * wheel and enter events. It then checks the widgets, the playlist set, the dispatcher's checked
 * play mode or the options written back by writeState(). Modal boxes and file dialogs are answered
 * from timers that fire inside their own event loops.
 */
#include "app/CommandDispatcher.h"
#include "app/PlaybackCommands.h"
#include "app/PlaylistCommands.h"
#include "app/ui/CommandActions.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "app/ui/WindowPrompts.h"
#include "playlists/FolderTree.h"
#include "playlists/PlayQueue.h"
#include "video/ui/VideoPanel.h"
#include "metadata/FileAdder.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/FolderPaneSteps.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QWheelEvent>
#include "video/ui/SeekSlider.h"
#include <QSignalSpy>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Owns everything a MainWindow needs. Members are destroyed in reverse declaration order, so the
// prompts go before the window, and the window goes before the commands, set and options it was
// built over. actions is initialized from commands, so commands must stay declared above it.
struct Fixture {
    explicit Fixture(const QByteArray &ini = {})
    {
        const QString dir = test::freshDir("window");
        // An empty ini writes no file, so Options loads its defaults as on a first start.
        // Otherwise the text becomes options.ini before loading.
        if (!ini.isEmpty())
            test::writeAll(dir + "/options.ini", ini);
        // The window's first-start placement centers it in the 1600 by 1000 screen given here.
        options = std::make_unique<Options>(dir + "/options.ini", OptionsContext{dir, dir, 1600, 1000});
        options->load();
        adder = std::make_unique<FileAdder>(set, *options);
        // The playlist commands come first: the window replaces the handlers it does more for.
        playlistCommands = std::make_unique<PlaylistCommands>(
            PlaylistCommands::Parts{commands, *options, set, queue, selection, userPrompts});
        window = std::make_unique<MainWindow>(*options, set, *adder, commands, actions);
        prompts = std::make_unique<WindowPrompts>(window.get());
        selection = window.get();
        userPrompts = prompts.get();
    }
    void show()
    {
        window->show();
        // Waiting for exposure lets layout, visibility and geometry settle before a test reads
        // them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window's controls by the names the language files know them by.
    template <class T>
    T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        // A missing child fails the test, but null is still returned, so the caller decides
        // whether to stop.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTabBar *tabs() const { return child<QTabBar>("TabControl1"); }
    QTreeView *list() const { return child<QTreeView>("ListView1"); }
    QTreeView *folders() const { return child<QTreeView>("ShellTreeView1"); }
    QLineEdit *renameEditor() const { return child<QLineEdit>("RenameEdit"); }
    PlaylistSet set;
    std::unique_ptr<Options> options;
    std::unique_ptr<FileAdder> adder;
    CommandDispatcher commands;
    CommandActions actions{commands};
    PlayQueue queue;
    PlaylistSelection *selection = nullptr;
    UserPrompts *userPrompts = nullptr;
    std::unique_ptr<PlaylistCommands> playlistCommands;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowPrompts> prompts;
};

// Opens the folder pane from its "/" root down to `folder`, each level as its
// listing arrives, and gives the folder's node; invalid when a level never shows.
} // namespace

TEST(MainWindow, FirstStartUsesTheDefaults)
{
    Fixture f;
    f.show();
    EXPECT_EQ(f.window->objectName(), "TForm1");
    EXPECT_EQ(f.window->windowTitle(), "Tavlo Media Player");
    EXPECT_EQ(f.window->size(), QSize(900, 600));
    // Centered on the 1600×1000 screen given to Options: 800 − 450 = 350 and 500 − 300 = 200.
    EXPECT_EQ(f.window->pos(), QPoint(1600 / 2 - 450, 1000 / 2 - 300));
    EXPECT_TRUE(f.window->isVideoMode());
    EXPECT_TRUE(f.window->statusBar()->isVisible());
    // Column 0 holds the playing mark, so only columns 1 to kColumns are checked as shown by
    // default.
    for (int c = 1; c <= MainWindow::kColumns; ++c)
        EXPECT_FALSE(f.list()->isColumnHidden(c)) << c;
    EXPECT_FALSE(f.tabs()->isVisible()); // no playlists yet

    f.window->writeState();
    EXPECT_EQ(f.options->integer(opt::Positions_P1), 100);
    EXPECT_EQ(f.options->integer(opt::Positions_P2), 100);
    EXPECT_EQ(f.options->integer(opt::View_PanelH), 100);
    EXPECT_TRUE(f.options->flag(opt::View_FullSize));
    EXPECT_EQ(f.options->integer(opt::Columns_Title), 100);
}

TEST(MainWindow, RestoresAndWritesBackItsLayout)
{
    // CRLF-separated sections. Only some columns get a stored place or width; Album, with none,
    // keeps its own place.
    const QByteArray ini = "[Positions]\r\nTop=40\r\nLeft=30\r\nWidth=1000\r\nHeight=700\r\nP1=220\r\n"
                           "[Columns]\r\nArtist=180\r\nTitle=250\r\nArtistIndex=1\r\nTitleIndex=2\r\n"
                           "PathIndex=3\r\nNumTIndex=12\r\nFpH=0\r\nGrH=0\r\n"
                           "[View]\r\nFullSize=0\r\nStatusBar=0\r\nLay=2\r\n[Toolbar]\r\nBar=0\r\n";
    Fixture f(ini);
    f.show();
    const QHeaderView *h = f.list()->header();
    EXPECT_EQ(f.window->geometry().size(), QSize(1000, 700));
    EXPECT_EQ(f.window->pos(), QPoint(30, 40));
    EXPECT_FALSE(f.window->isVideoMode());
    EXPECT_FALSE(f.window->statusBar()->isVisible());
    EXPECT_EQ(h->visualIndex(0), 0); // the playing mark stays first
    EXPECT_EQ(h->logicalIndex(1), 3); // Artist
    EXPECT_EQ(h->logicalIndex(2), 1); // Title
    EXPECT_EQ(h->logicalIndex(3), 11); // File Path
    EXPECT_EQ(h->logicalIndex(4), 4);  // Album: no stored place, keeps its own
    EXPECT_EQ(h->logicalIndex(11), 2); // "#" before Ext, which had no stored place
    // sectionSize takes a logical index: 3 is Artist, whose stored width is 180.
    EXPECT_EQ(h->sectionSize(3), 180);
    EXPECT_TRUE(f.list()->isColumnHidden(11));
    EXPECT_TRUE(f.list()->isColumnHidden(8));

    // Writing back gives the stored places unchanged, Title's stored 250, and the hidden Path
    // column's default width.
    f.window->writeState();
    EXPECT_EQ(f.options->integer(opt::Positions_Width), 1000);
    EXPECT_EQ(f.options->integer(opt::Positions_Left), 30);
    EXPECT_EQ(f.options->integer(opt::Columns_ArtistIndex), 1);
    EXPECT_EQ(f.options->integer(opt::Columns_TitleIndex), 2);
    EXPECT_EQ(f.options->integer(opt::Columns_PathIndex), 3);
    EXPECT_EQ(f.options->integer(opt::Columns_Title), 250);
    EXPECT_EQ(f.options->integer(opt::Columns_Path), 100); // hidden columns keep their width
    EXPECT_FALSE(f.options->flag(opt::Columns_FpH));
    EXPECT_EQ(f.options->integer(opt::Columns_PIndex), 0);
    EXPECT_EQ(f.options->integer(opt::View_Lay), 2);
    EXPECT_FALSE(f.options->flag(opt::Toolbar_Bar));
    EXPECT_FALSE(f.options->flag(opt::View_StatusBar));
    EXPECT_EQ(f.options->integer(opt::Positions_P1), 220);

    // A second window over what the first wrote comes up the same.
    EXPECT_TRUE(f.options->save());
    // The second fixture starts on its own fresh folder. Its options are then replaced by a
    // reading of the file the first one saved, and its window is rebuilt over them; selection is
    // repointed at the new window.
    Fixture reread;
    reread.options = std::make_unique<Options>(f.options->path(), f.options->context());
    reread.options->load();
    reread.window = std::make_unique<MainWindow>(*reread.options, reread.set, *reread.adder, reread.commands, reread.actions);
    reread.selection = reread.window.get();
    reread.show();
    // Visual place 1 again shows logical 3, Artist. sectionSize(1) is Title's 250, since it takes
    // a logical index.
    EXPECT_EQ(reread.list()->header()->logicalIndex(1), 3);
    EXPECT_EQ(reread.list()->header()->sectionSize(1), 250);
}

TEST(MainWindow, AHundredThousandEntriesScroll)
{
    // FullSize=0 turns video mode off, so the playlist list is the view shown.
    Fixture f("[View]\r\nFullSize=0\r\n");
    Playlist big;
    big.name = "Big";
    QStringList lines;
    // Twelve fields make one entry, so 100000 entries need 1.2 million strings. Reserving avoids
    // regrowing the list while it fills.
    lines.reserve(12 * 100000);
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("Title %1").arg(i) << QString::number(i + 1) << "Artist" << "Album" << "1"
              << "2024" << "03:00" << "Rock" << "320 kbps" << "f.mp3" << QStringLiteral("/m/%1.mp3").arg(i)
              << "mp3";
    // The flat list is read twelve fields per entry: entry i gets title "Title i" and number i +
    // 1.
    big.appendRawLines(lines);
    std::vector<Playlist> v;
    v.push_back(std::move(big));
    // The one playlist is installed, with the one at 0 shown.
    f.set.reset(std::move(v), 0);
    f.show();
    QTreeView *list = f.list();
    EXPECT_EQ(list->model()->rowCount(), 100000);
    // processEvents lets the scroll and relayout finish before indexAt reads the viewport.
    list->scrollToBottom();
    QApplication::processEvents();
    // A point just above the viewport's bottom edge finds the last visible row. Any row past 99950
    // shows the view reached the end without relying on an exact row height.
    const QModelIndex last = list->indexAt(QPoint(40, list->viewport()->height() - 4));
    ASSERT_TRUE(last.isValid());
    EXPECT_GT(last.row(), 99950);
    EXPECT_EQ(list->model()->index(99999, 1).data().toString(), "Title 99999");
    // Row 99999 is entry i = 99999, whose number field was i + 1 = 100000.
    EXPECT_EQ(list->model()->index(99999, PlaylistListModel::NumberColumn).data().toString(), "100000");
}

TEST(MainWindow, TabsFollowThePlaylistSet)
{
    Fixture f("[View]\r\nFullSize=0\r\n");
    f.show();
    // Each NewPlaylist adds a tab and makes it current, so the second one is "Playlist 2" at index
    // 1.
    f.window->perform(Command::NewPlaylist);
    f.window->perform(Command::NewPlaylist);
    QTabBar *tabs = f.tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->tabText(1), "Playlist 2");
    EXPECT_EQ(tabs->currentIndex(), 1);

    tabs->setCurrentIndex(0); // the user clicks a tab
    EXPECT_EQ(f.set.current(), 0);
    // MoveRight moves the current playlist one place right, and the selection follows it:
    // "Playlist 1" goes from 0 to 1 and stays current.
    f.window->perform(Command::MoveRight);
    EXPECT_EQ(tabs->tabText(0), "Playlist 2");
    EXPECT_EQ(tabs->tabText(1), "Playlist 1");
    EXPECT_EQ(tabs->currentIndex(), 1);

    // With no playlists left, the bar hides itself as on a first start.
    f.window->perform(Command::DeleteAllPlaylists);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_FALSE(tabs->isVisible());
}

TEST(MainWindow, InlineRenameFiltersAndCommitsOnAClickOutside)
{
    Fixture f("[View]\r\nFullSize=0\r\n");
    f.show();
    f.set.createPlaylist("Old");
    f.window->perform(Command::RenamePlaylist);
    QLineEdit *edit = f.renameEditor();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), "Old");
    // Selecting all makes the typed keys replace "Old" instead of adding to it.
    edit->selectAll();
    // The editor drops /, :, * and ?, so "Ne/w:*Na?me" arrives as "NewName".
    QTest::keyClicks(edit, "Ne/w:*Na?me");
    EXPECT_EQ(edit->text(), "NewName");
    // A click on the list, outside the editor, commits the name to both the set and the tab rather
    // than cancelling it.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(f.set.at(0).name, "NewName");
    EXPECT_EQ(f.tabs()->tabText(0), "NewName");
}

TEST(MainWindow, BlockedPlaylistIsRefusedWithAMessage)
{
    Fixture f("[View]\r\nFullSize=0\r\n");
    f.show();
    // A playlist named "#Live" is the case DeletePlaylist has to refuse.
    f.set.createPlaylist("#Live");
    QString seen;
    // perform() blocks in the message box's own event loop, so a zero-time timer fires inside it.
    // The timer reads the text and title, then presses Ok so perform() can return.
    QTimer::singleShot(0, [&seen] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = box->text() + u'|' + box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    f.window->perform(Command::DeletePlaylist);
    // The box has the message but an empty title, joined here with "|".
    EXPECT_EQ(seen, "Playlist is blocked|");
    EXPECT_EQ(f.set.count(), 1);
    // Refusing must not leave the rename editor open either.
    EXPECT_FALSE(f.renameEditor()->isVisible());
}

TEST(MainWindow, LayoutsMoveThePaneAndTheVideoPanel)
{
    // Layouts are numbered in the options: 3 puts the pane on the right, and LayoutRDual writes
    // back as 2.
    Fixture f("[View]\r\nFullSize=0\r\nLay=3\r\n");
    f.show();
    auto *split = f.window->findChild<QSplitter *>("MainSplitter");
    auto *pane = f.window->findChild<QWidget *>("LeftPane");
    ASSERT_TRUE(split && pane);
    EXPECT_EQ(split->indexOf(pane), 1); // "T-Right": the pane on the right, with the video
    EXPECT_TRUE(f.window->videoPanel()->isVisible());

    // LDual hides the video panel and TLeft shows it; both keep the pane first in the splitter.
    f.window->perform(Command::LayoutLDual);
    EXPECT_EQ(split->indexOf(pane), 0);
    EXPECT_FALSE(f.window->videoPanel()->isVisible());
    f.window->perform(Command::LayoutTLeft);
    EXPECT_EQ(split->indexOf(pane), 0);
    EXPECT_TRUE(f.window->videoPanel()->isVisible());
    f.window->perform(Command::LayoutRDual);
    // writeState() records the chosen layout by its number, 2 for RDual.
    f.window->writeState();
    EXPECT_EQ(f.options->integer(opt::View_Lay), 2);
}

TEST(MainWindow, AtMostOnePlayModeIsChecked)
{
    Fixture f;
    for (Command c : {Command::RepeatAll, Command::ShuffleAlbums, Command::ShuffleFolders})
        f.window->bindCommand(c, [] {}); // commands are enabled once bound
    // With no mode checked, the dispatcher reports plain sequential play.
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::Sequential);
    // The items the Play menu shows, found by their component names.
    QMenu *play = f.window->menus().menu("PlayBtn");
    ASSERT_NE(play, nullptr);
    QAction *albums = nullptr, *folders = nullptr;
    for (QAction *a : play->actions()) {
        if (a->objectName() == "ShuffleAlbums1")
            albums = a;
        if (a->objectName() == "ShuffleFolders1")
            folders = a;
    }
    ASSERT_TRUE(albums && folders);
    albums->trigger();
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::ShuffleAlbums);
    // Triggering RepeatAll through the window's own action unchecks the Play menu's albums item.
    // The modes exclude each other whichever way they are chosen.
    f.window->action(Command::RepeatAll)->trigger();
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::RepeatAll);
    EXPECT_FALSE(albums->isChecked());
    folders->trigger();
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::ShuffleFolders);
    folders->trigger(); // unchecking the checked one is plain sequential play
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::Sequential);
}

TEST(MainWindow, FolderPaneListsMediaFilesAndPlaysTheActivatedOne)
{
    // Four files, of which only the .wav and .mkv match the patterns under aExt and vExt given
    // below; .txt and .jpg match neither.
    const QString media = test::freshDir("pane");
    for (const char *name : {"song.wav", "clip.mkv", "notes.txt", "cover.jpg"})
        test::writeAll(media + "/" + QString::fromLatin1(name), "x");
    Fixture f("[Associations]\r\naExt=*.wav; *.flac\r\nvExt=*.mkv\r\n");
    f.show();
    QAbstractItemModel *tree = f.folders()->model();
    // The persistent index stays valid while the model keeps changing as listings arrive and
    // filters change.
    const QPersistentModelIndex folder = test::openInPane(f.folders(), media);
    ASSERT_TRUE(folder.isValid());
    // Listing is asynchronous, so the test waits up to 5 seconds for the two matching files.
    ASSERT_TRUE(test::waitFor([&] { return tree->rowCount(folder) == 2; }, 5000)) << tree->rowCount(folder);
    QStringList shown;
    for (int r = 0; r < tree->rowCount(folder); ++r)
        shown << tree->index(r, 0, folder).data().toString();
    // The pane sorts by name, clip.mkv before song.wav, so song.wav is row 1.
    EXPECT_EQ(shown, (QStringList{"clip.mkv", "song.wav"}));

    QSignalSpy activated(f.window.get(), &MainWindow::folderFileActivated);
    // Return on a file row plays it through folderFileActivated, carrying the full path.
    f.folders()->setCurrentIndex(tree->index(1, 0, folder));
    QTest::keyClick(f.folders(), Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toString(), media + "/song.wav");
    f.folders()->setCurrentIndex(folder);
    QTest::keyClick(f.folders(), Qt::Key_Return);
    EXPECT_EQ(activated.size(), 1) << "a folder is not played";

    // New lists take effect at once.
    f.options->setText(opt::Associations_vExt, "*.avi");
    // Changing vExt to *.avi drops clip.mkv and leaves only song.wav. The pane refilters without
    // being reopened.
    EXPECT_TRUE(test::waitFor([&] { return tree->rowCount(folder) == 1; }, 5000));
}

TEST(MainWindow, WheelOutsideTheListsIsTheWindowsAndTheSeekBarDoesNotMoveByIt)
{
    Fixture f;
    f.set.createPlaylist();
    f.window->perform(Command::VideoMode); // the list must be showing
    f.show();
    QSignalSpy turned(f.window.get(), &MainWindow::wheelTurned);
    // Builds a wheel event at the target's centre, with a vertical angle delta and the given
    // modifiers.
    auto wheel = [&](QWidget *target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint local = target->rect().center();
        QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        // Up the parents until someone takes it, as Qt does for a real wheel.
        for (QWidget *w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            // Each receiver must see the event accepted on arrival. A widget that ignores it
            // clears the flag, and the loop moves on to its parent, stopping at the window.
            e.accept();
            QApplication::sendEvent(w, &e);
            if (e.isAccepted())
                break;
        }
    };
    // Over the status line the wheel reaches the window, which reports both the delta and the held
    // modifiers.
    wheel(f.window->statusLine(), 120, Qt::AltModifier);
    ASSERT_EQ(turned.size(), 1);
    EXPECT_EQ(turned.first().at(0).toInt(), 120);
    EXPECT_EQ(turned.first().at(1).value<Qt::KeyboardModifiers>(), Qt::AltModifier);

    // The seek bar is enabled so it could take the wheel; its value must still not change while
    // the window gets the notch.
    f.window->setSeekEnabled(true);
    const int before = f.window->seekBar()->value();
    wheel(f.window->seekBar(), -120);
    EXPECT_EQ(turned.size(), 2);
    EXPECT_EQ(f.window->seekBar()->value(), before);

    // The list and folder viewports scroll on their own and accept the event, so it never climbs
    // to the window.
    wheel(f.list()->viewport(), -120);
    wheel(f.folders()->viewport(), -120);
    EXPECT_EQ(turned.size(), 2) << "the lists and the folder tree scroll themselves";

    // A touchpad's small steps make a notch only once they add up to one.
    for (int i = 0; i < 3; ++i)
        wheel(f.window->statusLine(), 40);
    // Three steps of 40 add up to 120, one notch, reported once as 120. The following −100 is
    // short of a notch, so there is no fourth report.
    ASSERT_EQ(turned.size(), 3);
    EXPECT_EQ(turned.last().at(0).toInt(), 120);
    wheel(f.window->statusLine(), -100);
    EXPECT_EQ(turned.size(), 3);
}

TEST(MainWindow, PauseDropDownMirrorsThePlayModes)
{
    Fixture f;
    // Binding the four commands enables them. The drop-down's Shuffle item follows ShuffleTracks.
    for (Command c : {Command::RepeatTrack, Command::RepeatAll, Command::ShuffleTracks, Command::ShufflePlaylists})
        f.window->bindCommand(c, [] {});
    QMenu *menu = f.window->menus().menu("PopupMenu2");
    ASSERT_NE(menu, nullptr);
    QAction *shuffle = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == "Shuffle")
            shuffle = a;
    ASSERT_NE(shuffle, nullptr);
    // Checking Shuffle checks ShuffleTracks in the dispatcher and on the window's action.
    shuffle->trigger();
    EXPECT_TRUE(f.window->action(Command::ShuffleTracks)->isChecked());
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::ShuffleTracks);
    f.window->action(Command::RepeatAll)->trigger(); // from the drop-down or the menu: the same item
    EXPECT_TRUE(menu->actions().contains(f.window->action(Command::RepeatAll)));
    EXPECT_FALSE(shuffle->isChecked());
    // Triggered twice, Shuffle turns on and then off again, which leaves sequential play.
    shuffle->trigger();
    shuffle->trigger();
    EXPECT_FALSE(f.window->action(Command::ShuffleTracks)->isChecked());
    EXPECT_EQ(checkedPlayMode(f.commands), PlayMode::Sequential);
}

TEST(MainWindow, DraggingTheSeekThumbReportsWhereItWouldLand)
{
    Fixture f;
    f.show();
    SeekSlider *bar = f.window->seekBar();
    // A clock at 0.1 of the track enables the bar and puts the thumb about a tenth of the way
    // along, where the press below grabs it.
    f.window->showClock("00:10", "01:40", 0.1);
    ASSERT_TRUE(bar->isEnabled());
    QSignalSpy dragged(f.window.get(), &MainWindow::seekDragged);
    QSignalSpy dragging(f.window.get(), &MainWindow::seekDragging);
    QSignalSpy requested(f.window.get(), &MainWindow::seekRequested);
    // All presses and moves stay on the bar's vertical middle.
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 10, y));
    // Each move while the thumb is held gives one seekDragging, so two here.
    QTest::mouseMove(bar, QPoint(bar->width() / 2, y));
    QTest::mouseMove(bar, QPoint(bar->width() * 3 / 4, y));
    // The clock's ticks leave a held thumb alone.
    f.window->showClock("00:11", "01:40", 0.11);
    // The held thumb stays past half instead of jumping back to the clock's 0.11.
    EXPECT_GT(bar->value(), SeekSlider::Steps / 2);
    // Release gives one seekRequested at the release point. The 0.05 tolerance leaves room between
    // pixel position and slider value.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, y));
    ASSERT_FALSE(dragged.isEmpty());
    EXPECT_NEAR(dragged.last().first().toDouble(), 0.75, 0.05);
    ASSERT_EQ(dragging.size(), 2);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_NEAR(requested.first().first().toDouble(), 0.75, 0.05);
}

TEST(MainWindow, StatusBarCountsTheShownPlaylistAndItsLineShowsThePlayingEntry)
{
    Fixture f("[View]\r\nFullSize=0\r\n");
    // createPlaylist returns the new playlist's index, kept to check the return to it later.
    const int playing = f.set.createPlaylist("Playing");
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("Title %1").arg(i) << QString::number(i + 1) << "Artist" << "Album" << "1" << "2024"
              << "03:00" << "Rock" << "320 kbps" << "f.mp3" << QStringLiteral("/m/%1.mp3").arg(i) << "mp3";
    // The same twelve-field layout as the large-list test, 300 entries.
    f.set.appendLines(playing, lines);
    // Entry 150 of the 300 is marked as playing.
    f.set.setPlaying(playing, 150);
    f.show();
    auto *count = f.child<QLabel>("CountLabel");
    auto *total = f.child<QLabel>("TotalLabel");
    ASSERT_TRUE(count && total);
    EXPECT_EQ(count->text(), "300");
    // The total text belongs to the playlist shown when it is set.
    f.window->setTotalText("1:00:00");
    // The new empty playlist becomes the shown one, so count and total both go blank.
    f.set.createPlaylist("Other");
    EXPECT_EQ(count->text(), "") << "an empty playlist shows no count";
    EXPECT_EQ(total->text(), "") << "another playlist's totals are not shown";

    // A double click on the status line switches back to the playing playlist and scrolls to the
    // playing entry.
    QTest::mouseDClick(f.window->statusLine(), Qt::LeftButton);
    EXPECT_EQ(f.set.current(), playing);
    EXPECT_EQ(count->text(), "300");
    // The playing row is at the top with a little of the one above showing.
    QTreeView *list = f.list();
    // Row 150 starts a little below the top: y = 1 still hits row 149, and y = 12 hits row 150.
    EXPECT_EQ(list->indexAt(QPoint(40, 1)).row(), 149);
    EXPECT_EQ(list->indexAt(QPoint(40, 12)).row(), 150);
}

TEST(MainWindow, VideoModeTradesTheLayoutMenuForShow)
{
    Fixture f("[View]\r\nFullSize=0\r\n");
    f.show();
    // Layout1 and Show1 are the two menus, and only one of them is offered at a time.
    auto *layouts = f.child<QMenu>("Layout1");
    auto *show = f.child<QMenu>("Show1");
    ASSERT_TRUE(layouts && show);
    auto *area = f.child<QWidget>("PlaylistPanel");
    EXPECT_TRUE(layouts->menuAction()->isVisible());
    EXPECT_FALSE(show->menuAction()->isVisible());
    // VideoMode toggles. This first perform() turns it on and hides the playlist area and the
    // folder tree; the one at the end turns it off.
    f.window->perform(Command::VideoMode);
    EXPECT_TRUE(f.window->isVideoMode());
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(f.folders()->isVisible());
    EXPECT_FALSE(layouts->menuAction()->isVisible());
    EXPECT_TRUE(show->menuAction()->isVisible());

    // Lent meanwhile (the playlist window), the area comes back hidden.
    QWidget borrower;
    // Reparenting the area to another widget is how it is lent here. returnPlaylistArea puts it
    // back at splitter place 1 and keeps it hidden, since video mode is still on.
    f.window->lendPlaylistArea()->setParent(&borrower);
    f.window->returnPlaylistArea();
    EXPECT_EQ(f.child<QSplitter>("MainSplitter")->indexOf(area), 1);
    EXPECT_FALSE(area->isVisible());

    f.window->perform(Command::VideoMode);
    EXPECT_TRUE(area->isVisible());
    EXPECT_TRUE(layouts->menuAction()->isVisible());
    EXPECT_FALSE(show->menuAction()->isVisible());
}

TEST(MainWindow, AddFilesOffersTheMediaTypesAndSaysWhatItLeftOut)
{
    Fixture f("[View]\r\nFullSize=0\r\n");
    f.show();
    // A plain text file, which adding has to refuse.
    const QString notes = test::freshDir("add-files") + "/notes.txt";
    test::writeAll(notes, "words");

    // The dialog answered as a user would: the name typed, then confirmed until taken.
    QStringList filters;
    // QPointer clears itself when the dialog is deleted, so a later dialog is never mistaken for
    // the one already typed into.
    QPointer<QFileDialog> typedInto;
    QTimer answer;
    // Polling every 20 ms catches the modal dialog once perform() has opened it. perform() does
    // not return until the dialog closes.
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Only the first tick per dialog records the filters and types the path. Every tick calls
        // accept until the dialog is gone.
        if (dialog != typedInto) {
            filters = dialog->nameFilters();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(notes);
            typedInto = dialog;
        }
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start();
    f.window->perform(Command::AddFiles);
    answer.stop();

    ASSERT_FALSE(filters.isEmpty());
    // The first filter reads "Name (*.a *.b …)". Taking the text after "(", chopping the final ")"
    // and splitting at spaces gives the pattern list.
    const QStringList shown = filters.first().section(u'(', 1).chopped(1).split(u' ');
    for (const char *pattern : {"*.opus", "*.m4a", "*.aiff", "*.mka", "*.webm", "*.ts", "*.mov", "*.mp3", "*.mkv"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(pattern))) << pattern;
    EXPECT_EQ(filters.last(), "All files (*)");
    // Nothing was added, and the status bar names the file and why.
    EXPECT_EQ(f.set.entryCount(f.set.current()), 0);
    EXPECT_EQ(f.window->statusBar()->currentMessage(), "Not added: unsupported file type: notes.txt");
}

TEST(MainWindow, ThePointerOverItBringsItToTheFrontWhenSet)
{
    Fixture f;
    f.show();
    QWidget other;
    other.setWindowTitle("another program's window");
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // A synthetic enter event at the window's centre is the pointer arriving over it, with no real
    // pointer moved.
    auto enter = [&] {
        const QPointF at(f.window->rect().center());
        QEnterEvent event(at, at, f.window->mapToGlobal(at));
        QApplication::sendEvent(f.window.get(), &event);
    };

    f.options->setFlag(opt::Interface_BringToFront, false);
    enter();
    // processEvents gives any activation a chance to happen before checking that none did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow()) << "off: the pointer passing over changes nothing";

    // With the flag on, the same enter makes the window active, and the other window loses it.
    f.options->setFlag(opt::Interface_BringToFront, true);
    enter();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    EXPECT_FALSE(other.isActiveWindow());
}

TEST(MainWindow, ThinSplittersAreTwoPixelsAndOthersSeven)
{
    // ThSp=1 gives the thin handles before the window is ever shown.
    Fixture f("[Interface]\r\nThSp=1\r\n");
    const auto splitters = f.window->findChildren<QSplitter *>();
    ASSERT_GE(splitters.size(), 2);
    for (QSplitter *s : splitters)
        EXPECT_EQ(s->handleWidth(), 2) << s->objectName().toStdString();
    // Changing the option reaches the existing splitters at once.
    f.options->setFlag(opt::Interface_ThSp, false);
    for (QSplitter *s : splitters)
        EXPECT_EQ(s->handleWidth(), 7) << s->objectName().toStdString();
}
