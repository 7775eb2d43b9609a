/*
 * Exercises the main window's file drops and nearby behaviour against real collaborators: options
 * loaded from a fresh folder, a playlist set, a file adder with its folder scanner, and the
 * command dispatcher with its actions. Drops arrive as synthesized drag events on a widget, as
 * direct dropFiles calls naming the source widget, or as a real mouse drag driven by xdotool.
 * Modal questions are answered by a 10 ms timer that polls for the active message box and clicks a
 * chosen button, and the tests wait for the asynchronous adding to settle before checking
 * playlists.
 */
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/PlaylistCommands.h"
#include "app/ui/CommandActions.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "app/ui/WindowPrompts.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "playlists/FolderTree.h"
#include "playlists/PlayQueue.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/FolderPaneSteps.h"
#include "support/TestUtil.h"
#include "video/ui/VideoPanel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
struct Fixture {
    explicit Fixture(const QByteArray &ini = {})
    {
        const QString dir = test::freshDir("window-drops");
        // The ini is written before Options is built, so load() reads the settings a test passes,
        // such as Ddp=1.
        if (!ini.isEmpty())
            test::writeAll(dir + "/options.ini", ini);
        options = std::make_unique<Options>(dir + "/options.ini", OptionsContext{dir, dir, 1600, 1000});
        options->load();
        adder = std::make_unique<FileAdder>(set, *options);
        playlistCommands = std::make_unique<PlaylistCommands>(
            PlaylistCommands::Parts{commands, *options, set, queue, selection, userPrompts});
        window = std::make_unique<MainWindow>(*options, set, *adder, commands, actions);
        prompts = std::make_unique<WindowPrompts>(window.get());
        selection = window.get();
        userPrompts = prompts.get();
        // Shown and exposed, so drops, menus and modal boxes work against real geometry.
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTreeView *list() const { return window->findChild<QTreeView *>(QStringLiteral("ListView1")); }
    QTreeView *folders() const { return window->findChild<QTreeView *>(QStringLiteral("ShellTreeView1")); }
    QStringList fileNames(int playlist) const
    {
        QStringList out;
        // A negative playlist index yields an empty list instead of a call into the set.
        for (int i = 0; playlist >= 0 && i < set.entryCount(playlist); ++i)
            out << set.field(playlist, i, Field::FileName);
        return out;
    }
    PlaylistSet set;
    std::unique_ptr<Options> options;
    std::unique_ptr<FileAdder> adder;
    CommandDispatcher commands;
    // Declared after commands, which it is built from.
    CommandActions actions{commands};
    PlayQueue queue;
    PlaylistSelection *selection = nullptr;
    UserPrompts *userPrompts = nullptr;
    std::unique_ptr<PlaylistCommands> playlistCommands;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowPrompts> prompts;
};

// Real files: three tones, and a folder holding two more.
QString mediaFolder(const QString &name)
{
    // The test later expects drop order b, a, c, which differs from name order, so any sorting
    // would show.
    const QString dir = test::freshDir(name);
    EXPECT_TRUE(QDir(dir).mkpath("folder"));
    for (const char *file : {"b.wav", "a.wav", "c.wav", "folder/d.wav", "folder/e.wav"})
        EXPECT_TRUE(test::makeTone(dir + '/' + file, 0.2, 330));
    return dir;
}

// Opens the folder pane from its "/" root down to `folder`, each level as its
// listing arrives, and gives the folder's node; invalid when a level never shows.
void dropOn(QWidget *target, QPoint at, const QMimeData &data)
{
    // Enter and move must each be accepted before a drop counts, as in a real drag; all three
    // events carry the same copy action and position.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
}
} // namespace

