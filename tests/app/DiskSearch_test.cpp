// File ▸ Search... on the running player: the window, its search on disk
// through the folder scanner, and the scan defaults it sets for every scan.
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MenuSet.h"
#include "app/ui/SearchModule.h"
#include "i18n/Language.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/ui/DiskSearchWindow.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "support/MessageBoxCatcher.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// The folder picker answers with the folder the test chose.
class PickingPrompts final : public UserPrompts {
public:
    QString folder;
    QStringList refused;
    void refuse(const QString &text) override { refused << text; }
    void error(const QString &text, const QString &) override { refused << text; }
    bool confirm(const QString &) override { return false; }
    QString chooseFolder(const QString &) override { return folder; }
};

// Real media on disk: sound above and below 100 KiB, a video clip, and a
// subfolder, each made in the run.
QString mediaTree()
{
    const QString dir = test::freshDir(QStringLiteral("disk-search"));
    EXPECT_TRUE(QDir(dir).mkpath("sub"));
    EXPECT_TRUE(test::makeTone(dir + "/big.wav", 1.0, 440));   // about 172 KiB
    EXPECT_TRUE(test::makeTone(dir + "/small.wav", 0.3, 440)); // about 52 KiB
    EXPECT_TRUE(test::makeTone(dir + "/sub/deep.wav", 1.0, 330));
    EXPECT_TRUE(test::makeTone(dir + "/sub/tune.ogg", 1.0, 550));
    // Uncompressed pictures: well over 100 KiB in a second.
    EXPECT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:duration=1",
                                         "-c:v", "rawvideo", "-pix_fmt", "yuv420p", dir + "/clip.mkv"}));
    EXPECT_GT(QFileInfo(dir + "/big.wav").size(), 100 * 1024);
    EXPECT_LT(QFileInfo(dir + "/small.wav").size(), 100 * 1024);
    EXPECT_GT(QFileInfo(dir + "/clip.mkv").size(), 100 * 1024);
    EXPECT_LT(QFileInfo(dir + "/sub/tune.ogg").size(), 100 * 1024);
    return dir;
}

struct DiskSearching : test::RunningPlayer {
    PickingPrompts prompts;
    QString tree = mediaTree();

    DiskSearching() : test::RunningPlayer("disksearch", [](Application &a) { a.services().player().setOutputOverride(0); })
    {
        app->services().setPrompts(&prompts);
    }
    ~DiskSearching()
    {
        QObject::disconnect(counting);
        app->services().setPrompts(nullptr);
    }

    PlaylistSet &playlists() { return app->services().playlists(); }
    DiskSearchWindow &window() { return app->search().diskSearch(); }
    FolderScanner &scanner() { return app->services().adder().scanner(); }

    // Through File ▸ Search..., which shows enabled.
    void open()
    {
        QMenu *file = app->mainWindow().menus().menu(menu_id::File);
        ASSERT_NE(file, nullptr);
        QAction *item = app->mainWindow().action(Command::Search);
        ASSERT_TRUE(file->actions().contains(item));
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        ASSERT_TRUE(test::waitFor([&] { return window().isVisible(); }));
    }
    void pick(const QString &folder)
    {
        prompts.folder = folder;
        QTest::mouseClick(window().browseButton(), Qt::LeftButton);
    }
    // Presses Search and waits for the window to come back after the scan.
    void search()
    {
        // The scan shows its own window meanwhile, as Add Folder's does.
        bool hiddenWhileScanning = true;
        bool progressShown = false;
        auto watch = QObject::connect(&scanner(), &FolderScanner::countChanged, [&] {
            hiddenWhileScanning = hiddenWhileScanning && !window().isVisible();
            for (QWidget *w : QApplication::topLevelWidgets())
                progressShown = progressShown || (w->objectName() == "TForm7" && w->isVisible());
        });
        const int scansBefore = scans;
        QTest::mouseClick(window().searchButton(), Qt::LeftButton);
        EXPECT_TRUE(test::waitFor([&] { return scans > scansBefore && window().isVisible(); }, 60000));
        EXPECT_FALSE(scanner().isRunning());
        EXPECT_TRUE(hiddenWhileScanning);
        EXPECT_TRUE(progressShown);
        QObject::disconnect(watch);
    }
    // The paths of a playlist below the tree, in order.
    std::vector<std::string> found(int playlist)
    {
        QStringList names;
        for (int i = 0; i < playlists().entryCount(playlist); ++i)
            names << playlists().field(playlist, i, Field::Path).mid(tree.size() + 1);
        return texts(names);
    }

    int scans = 0;
    QMetaObject::Connection counting = QObject::connect(&scanner(), &FolderScanner::finished, [this] { ++scans; });
};

using Names = std::vector<std::string>;

} // namespace

