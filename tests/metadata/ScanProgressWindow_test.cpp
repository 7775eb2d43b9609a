/*
 * Runs a FolderScanner over generated folders while a ScanProgressWindow watches it, and checks
 * what the window shows. The window needs no calls of its own: the scanner's start() shows it and
 * the end of the scan hides it. The tests only start scans and poll the scanner's finished signal
 * through a QSignalSpy.
 */
#include "metadata/FolderScanner.h"
#include "metadata/ui/ScanProgressWindow.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tavlo;

TEST(ScanProgressWindow, ShowsTheScanAndAbortsIt)
{
    const QString dir = test::freshDir("progress");
    // Enough files that the scan is still running when "Abort" is pressed.
    for (int folder = 0; folder < 20; ++folder)
        for (int i = 0; i < 100; ++i)
            test::writeAll(QStringLiteral("%1/f%2/%3.wav").arg(dir).arg(folder, 2, 10, QLatin1Char('0')).arg(i),
                           QByteArray(64, '\0'));
    Options options(test::freshDir("progress-opts") + "/options.ini", {});
    PlaylistSet set;
    set.createPlaylist();
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    FolderScanner scanner(set, options);
    ScanProgressWindow window(scanner, &owner);
    QSignalSpy finished(&scanner, &FolderScanner::finished);

    ScanRequest first;
    first.folder = dir + "/f00";
    scanner.start(first);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.objectName(), "TForm7");
    ASSERT_TRUE(test::waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(window.countLabel()->text(), "100");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(set.entryCount(0), 100);

    ScanRequest whole;
    whole.folder = dir;
    scanner.start(whole);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.folderEdit()->text().startsWith(dir));
    // Pressed before the first batch arrives: the scan ends early and says so.
    window.abortButton()->click();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(test::waitFor([&] { return finished.count() == 2; }));
    // The finished signal's second argument is true for the scan that was aborted.
    EXPECT_TRUE(finished.last().at(1).toBool());
    const int kept = set.entryCount(0);
    // The first scan left 100 entries, and a whole scan of all 20 folders would add 2000 more, so
    // anything under 2100 shows the abort cut it short.
    EXPECT_LT(kept, 2100);
    // Gives any batch still queued time to land before the count is taken again.
    QTest::qWait(100);
    EXPECT_EQ(set.entryCount(0), kept); // and nothing arrives after
}

TEST(ScanProgressWindow, CountsTheNamesItHadToLeaveOut)
{
    const QString dir = test::freshDir("progress-names");
    test::writeAll(dir + "/good.wav", QByteArray(64, '\0'));
    const QByteArray top = QFile::encodeName(dir);
    // The two names are raw bytes created with POSIX open, outside Qt's file name encoding. The
    // scanner counts them as skipped files, so good.wav is the only entry.
    for (const QByteArray &name : {QByteArray("/caf\xe9.wav"), QByteArray("/\xff\xfe.mp3")}) {
        const int fd = ::open((top + name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    Options options(test::freshDir("progress-names-opts") + "/options.ini", {});
    PlaylistSet set;
    set.createPlaylist();
    FolderScanner scanner(set, options);
    ScanProgressWindow window(scanner, nullptr);
    QSignalSpy finished(&scanner, &FolderScanner::finished);
    ScanRequest request;
    request.folder = dir;
    scanner.start(request);
    EXPECT_TRUE(window.skippedLabel()->isHidden());
    ASSERT_TRUE(test::waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(window.countLabel()->text(), "1");
    EXPECT_EQ(window.skippedLabel()->text(), "2 skipped");
    EXPECT_FALSE(window.skippedLabel()->isHidden());
    EXPECT_EQ(scanner.skippedFiles(), 2);
    EXPECT_EQ(scanner.skippedFolders(), 0);

    // The next scan starts with none.
    request.folder = dir + "/nothing here";
    // The folder does not exist. The skipped count and its label are cleared as soon as the scan
    // starts, before it ends.
    scanner.start(request);
    EXPECT_TRUE(window.skippedLabel()->isHidden());
    ASSERT_TRUE(test::waitFor([&] { return finished.count() == 2; }));
}