TEST(MainWindowDrops, FilesAndAFolderDroppedOnTheListOrTheVideoPanelAreAddedInOrder)
{
    Fixture f;
    const QString dir = mediaFolder("window-drops-media");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir + "/b.wav"), QUrl::fromLocalFile(dir + "/a.wav"),
                   QUrl::fromLocalFile(dir + "/c.wav"), QUrl::fromLocalFile(dir + "/folder")});

    // No tab yet: one is made for them.
    ASSERT_EQ(f.set.count(), 0);
    // Four URLs: three files and the folder, whose two files follow the loose ones.
    dropOn(f.list()->viewport(), QPoint(20, 20), files);
    // The folder is scanned in the background, so the wait allows up to 30000 ms.
    ASSERT_TRUE(test::waitFor([&] { return f.set.count() == 1 && f.set.entryCount(0) == 5; }, 30000));
    EXPECT_EQ(f.fileNames(0), (QStringList{"b.wav", "a.wav", "c.wav", "d.wav", "e.wav"}));
    auto *count = f.window->findChild<QLabel *>(QStringLiteral("CountLabel"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "5");
    // The scanner is let finish before the next drop, so the two adds cannot interleave.
    ASSERT_TRUE(test::waitFor([&] { return !f.adder->scanner().isRunning(); }));

    // The video panel is no list, yet what lands on it goes to the displayed playlist too.
    QWidget *video = f.window->videoPanel();
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(dir + "/a.wav")});
    // The event goes to the window at the panel's center in window coordinates, so the window
    // handles it for the panel.
    dropOn(f.window.get(), video->mapTo(f.window.get(), video->rect().center()), one);
    ASSERT_TRUE(test::waitFor([&] { return f.set.entryCount(0) == 6; }));
    EXPECT_EQ(f.fileNames(0).last(), "a.wav");
    // No second tab: the single entry joins the displayed playlist, six entries in all.
    EXPECT_EQ(f.set.count(), 1);
}

TEST(MainWindowDrops, ADropFromTheFolderPaneAsksFirstWhenSet)
{
    // Ddp=1 under [Playlist] turns on the question for drops from the folder pane.
    Fixture f("[Playlist]\r\nDdp=1\r\n");
    const QString dir = mediaFolder("window-drops-ask");
    QStringList seen;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QTimer answering;
    answering.setInterval(10);
    // Does nothing until a visible modal box shows; then records its text and title joined by '|',
    // checks the icon and buttons, and presses the current answer.
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << box->text() + '|' + box->windowTitle();
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        box->button(answer)->click();
    });
    answering.start();

    f.window->dropFiles({dir + "/a.wav"}, f.folders());
    EXPECT_EQ(seen, QStringList{"Add the dropped files to the playlist?|Drag and Drop"});
    // Cancel discards the files: not even a tab is made.
    EXPECT_EQ(f.set.count(), 0);

    answer = QMessageBox::Ok;
    f.window->dropFiles({dir + "/a.wav", dir + "/b.wav"}, f.folders());
    EXPECT_EQ(seen.size(), 2);
    // dropFiles returns only after the box is answered, so the second question is already recorded
    // and the two files sit in the current playlist in the order given.
    EXPECT_EQ(f.fileNames(f.set.current()), (QStringList{"a.wav", "b.wav"}));

    // Files from elsewhere are not asked about.
    f.window->dropFiles({dir + "/c.wav"}, nullptr);
    // A null source is not the folder pane, so no question is asked.
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(f.fileNames(f.set.current()).last(), "c.wav");

    // Without the setting the pane's files come straight in.
    f.options->setFlag(opt::Playlist_Ddp, false);
    f.window->dropFiles({dir + "/b.wav"}, f.folders());
    EXPECT_EQ(seen.size(), 2);
    // Four entries: a, b, c and b again, the same file added twice.
    EXPECT_EQ(f.set.entryCount(f.set.current()), 4);
}