TEST(DiskSearch, FindsFilesByKindSizeAndListEachIntoANewPlaylist)
{
    DiskSearching s;
    s.open();
    DiskSearchWindow &w = s.window();
    // As it first shows.
    EXPECT_EQ(w.windowTitle(), "Search");
    EXPECT_TRUE(w.locationEdit()->isReadOnly());
    EXPECT_TRUE(w.audioButton()->isChecked());
    EXPECT_FALSE(w.customEdit()->isEnabled());
    EXPECT_EQ(w.customEdit()->text(), "mp3; flac; avi; ape; ogg");
    EXPECT_FALSE(w.newPlaylistBox()->isChecked());
    EXPECT_TRUE(w.subfoldersBox()->isChecked());
    EXPECT_FALSE(w.newFilesBox()->isChecked());
    EXPECT_EQ(w.minimumSizeBox()->value(), 100);
    EXPECT_EQ(w.minimumSizeBox()->maximum(), 10000000);

    s.pick(s.tree);
    EXPECT_EQ(w.locationEdit()->text(), s.tree);
    w.newPlaylistBox()->setChecked(true);

    struct Row {
        QRadioButton *kind;
        QString list;
        int kilobytes;
        bool subfolders;
        Names expected;
    };
    const Row rows[] = {
        {w.audioButton(), {}, 100, true, {"big.wav", "sub/deep.wav"}},
        {w.audioButton(), {}, 0, false, {"big.wav", "small.wav"}},
        {w.audioButton(), {}, 0, true, {"big.wav", "small.wav", "sub/deep.wav", "sub/tune.ogg"}},
        {w.videoButton(), {}, 100, true, {"clip.mkv"}},
        // The list edit's own text: the mkv clip and the small wav are not on it.
        {w.customButton(), {}, 0, true, {"sub/tune.ogg"}},
        {w.customButton(), "wav; *.MKV", 100, false, {"big.wav", "clip.mkv"}},
        {w.customButton(), "wav", 10000000, true, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QString("%1 \"%2\" %3 KB, subfolders %4")
                         .arg(r.kind->text(), r.list)
                         .arg(r.kilobytes)
                         .arg(r.subfolders)
                         .toStdString());
        // On its mark: the button takes clicks on its mark and text only.
        QTest::mouseClick(r.kind, Qt::LeftButton, {}, QPoint(8, r.kind->height() / 2));
        ASSERT_TRUE(r.kind->isChecked());
        EXPECT_EQ(w.customEdit()->isEnabled(), r.kind == w.customButton());
        if (!r.list.isEmpty()) {
            w.customEdit()->clear();
            QTest::keyClicks(w.customEdit(), r.list);
        }
        w.minimumSizeBox()->setValue(r.kilobytes);
        w.subfoldersBox()->setChecked(r.subfolders);
        const int tabs = s.playlists().count();
        s.search();
        ASSERT_EQ(s.playlists().count(), tabs + 1);
        EXPECT_EQ(s.playlists().at(tabs).name, QStringLiteral("Playlist %1").arg(tabs + 1));
        EXPECT_EQ(s.playlists().current(), tabs);
        EXPECT_EQ(s.found(tabs), r.expected);
    }
}

TEST(DiskSearch, WithoutALocationOnlyWarns)
{
    DiskSearching s;
    // The warning is the language's message 9.
    s.app->language().applyFile(
        "German.lng", LanguageFile::read(QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Language/German.lng")));
    s.open();
    s.pick(QString()); // the picker was declined
    EXPECT_TRUE(s.window().locationEdit()->text().isEmpty());
    s.window().newPlaylistBox()->setChecked(true);
    {
        test::MessageBoxCatcher boxes;
        QTest::mouseClick(s.window().searchButton(), Qt::LeftButton);
        EXPECT_EQ(boxes.seen(), QStringList{"Wählen Sie einen Ordner für die Suche|"});
    }
    EXPECT_EQ(s.playlists().count(), 0);
    EXPECT_TRUE(s.window().isVisible());
    EXPECT_FALSE(s.scanner().isRunning());
    EXPECT_EQ(s.scans, 0);
}

TEST(DiskSearch, FillsTheShownPlaylistUnlessANewOneIsAskedFor)
{
    DiskSearching s;
    s.open();
    s.pick(s.tree);
    // No tab yet: one is made for the files.
    s.search();
    ASSERT_EQ(s.playlists().count(), 1);
    EXPECT_EQ(s.found(0), (Names{"big.wav", "sub/deep.wav"}));

    // The shown playlist takes them again, and with "Search new files" only
    // what it lacks.
    s.playlists().createPlaylist(QStringLiteral("Mine"));
    s.window().minimumSizeBox()->setValue(0);
    s.window().subfoldersBox()->setChecked(false);
    s.search();
    ASSERT_EQ(s.playlists().count(), 2);
    EXPECT_EQ(s.found(1), (Names{"big.wav", "small.wav"}));
    s.window().subfoldersBox()->setChecked(true);
    s.window().newFilesBox()->setChecked(true);
    // The main window comes back from the task bar to show what was found.
    s.app->mainWindow().showMinimized();
    s.search();
    EXPECT_FALSE(s.app->mainWindow().isMinimized());
    EXPECT_EQ(s.found(1), (Names{"big.wav", "small.wav", "sub/deep.wav", "sub/tune.ogg"}));
    EXPECT_EQ(s.found(0), (Names{"big.wav", "sub/deep.wav"}));
}

// The two scan boxes are the session's: a folder dropped onto the playlist
// follows them, and the window shows what the adder holds.
TEST(DiskSearch, ScanBoxesRuleEveryFolderScan)
{
    DiskSearching s;
    s.open();
    s.window().subfoldersBox()->setChecked(false);
    s.window().newFilesBox()->setChecked(true);
    EXPECT_EQ(s.app->services().adder().scanDefaults(), (ScanDefaults{false, true}));

    s.playlists().createPlaylist();
    s.app->services().adder().addFile(s.tree + "/small.wav");
    s.app->mainWindow().dropFiles({s.tree});
    ASSERT_TRUE(test::waitFor([&] { return s.scans == 1 && !s.scanner().isRunning(); }, 60000));
    EXPECT_EQ(s.found(0), (Names{"small.wav", "big.wav", "clip.mkv"}));

    s.window().hide();
    s.app->services().adder().setScanDefaults({true, false});
    s.open();
    EXPECT_TRUE(s.window().subfoldersBox()->isChecked());
    EXPECT_FALSE(s.window().newFilesBox()->isChecked());
}
