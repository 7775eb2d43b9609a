// The keys on the running player: real windows, real key events at the
// focused widget, generated files playing on the audio engine.
#include "app/CommandDispatcher.h"
#include "app/HotKeys.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/KeysModule.h"
#include "app/ui/MainWindow.h"
#include "app/ui/VolumeButtons.h"
#include "playback/Player.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/SettingsWindow.h"
#include "settings/SettingsPages.h"
#include "settings/ui/HotKeysPage.h"
#include "settings/ui/SettingsBinder.h"
#include "support/FakeGlobalKeys.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

using namespace tavlo;

namespace {

QStringList tones()
{
    // Static, so all tests in the process share one folder; a tone is generated only when its file
    // is not there yet, so later players reuse the files.
    static const QString dir = test::freshDir("keys-tones");
    QStringList paths;
    for (const char *name : {"a.wav", "b.wav", "c.wav"}) {
        const QString path = dir + "/" + QString::fromLatin1(name);
        if (!QFileInfo::exists(path)) {
            EXPECT_TRUE(test::makeTone(path, 6.0, 440));
        }
        // The order a, b, c is the playlist order the tests rely on: Play starts a.wav and Next
        // moves to b.wav.
        paths << path;
    }
    return paths;
}

struct RunningPlayer : test::RunningPlayer {
    RunningPlayer()
        : test::RunningPlayer(
              "keys",
              [](Application &a) {
                  a.services().options().setFlag(opt::Audio_UseBASS, true);
                  a.services().player().setOutputOverride(0);
              },
              tones())
    {
        // Showing and activating the main window gives it the focus, so simulated keys reach the
        // player's key handling.
        MainWindow &w = app->mainWindow();
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Where a key typed now lands.
    QWidget *focus() const
    {
        QWidget *f = QApplication::focusWidget();
        // Without a focused widget the key goes to the main window, so press never sends to a null
        // receiver.
        return f ? f : &app->mainWindow();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(focus(), key, modifiers);
    }
    tavlo::Player &player() const { return app->services().player(); }
    SettingsWindow &settings() const { return *app->mainWindow().findChild<SettingsWindow *>(); }
};

} // namespace

TEST(KeysModule, SpacePausesAndNGoesToTheNextEntry)
{
    RunningPlayer p;
    p.app->mainWindow().perform(Command::Play);
    // Waits for playback to have really started, since the audio engine starts it asynchronously.
    ASSERT_TRUE(test::waitFor([&] { return p.player().isActive() && !p.player().isPaused(); }));
    EXPECT_TRUE(QFileInfo(p.player().playingFile()).fileName() == "a.wav");

    p.press(Qt::Key_Space);
    EXPECT_TRUE(test::waitFor([&] { return p.player().isPaused(); })) << "Space is Pause";

    p.press(Qt::Key_N);
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo(p.player().playingFile()).fileName() == "b.wav"; }))
        << "N is Next";
    // Index 1 of the first playlist is b.wav, the second of the three tones.
    EXPECT_EQ(p.app->services().playlists().at(0).playingIndex, 1);
}

TEST(KeysModule, ABlockingWindowSwallowsTheTableButNotTheWindowsOwnKeys)
{
    RunningPlayer p;
    p.app->mainWindow().perform(Command::Play);
    ASSERT_TRUE(test::waitFor([&] { return p.player().isActive() && !p.player().isPaused(); }));

    // The settings window shows beside the main window, which has the focus again.
    p.settings().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.settings()));
    p.app->mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.app->mainWindow()));
    p.press(Qt::Key_Space);
    // Lets any queued work from the key run before checking that nothing paused.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.player().isPaused()) << "the table is the settings window's while it shows";
    QSignalSpy popup(&p.app->mainWindow(), &MainWindow::volumePopupToggled);
    p.press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(popup.size(), 1) << "Ctrl+Q comes before the table";

    // A window not built yet blocks by its form number (the search window).
    p.settings().hide();
    QWidget search;
    // Only its object name marks this plain widget; nothing else ties it to the player.
    search.setObjectName("TForm28");
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    p.app->mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.app->mainWindow()));
    p.press(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.player().isPaused());
    search.hide();
    // With the blocking window hidden, the same key reaches the table again and pauses.
    p.press(Qt::Key_Space);
    EXPECT_TRUE(test::waitFor([&] { return p.player().isPaused(); }));
}

