#include "metadata/FolderScanner.h"
#include "metadata/ui/ScanProgressWindow.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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

    scanner.start({dir + "/f00"});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.objectName(), "TForm7");
    ASSERT_TRUE(test::waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(window.countLabel()->text(), "100");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(set.entryCount(0), 100);

    scanner.start({dir});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.folderEdit()->text().startsWith(dir));
    // Pressed before the first batch arrives: the scan ends early and says so.
    window.abortButton()->click();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(test::waitFor([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.last().at(1).toBool());
    const int kept = set.entryCount(0);
    EXPECT_LT(kept, 2100);
    QTest::qWait(100);
    EXPECT_EQ(set.entryCount(0), kept); // and nothing arrives after
}
