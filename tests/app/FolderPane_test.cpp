/*
 * Drives the folder pane widget directly over a throwaway folder tree with two roots. The tests
 * check how it starts, how clicks, Enter and right clicks act, and how in-place renaming reports a
 * new name rather than renaming anything. The Pane helper gives the widget fresh options that
 * associate only *.mp3, so the first root lists song.mp3 and albums but not notes.txt. Children
 * appear only after a root is expanded and are waited for, so lookups go through open() or
 * waitFor. Results are read from the pane's signals with QSignalSpy, or from its expanded and
 * current state.
 */
#include "app/ui/FolderPane.h"
#include "settings/OptionKeys.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A pane over a folder of its own: "music" holding a song and a sub-folder,
// next to a second root.
struct Pane {
    Pane()
    {
        dir = test::freshDir("pane-view");
        EXPECT_TRUE(QDir(dir).mkpath("music/albums"));
        test::writeAll(dir + "/music/song.mp3", "x");
        test::writeAll(dir + "/music/notes.txt", "x");
        other = test::freshDir("pane-view-other");
        options = test::freshOptions("pane-view-options");
        // Only *.mp3 files are associated, so notes.txt never shows in the tree.
        options->setText(opt::Associations_aExt, "*.mp3");
        const QString music = dir + "/music";
        pane = std::make_unique<FolderPane>(
            *options, FolderTree::Sources{[music, o = other] {
                                              return QList<FolderRoot>{{music, "Music", FolderNodeKind::Home},
                                                                       {o, "Other", FolderNodeKind::Drive}};
                                          },
                                          {}});
        pane->resize(300, 400);
        // The pane is shown and exposed so that visualRect and the mouse events below map to real
        // positions.
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    }
    QModelIndex root() const { return pane->model()->index(0, 0); }
    // Searches only the direct children of the first root, and gives an invalid index while they
    // are not listed yet.
    QModelIndex child(const QString &name) const
    {
        QAbstractItemModel *m = pane->model();
        for (int r = 0; r < m->rowCount(root()); ++r)
            if (m->index(r, 0, root()).data().toString() == name)
                return m->index(r, 0, root());
        return {};
    }
    // Opens the first root and waits for its children.
    bool open() const
    {
        pane->expand(root());
        // The children are listed later, so this waits until song.mp3 is there.
        return test::waitFor([&] { return child("song.mp3").isValid(); });
    }
    QPoint centre(const QModelIndex &index) const { return pane->visualRect(index).center(); }
    void rightClick(QPoint at) const
    {
        // The event carries both the viewport position and its global position, and goes to the
        // viewport where the pane handles it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane->viewport()->mapToGlobal(at));
        QApplication::sendEvent(pane->viewport(), &event);
    }

    QString dir;
    QString other;
    std::unique_ptr<Options> options;
    std::unique_ptr<FolderPane> pane;
};

} // namespace

TEST(FolderPane, StartsAtTheRootsWithHomeSelectedAndNothingOpen)
{
    Pane p;
    EXPECT_EQ(p.pane->objectName(), "ShellTreeView1");
    EXPECT_TRUE(p.pane->isHeaderHidden());
    ASSERT_EQ(p.pane->model()->rowCount(), 2);
    EXPECT_EQ(p.pane->currentIndex(), p.root());
    EXPECT_FALSE(p.pane->isExpanded(p.root()));
    // A root lists no children until it is opened.
    EXPECT_EQ(p.pane->model()->rowCount(p.root()), 0);
    const FolderNode home = p.pane->currentNode();
    EXPECT_EQ(home.path, p.dir + "/music");
    EXPECT_TRUE(home.root);
    EXPECT_TRUE(home.folder);
    EXPECT_FALSE(home.expanded);

    ASSERT_TRUE(p.open());
    EXPECT_EQ(p.pane->model()->rowCount(p.root()), 2) << "albums and song.mp3, never notes.txt";
    p.pane->toggleCurrent();
    EXPECT_FALSE(p.pane->isExpanded(p.root()));

    // selectPath makes an already listed child the current node.
    p.pane->selectPath(p.dir + "/music/song.mp3");
    EXPECT_EQ(p.pane->currentNode().path, p.dir + "/music/song.mp3");
    EXPECT_FALSE(p.pane->currentNode().folder);

    // A new filter starts again: nothing open, home selected.
    p.pane->expand(p.root());
    // Setting a filter collapses everything and selects home again. After reopening,
    // AllButFiltered hides the albums folder.
    p.pane->setFilter(FolderFilter{FolderDisplayMode::AllButFiltered, {p.dir + "/music/albums"}});
    EXPECT_FALSE(p.pane->isExpanded(p.root()));
    EXPECT_EQ(p.pane->currentIndex(), p.root());
    ASSERT_TRUE(p.open());
    EXPECT_FALSE(p.child("albums").isValid());
}