TEST(KeysModule, FixedKeysComeBeforeTheTable)
{
    RunningPlayer p;
    MainWindow &w = p.app->mainWindow();
    std::vector<std::pair<int, bool>> jumps;
    // Records each time jump as its step and direction, in the order the keys were pressed.
    QObject::connect(&w, &MainWindow::timeJumpRequested,
                     [&jumps](int jump, bool forward) { jumps.emplace_back(jump, forward); });
    p.press(Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    p.press(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    p.press(Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier);
    p.press(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    // Ctrl+Alt gives step 1 and Shift+Alt step 2; Up is forward, Down backward.
    EXPECT_EQ(jumps, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}, {2, false}}));

    QSignalSpy popup(&w, &MainWindow::volumePopupToggled);
    p.press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(popup.size(), 1);
    const QToolButton *up = w.volumeButtons()->upButton();
    // The popup position must equal the anchor popupAnchor computes for the volume-up button with
    // an offset of -10.
    EXPECT_EQ(popup.first().first().toPoint(), w.volumeButtons()->popupAnchor(up, -10));

    // "5" on the main row is the window size "0.6 X", never "VF Normal Size".
    CommandDispatcher &commands = p.app->services().commands();
    std::vector<Command> ran;
    // Replacing the handlers records which command each key ran instead of running the real ones.
    for (Command c : {Command::Window06, Command::FrameNormal, Command::FrameIncrease})
        commands.setHandler(c, [&ran, c] { ran.push_back(c); });
    p.press(Qt::Key_5);
    p.press(Qt::Key_9);
    // FrameNormal never runs, so 5 is taken only as Window06, while 9 runs FrameIncrease.
    EXPECT_EQ(ran, (std::vector<Command>{Command::Window06, Command::FrameIncrease}));
}

TEST(KeysModule, ThePagesResetPutsBackEveryDefaultKey)
{
    RunningPlayer p;
    HotKeyTable &table = p.app->keys().table();
    // Rows 8 and 12 are moved off their defaults: one to another key, one to no key at all.
    table.setKey(8, "Ctrl+K");
    table.setKey(12, "");
    QTabWidget *pages = p.settings().pages();
    // Resets the page whose widget is named TabSheet8, found among the tab widget's children.
    p.settings().resetPage(pages->indexOf(pages->findChild<QWidget *>("TabSheet8")));
    EXPECT_EQ(table.key(8), "N");
    EXPECT_EQ(table.key(12), "Space");
    // The reset also reaches the options, stored under the hot keys section with the row number as
    // key.
    EXPECT_EQ(p.app->services().options().text({opt::HotKeysSection, "8"}), "N");
}

TEST(KeysModule, DesktopKeysPerformTheirCommandsUnlessAWindowBlocks)
{
    RunningPlayer p;
    test::FakeGlobalKeys desktop;
    // A second keys module over the same window and settings, fed by the fake desktop instead of
    // real global keys.
    KeysModule keys(p.app->services(), p.app->mainWindow(), p.settings(), desktop, {});
    // The count shows constructing the module grabbed the media keys exactly once.
    EXPECT_EQ(desktop.mediaGrabs, 1) << "\"Support multimedia keyboard\" is ticked at start";

    emit desktop.mediaKeyPressed(GlobalKeys::MediaKey::PlayPause);
    // With nothing playing, PlayPause starts the first entry.
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo(p.player().playingFile()).fileName() == "a.wav"; }))
        << "play/pause plays when nothing plays";
    // Row 8 is the row whose default key is N, the next entry, so b.wav follows.
    emit desktop.rowPressed(8);
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo(p.player().playingFile()).fileName() == "b.wav"; }));

    p.settings().show();
    emit desktop.rowPressed(8);
    // Runs pending events, so a jump, had it been let through, would already show.
    QCoreApplication::processEvents();
    EXPECT_EQ(QFileInfo(p.player().playingFile()).fileName(), "b.wav") << "the settings window blocks the table";
    p.settings().hide();

    auto *box = p.settings().binder().control<QCheckBox>(runonly::MultimediaKeyboard);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    // Unticking the box makes the module release the media keys through the same fake.
    box->click();
    EXPECT_EQ(desktop.mediaReleases, 1);
}

namespace {
// Counts the key presses that reach a widget past the keys module.
struct Arrivals : QObject {
    // Key codes in the order they arrived.
    std::vector<int> keys;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent *>(event)->key());
        // Returning false lets every event go on, so watching changes nothing the widget receives.
        return false;
    }
};
} // namespace

TEST(KeysModule, EscapeLeavesFullscreenAndGoesOnWhileTableKeysStop)
{
    RunningPlayer p;
    test::FakeGlobalKeys desktop;
    bool fullscreen = true;
    int left = 0;
    // The two callbacks report whether the fullscreen window shows and leave it; leaving clears
    // the flag, so a later Escape finds nothing to leave.
    KeysModule keys(p.app->services(), p.app->mainWindow(), p.settings(), desktop,
                    {[&] { return fullscreen; }, [&] {
                         ++left;
                         fullscreen = false;
                     }});
    Arrivals arrivals;
    QWidget *focus = p.focus();
    // Installed on the focused widget, the filter sees only what the keys modules let through to
    // it.
    focus->installEventFilter(&arrivals);
    std::vector<Command> ran;
    p.app->services().commands().setHandler(Command::Mute, [&ran] { ran.push_back(Command::Mute); });

    p.press(Qt::Key_Escape);
    EXPECT_EQ(left, 1);
    p.press(Qt::Key_Escape);
    EXPECT_EQ(left, 1) << "only while the fullscreen window shows";
    // Two keys modules now listen, the application's and this one, yet Mute must run once.
    p.press(Qt::Key_M);
    EXPECT_EQ(ran, std::vector<Command>{Command::Mute}) << "once, however many modules listen";
    // Both Escapes reached the widget, even the one that left fullscreen; M never did.
    EXPECT_EQ(arrivals.keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Escape})) << "M stops at the table";
    focus->removeEventFilter(&arrivals);
}