TEST(MainWindowDrops, AddAndPlaySelectsTheFirstAddedEntryAndPlaysIt)
{
    Fixture f;
    const QString dir = mediaFolder("window-add-play");
    const int p = f.set.createPlaylist();
    // One existing entry of twelve fields, so the added ones start at row 1.
    f.set.appendLines(p, {"t", "1", "", "", "", "", "", "", "", "x.mp3", "/m/x.mp3", "mp3"});
    QList<int> playedWith;
    int plays = 0;
    f.commands.setHandler(Command::Play, [&] {
        ++plays;
        playedWith = f.window->selectedRows();
    });

    QStringList picked;
    // The picker stands in for the file dialog; the empty list acts as a cancelled dialog.
    f.window->setFilePicker([&] { return picked; });

    // Cancelled: nothing is added, nothing plays.
    f.window->perform(Command::AddAndPlay);
    EXPECT_EQ(plays, 0);

    picked = {dir + "/c.wav", dir + "/a.wav"};
    f.window->perform(Command::AddAndPlay);
    ASSERT_EQ(f.set.entryCount(p), 3);
    EXPECT_EQ(plays, 1);
    // Row 1 is c.wav, the first picked file, so Play runs with it selected; a.wav follows at row
    // 2.
    EXPECT_EQ(playedWith, QList<int>{1});
    EXPECT_EQ(f.set.field(p, 1, Field::Path), dir + "/c.wav");

    // Nothing that could be added: no play.
    test::writeAll(dir + "/notes.txt", "words");
    picked = {dir + "/notes.txt"};
    f.window->perform(Command::AddAndPlay);
    // A text file is not added, and with nothing added Play is not called.
    EXPECT_EQ(f.set.entryCount(p), 3);
    EXPECT_EQ(plays, 1);
}

TEST(MainWindowDrops, ThePlaylistMenuOffersWhatTheTabsAllow)
{
    Fixture f;
    QMenu *menu = f.window->menus().menu(menu_id::Playlist);
    for (Command c : {Command::SavePlaylist, Command::RenamePlaylist, Command::NextPlaylist, Command::PreviousPlaylist})
        f.commands.setHandler(c, [] {});
    struct Expected {
        bool save, rename, next, previous;
    };
    // Reads the four actions while the menu shows, since their enabled state is set for the open
    // menu and undone when it closes.
    auto openedWith = [&]() -> Expected {
        menu->popup(f.window->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(test::waitFor([&] { return menu->isVisible(); }));
        const Expected e{f.window->action(Command::SavePlaylist)->isEnabled(),
                         f.window->action(Command::RenamePlaylist)->isEnabled(),
                         f.window->action(Command::NextPlaylist)->isEnabled(),
                         f.window->action(Command::PreviousPlaylist)->isEnabled()};
        menu->hide();
        return e;
    };
    auto is = [](Expected e, Expected want) {
        return e.save == want.save && e.rename == want.rename && e.next == want.next && e.previous == want.previous;
    };
    EXPECT_TRUE(is(openedWith(), {false, false, false, false}));
    // Closed, the actions serve keys and buttons again.
    EXPECT_TRUE(f.window->action(Command::SavePlaylist)->isEnabled());
    EXPECT_TRUE(f.window->action(Command::NextPlaylist)->isEnabled());

    f.set.createPlaylist();
    // One tab: it can be saved and renamed, but there is no other tab to move to.
    EXPECT_TRUE(is(openedWith(), {true, true, false, false}));
    f.set.createPlaylist();
    f.set.createPlaylist();
    // With three tabs the first can only go on, the middle both ways, and the last only back.
    f.set.selectPlaylist(0);
    EXPECT_TRUE(is(openedWith(), {true, true, true, false}));
    f.set.selectPlaylist(1);
    EXPECT_TRUE(is(openedWith(), {true, true, true, true}));
    f.set.selectPlaylist(2);
    EXPECT_TRUE(is(openedWith(), {true, true, false, true}));
}

TEST(MainWindowDrops, AHeaderClickReachesTheWindowsSignalAndTheEmptyAreaMenuIsTheWindows)
{
    Fixture f;
    f.set.createPlaylist();
    QSignalSpy asked(f.window.get(), &MainWindow::columnSortRequested);
    QHeaderView *header = f.list()->header();
    const int column = 4;
    // The click itself is the area's to read (its own test clicks); here the header says it.
    emit header->sectionClicked(column);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toInt(), column);

    // Passing true puts an ascending indicator on the given column.
    f.window->showSortIndicator(column, true);
    EXPECT_EQ(header->sortIndicatorSection(), column);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    QMenu *empty = f.window->menus().menu(menu_id::EmptyList);
    ASSERT_NE(empty, nullptr);
    QStringList items;
    for (QAction *a : empty->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items, (QStringList{"Paste1", "AddFiles1", "AddFolder1", "-", "NewPlaylist1", "LoadPlaylist1",
                                  "DeletePlaylist1"}));
    QWidget *viewport = f.list()->viewport();
    // A mouse context menu at a point with no row under it, in a playlist without entries.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(viewport, &event);
    ASSERT_TRUE(test::waitFor([&] { return empty->isVisible(); }));
    empty->hide();
}