TEST(FolderPane, ClicksActivateAsTheSingleClickOptionSays)
{
    Pane p;
    ASSERT_TRUE(p.open());
    QSignalSpy activated(p.pane.get(), &FolderPane::folderFileActivated);
    QWidget *viewport = p.pane->viewport();

    // Double clicks by default: one click does nothing but select.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(p.child("albums")));
    EXPECT_FALSE(p.pane->isExpanded(p.child("albums")));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(p.child("song.mp3")));
    EXPECT_TRUE(activated.isEmpty());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, p.centre(p.child("song.mp3")));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toString(), p.dir + "/music/song.mp3");

    // The option takes effect at once: a click opens a folder, another closes it, a file plays.
    p.options->setFlag(opt::Options_SingleClick, true);
    activated.clear();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(p.child("albums")));
    EXPECT_TRUE(p.pane->isExpanded(p.child("albums")));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(p.child("albums")));
    EXPECT_FALSE(p.pane->isExpanded(p.child("albums")));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(p.child("song.mp3")));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toString(), p.dir + "/music/song.mp3");

    p.options->setFlag(opt::Options_SingleClick, false);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, p.centre(p.child("song.mp3")));
    // Back to double clicks, the extra single click leaves the count at one.
    EXPECT_EQ(activated.size(), 1);
}

TEST(FolderPane, EnterOpensAndClosesAFolderAndPlaysAFile)
{
    Pane p;
    QSignalSpy activated(p.pane.get(), &FolderPane::folderFileActivated);
    // The pane starts with the root current, so Return opens it and Enter closes it again, neither
    // emitting an activation.
    QTest::keyClick(p.pane.get(), Qt::Key_Return);
    EXPECT_TRUE(p.pane->isExpanded(p.root()));
    ASSERT_TRUE(test::waitFor([&] { return p.child("song.mp3").isValid(); }));
    QTest::keyClick(p.pane.get(), Qt::Key_Enter);
    EXPECT_FALSE(p.pane->isExpanded(p.root()));
    EXPECT_TRUE(activated.isEmpty());

    p.pane->expand(p.root());
    p.pane->setCurrentIndex(p.child("song.mp3"));
    QTest::keyClick(p.pane.get(), Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toString(), p.dir + "/music/song.mp3");
}

TEST(FolderPane, ARightClickSelectsTheNodeUnderThePointerAndAsksForTheMenu)
{
    Pane p;
    ASSERT_TRUE(p.open());
    QSignalSpy asked(p.pane.get(), &FolderPane::menuRequested);
    const QModelIndex song = p.child("song.mp3");
    p.rightClick(p.centre(song));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(p.pane->currentIndex(), song);
    const auto node = asked.first().at(0).value<FolderNode>();
    EXPECT_EQ(node.path, p.dir + "/music/song.mp3");
    EXPECT_FALSE(node.folder);
    EXPECT_FALSE(node.root);
    // The second argument is the global position of the click.
    EXPECT_EQ(asked.first().at(1).toPoint(), p.pane->viewport()->mapToGlobal(p.centre(song)));

    p.rightClick(p.centre(p.root()));
    ASSERT_EQ(asked.size(), 2);
    const auto root = asked.last().at(0).value<FolderNode>();
    EXPECT_TRUE(root.root);
    // The root reports open because open() expanded it.
    EXPECT_TRUE(root.expanded);

    // Below the last row there is nothing to ask about; the selection stays.
    const QPoint empty(5, p.pane->viewport()->height() - 3);
    ASSERT_FALSE(p.pane->indexAt(empty).isValid());
    p.rightClick(empty);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(p.pane->currentIndex(), p.root());
}

TEST(FolderPane, RenamingAsksAndShowsTheOldNameUntilTheFolderIsListedAgain)
{
    Pane p;
    ASSERT_TRUE(p.open());
    QSignalSpy asked(p.pane.get(), &FolderPane::renameRequested);
    // The editor open now; one that closed hides at once and goes later.
    auto editor = [&]() -> QLineEdit * {
        for (auto *edit : p.pane->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    };

    // Roots cannot be renamed, so no editor opens.
    p.pane->renameCurrent(); // a root
    EXPECT_EQ(editor(), nullptr);

    auto renameTo = [&](const QString &name) {
        p.pane->setCurrentIndex(p.child("song.mp3"));
        p.pane->renameCurrent();
        QLineEdit *edit = editor();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "song.mp3");
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(test::waitFor([&] { return editor() == nullptr; })); // the delegate closes it queued
    };
    // Keeping the old name and clearing the name both end editing without a request.
    renameTo("song.mp3");
    renameTo("");
    EXPECT_TRUE(asked.isEmpty()) << "the same name or none asks for nothing";

    renameTo("tune.mp3");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).toString(), p.dir + "/music/song.mp3");
    EXPECT_EQ(asked.first().at(1).toString(), "tune.mp3");
    // The tree still shows the old name, since it only asked for the rename.
    EXPECT_TRUE(p.child("song.mp3").isValid());
    EXPECT_FALSE(p.child("tune.mp3").isValid());
    EXPECT_TRUE(QFile::exists(p.dir + "/music/song.mp3")) << "the pane renames nothing itself";

    // Whoever renamed it lists the folder again.
    ASSERT_TRUE(QFile::rename(p.dir + "/music/song.mp3", p.dir + "/music/tune.mp3"));
    // After the file is renamed outside the pane, refreshing the folder lists the new name and
    // keeps the root open.
    p.pane->refreshFolder(p.dir + "/music");
    ASSERT_TRUE(test::waitFor([&] { return p.child("tune.mp3").isValid(); }));
    EXPECT_FALSE(p.child("song.mp3").isValid());
    EXPECT_TRUE(p.pane->isExpanded(p.root()));
}
