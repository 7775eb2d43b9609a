// The file commands on the running player: the display's clipboard, the
// progress window of a copy, and why the converters' items are off.
#include "app/CommandDispatcher.h"
#include "app/FileOperations.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "app/ui/FileOperationsModule.h"
#include "app/ui/MainWindow.h"
#include "metadata/FileAdder.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Answers every folder question with `folder` and turns down every confirm. Refusals and errors go
// into the one `errors` list, so an empty list shows that a cancelled copy told the user nothing.
struct FolderPrompts final : UserPrompts {
    QString folder;
    QStringList errors;
    void refuse(const QString &text) override { errors << text; }
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &) override { return false; }
    QString chooseFolder(const QString &) override { return folder; }
};

struct RunningPlayer : test::RunningPlayer {
    RunningPlayer()
        : test::RunningPlayer("fileops", [](Application &a) { a.services().player().setOutputOverride(0); })
    {
    }
    Services &services() { return app->services(); }
    PlaylistSet &set() { return services().playlists(); }
};

} // namespace

TEST(FileOperationsModule, CopyToClipboardPutsTheFilesThereAsFileManagersPasteThem)
{
    const QString dir = test::freshDir("clipboard files");
    const QString a = dir + "/a song.wav", b = dir + "/Bär 50%.wav";
    ASSERT_TRUE(test::makeTone(a, 0.2, 440));
    ASSERT_TRUE(QFile::copy(a, b));
    RunningPlayer p;
    p.set().createPlaylist();
    // addFiles returns how many files it added. Both have to count, so that selectAllRows below
    // covers exactly the two files.
    ASSERT_EQ(p.services().adder().addFiles({a, b}), 2);
    p.services().selection().selectAllRows();
    ASSERT_TRUE(p.services().commands().perform(Command::CopyToClipboard));

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // ua and ub are the percent-encoded file URLs in the clipboard's byte form. For "Bär 50%.wav",
    // ä becomes its UTF-8 bytes %C3%A4, the space becomes %20 and the percent sign itself becomes
    // %25.
    const QByteArray ua = QUrl::fromLocalFile(a).toEncoded(), ub = QUrl::fromLocalFile(b).toEncoded();
    EXPECT_TRUE(ub.contains("B%C3%A4r%2050%25.wav")) << ub.toStdString();
    // text/uri-list ends every URL with CR LF, the last one too.
    EXPECT_EQ(data->data("text/uri-list"), ua + "\r\n" + ub + "\r\n");
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
    // The GNOME format starts with the word "copy", then the URLs joined by LF with no newline
    // after the last.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + ua + "\n" + ub);
    // The plain text form carries the local paths as they are, not encoded, one per line.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), a + "\n" + b);
}

TEST(FileOperationsModule, TheConverterItemsSayWhyTheyAreOffUntilAConverterIsSet)
{
    RunningPlayer p;
    MainWindow &w = p.app->mainWindow();
    // With no converter set, both items are disabled and their tooltip gives the reason.
    for (Command c : {Command::ConvertPlaylist, Command::ConvertSelected}) {
        QAction *action = w.action(c);
        EXPECT_FALSE(action->isEnabled());
        EXPECT_EQ(action->toolTip(), FileOperations::noConverterText());
        bool inMenu = false;
        // associatedObjects lists every menu and widget that holds the action. The action must sit
        // in at least one QMenu, and each such menu must show tooltips, or the reason would never
        // appear there.
        for (QObject *holder : action->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(holder)) {
                inMenu = true;
                EXPECT_TRUE(menu->toolTipsVisible());
            }
        EXPECT_TRUE(inMenu);
    }
    // Only the video converter changes here. Any non-empty text enables ConvertSelected, and the
    // tooltip falls back to the item's own text.
    p.options().setText(opt::Playback_VConv, QStringLiteral("true"));
    EXPECT_TRUE(w.action(Command::ConvertSelected)->isEnabled());
    EXPECT_EQ(w.action(Command::ConvertSelected)->toolTip(), w.action(Command::ConvertSelected)->text());
    // Clearing the option brings the reason back; ConvertPlaylist shows it again.
    p.options().setText(opt::Playback_VConv, QString());
    EXPECT_EQ(w.action(Command::ConvertPlaylist)->toolTip(), FileOperations::noConverterText());
}

TEST(FileOperationsModule, ACopyShowsItsProgressAndCancellingItLeavesNothingBehind)
{
    const QString dir = test::freshDir("progress copy"), to = test::freshDir("progress target");
    const QString big = dir + "/long film.mkv";
    // 8 << 20 is 8 MiB of the byte 'v'. The file is filler, not real video.
    test::writeAll(big, QByteArray(8 << 20, 'v'));
    RunningPlayer p;
    FolderPrompts prompts;
    p.services().setPrompts(&prompts);
    p.set().createPlaylist();
    // The entry is built straight from the path rather than through the adder, so the filler
    // content is never read as media.
    p.set().addEntry(TrackInfo::forFile(big));
    p.services().selection().selectAllRows();
    prompts.folder = to;

    FileOperations &files = p.services().fileOperations();
    // The user cancels as soon as the window is there, before a byte is copied.
    QProgressDialog *progress = nullptr;
    QString label;
    // The slot is connected before the command, so it runs at transferStarted with the progress
    // window already made. An ASSERT inside the lambda only leaves the lambda, not the test.
    auto cancelAtOnce = QObject::connect(&files, &FileOperations::transferStarted, [&] {
        progress = p.app->fileOperations().progressWindow();
        ASSERT_NE(progress, nullptr);
        label = progress->labelText();
        QPushButton *cancel = progress->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    ASSERT_TRUE(p.services().commands().perform(Command::CopyFilesTo));
    // Disconnected so that the second run below goes through uncancelled.
    QObject::disconnect(cancelAtOnce);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(label, "Copying files to " + to);
    ASSERT_TRUE(test::waitFor([&] { return !files.isTransferring(); }, 30000));
    EXPECT_FALSE(progress->isVisible());
    // Hidden files are listed too, so that a leftover partial file would also fail this check.
    EXPECT_TRUE(QDir(to).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A cancel the user asked for is not reported as an error.
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();

    // Run to its end, the copy is whole and the window goes.
    ASSERT_TRUE(p.services().commands().perform(Command::CopyFilesTo));
    ASSERT_TRUE(test::waitFor([&] { return !files.isTransferring(); }, 60000));
    EXPECT_EQ(QFileInfo(to + "/long film.mkv").size(), QFileInfo(big).size());
    // `progress` still points at the dialog from the first run, so this check relies on that same
    // window being reused and hidden again.
    EXPECT_FALSE(progress->isVisible());
    // Unhooks the local prompts before they go out of scope.
    p.services().setPrompts(nullptr);
}