TEST(MainWindowDrops, AFileDraggedFromTheFolderPaneOnTheDisplayIsAskedAboutAndAdded)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs xdotool on an X display";
    const QString media = test::freshDir("pane-drag");
    ASSERT_TRUE(test::makeTone(media + "/song.wav", 0.2, 440));
    // FullSize=0 under [View] and Ddp=1 under [Playlist]; the latter makes the drop ask first.
    Fixture f("[View]\r\nFullSize=0\r\n[Playlist]\r\nDdp=1\r\n");
    const int p = f.set.createPlaylist();
    f.window->activateWindow();
    QTreeView *pane = f.folders();
    // The pane is expanded down to the media folder, whose single child is the tone.
    const QPersistentModelIndex folder = test::openInPane(pane, media);
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(test::waitFor([&] { return pane->model()->rowCount(folder) == 1; }));
    const QModelIndex song = pane->model()->index(0, 0, folder);
    ASSERT_EQ(song.data(FolderTree::PathRole).toString(), media + "/song.wav");
    // The narrow pane shows the test's folder as its top, so the file's name is in sight.
    pane->setRootIndex(folder);
    // A point 12 pixels into the row at its vertical middle, where the name starts.
    auto nameStart = [&] { return pane->visualRect(song).topLeft() + QPoint(12, pane->visualRect(song).height() / 2); };
    ASSERT_TRUE(test::waitFor([&] { return pane->viewport()->rect().contains(nameStart()); }))
        << pane->visualRect(song).x() << " " << pane->viewport()->width();
    // Screen coordinates, since xdotool moves the real pointer.
    const QPoint from = pane->viewport()->mapToGlobal(nameStart());
    const QPoint to = f.list()->viewport()->mapToGlobal(f.list()->viewport()->rect().center());

    QStringList seen;
    QTimer answering;
    answering.setInterval(10);
    QObject::connect(&answering, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answering.start();
    // The hand's pace, not a wait for a result.
    QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2", "mousedown", "1"};
    // Eight even steps from the file to the list's center; e.g. from (100, 200) to (500, 400),
    // step 4 is (300, 300).
    for (int i = 1; i <= 8; ++i)
        steps << "sleep" << "0.1" << "mousemove" << QString::number(from.x() + (to.x() - from.x()) * i / 8)
              << QString::number(from.y() + (to.y() - from.y()) * i / 8);
    // A last one-pixel move after a pause, then the button is released.
    steps << "sleep" << "0.3" << "mousemove" << QString::number(to.x() + 1) << QString::number(to.y()) << "sleep"
          << "0.3" << "mouseup" << "1";
    QProcess hand;
    hand.start(xdotool, steps);
    // The drag with its pauses takes seconds, so xdotool gets up to 30000 ms to finish.
    ASSERT_TRUE(test::waitFor([&] { return hand.state() == QProcess::NotRunning; }, 30000));
    ASSERT_TRUE(test::waitFor([&] { return f.set.entryCount(p) == 1; }));
    EXPECT_EQ(f.set.field(p, 0, Field::Path), media + "/song.wav");
    // Only the text is recorded here: one question for the pane's file.
    EXPECT_EQ(seen, QStringList{"Add the dropped files to the playlist?"});
    EXPECT_TRUE(QFileInfo::exists(media + "/song.wav")); // copied from, never moved away
}