TEST(KeysModule, CtrlWBringsThePlayingRowNearTheTop)
{
    RunningPlayer p;
    PlaylistSet &set = p.app->services().playlists();
    std::vector<TrackInfo> infos;
    for (int i = 0; i < 200; ++i)
        infos.push_back(TrackInfo::forFile(QStringLiteral("/nowhere/%1.wav").arg(i)));
    set.addEntries(0, infos);
    QTreeView *list = p.app->mainWindow().findChild<QTreeView *>("ListView1");
    ASSERT_NE(list, nullptr);
    // The row under a point just inside the viewport's top left is the first visible row.
    const auto topRow = [list] { return list->indexAt(QPoint(4, 12)).row(); };
    list->scrollToTop();
    ASSERT_EQ(topRow(), 0);

    set.setPlayingIndex(0, 150);
    p.press(Qt::Key_W, Qt::ControlModifier);
    // Near the top allows up to two rows above the playing one, e.g. a top row of 148 for row 150.
    EXPECT_TRUE(topRow() >= 148 && topRow() <= 150) << topRow();

    list->scrollToTop();
    // At row 0 nothing lies above, so the view has to stay where it is.
    set.setPlayingIndex(0, 0);
    p.press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(topRow(), 0) << "the first row is where it should be";
}

// The whole path on the X server: a row made global from the page is pressed
// while another window has the focus and reaches the player; a key another
// program holds stays local and the page says "no".
TEST(KeysModule, AGlobalRowReachesThePlayerFromAnotherWindow)
{
    // Real key grabs need an X server, so other platforms skip.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps.sh installs it)";
    RunningPlayer p;
    p.app->mainWindow().perform(Command::Play);
    ASSERT_TRUE(test::waitFor([&] { return p.player().isActive() && !p.player().isPaused(); }));
    auto *page = p.settings().findChild<HotKeysPage *>();
    ASSERT_NE(page, nullptr);
    p.settings().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.settings()));

    // Stop (row 10) on Ctrl+Alt+K, made global. (Ctrl+Alt+F-keys switch
    // consoles: the X server keeps them.)
    page->selectRow(10);
    // The focused key field takes the next key combination typed into it as the selected row's
    // key.
    page->keyField()->setFocus();
    QTest::keyClick(page->keyField(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // Column 1 holds the key text and column 2 whether the key is global.
    ASSERT_EQ(page->list()->topLevelItem(10)->text(1), "Ctrl+Alt+K");
    page->globalButton()->click();
    ASSERT_EQ(page->list()->topLevelItem(10)->text(2), "yes");
    p.settings().hide();

    QWidget elsewhere;
    // Another window takes the focus, so the player gets no ordinary key events and only a global
    // grab can deliver the key.
    elsewhere.setWindowTitle(QStringLiteral("Another program"));
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    // A plain key event: xdotool's --window events would bypass grabs.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}), 0);
    // Stop ends playback, so an inactive player shows the key reached it.
    EXPECT_TRUE(test::waitFor([&] { return !p.player().isActive(); }));

    // Another client holds Ctrl+Alt+J: Play (row 11) on it cannot be global.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // A separate connection stands for another program holding the key.
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_setup_t *setup = xcb_get_setup(other);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // Keycode of j, found below; X keycodes are never 0, so 0 means none was found.
    std::uint8_t j = 0;
    {
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            other, xcb_get_keyboard_mapping(other, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
            nullptr);
        ASSERT_NE(map, nullptr);
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        const int n = xcb_get_keyboard_mapping_keysyms_length(map);
        // The table holds keysyms_per_keycode entries per keycode and only the first of each group
        // is checked; the index divided by the group size is the offset from min_keycode, e.g.
        // with 4 per keycode a match at index 24 gives min_keycode + 6.
        for (int i = 0; i < n && !j; i += map->keysyms_per_keycode)
            if (syms[i] == 'j')
                j = std::uint8_t(setup->min_keycode + i / map->keysyms_per_keycode);
        // The reply is allocated by xcb and freed by the caller.
        std::free(map);
    }
    ASSERT_NE(j, 0);
    // Grabs j with Control and mod mask 1 on the root window; the checked request yields an error
    // only if the server refused the grab.
    xcb_generic_error_t *refused = xcb_request_check(
        other, xcb_grab_key_checked(other, 0, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, j, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(refused, nullptr);
    p.settings().show();
    page->selectRow(11);
    page->keyField()->setFocus();
    QTest::keyClick(page->keyField(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    page->globalButton()->click();
    // The player's own grab of the same combination fails against the held one, and the page
    // reports no.
    EXPECT_EQ(page->list()->topLevelItem(11)->text(2), "no");
    p.settings().hide();
    // Closing the connection releases its grab.
    xcb_disconnect(other);
}
