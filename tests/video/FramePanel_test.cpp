/*
 * Tests the frame-preview panel. placement puts a panel of a given size above the cursor, clamped
 * inside the owner window, and formatTime turns positions counted at ten million per second into
 * hours:minutes:seconds. A live test shows the panel over a real window and checks its place and
 * time text. It then checks that a thumbnail is drawn scaled to keep its shape and centred in the
 * picture area with black around it, and that an empty thumbnail leaves the previous picture in
 * place.
 */
#include "video/ThumbnailGrabber.h"
#include "video/ui/FramePanel.h"

#include "support/TestUtil.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

// Lets gtest print a failing QPoint as (x, y) instead of raw bytes.
static void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

TEST(FramePanel, PlacedAboveTheCursorInsideTheMainWindow)
{
    const QSize size(225, 130);
    const QRect window(100, 200, 800, 600); // right edge at x = 899
    struct Case {
        const char *what;
        QRect owner;
        QPoint cursor;
        QPoint expected;
    };
    // The panel is 225 wide. Centred: 500 − 112 = 388. Left clamp: 100 + 12 = 112. Right clamp:
    // 100 + 800 − 12 − 225 = 663. In the narrow window the right limit, 300 − 12 − 225 = 63, falls
    // below the left limit of 112, and the left limit is kept. Each y puts the panel's bottom 20
    // above the cursor: 780 − 130 − 20 = 630.
    const QList<Case> cases = {
        {"centred on the cursor", window, {500, 780}, {388, 630}},
        {"kept 12 pixels inside the left edge", window, {150, 780}, {112, 630}},
        {"kept 12 pixels inside the right edge", window, {880, 780}, {663, 630}},
        {"the left edge wins in a narrow window", QRect(100, 200, 200, 300), {200, 480}, {112, 330}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FramePanel::placement(c.cursor, c.owner, size), c.expected);
    }
}

TEST(FramePanel, TimeText)
{
    // Positions count ten million units per second. 1.9 s truncates to 00:00:01, hours do not wrap
    // at 24, and a negative position shows as zero.
    const qint64 second = 10'000'000;
    const QList<QPair<qint64, QString>> cases = {
        {0, "00:00:00"},           {65 * second, "00:01:05"},        {3725 * second, "01:02:05"},
        {second * 19 / 10, "00:00:01"}, {360000 * second, "100:00:00"}, {-5 * second, "00:00:00"},
    };
    for (const auto &[position, text] : cases)
        EXPECT_EQ(FramePanel::formatTime(position), text) << position;
}

TEST(FramePanel, ShowsTheTimeAndAProportionalCentredPicture)
{
    QWidget main;
    main.setGeometry(200, 200, 700, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    FramePanel panel(&main);
    // A cursor five pixels in from the left forces the left clamp, as the check on x confirms.
    const QPoint cursor = main.mapToGlobal(QPoint(5, 380));
    panel.showAt(cursor, QStringLiteral("00:01:05"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.pos(), FramePanel::placement(cursor, main.frameGeometry(), panel.size()));
    EXPECT_EQ(panel.pos().x(), main.frameGeometry().left() + FramePanel::EdgeMargin);
    EXPECT_EQ(panel.timeText(), QStringLiteral("00:01:05"));
    EXPECT_EQ(panel.pictureArea().size(), QSize(FramePanel::PictureWidth, FramePanel::PictureHeight));

    // A square red frame in the 223 x 109 area: 109 x 109, black on both sides.
    Thumbnail square{50, 50, QByteArray()};
    for (int i = 0; i < 50 * 50; ++i)
        square.rgb.append("\xff\x00\x00", 3);
    panel.setThumbnail(square);
    const QRect area = panel.pictureArea();
    const QRect picture = FramePanel::pictureRect(QSize(50, 50), area);
    EXPECT_EQ(picture.size(), QSize(109, 109));
    EXPECT_EQ(picture.center().x(), area.center().x());
    const QImage shot = panel.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(area.center())), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(area.left() + 5, area.center().y())), QColor(Qt::black));
    EXPECT_EQ(QColor(shot.pixel(area.right() - 5, area.center().y())), QColor(Qt::black));

    // A job that found nothing keeps the last picture up.
    panel.setThumbnail(Thumbnail{});
    EXPECT_EQ(panel.thumbnail().size(), QSize(50, 50));

    // Showing again at a new point moves the panel and replaces the text without hiding it first.
    panel.showAt(cursor + QPoint(300, 0), QStringLiteral("00:02:00"));
    EXPECT_EQ(panel.pos(), FramePanel::placement(cursor + QPoint(300, 0), main.frameGeometry(), panel.size()));
    EXPECT_EQ(panel.timeText(), QStringLiteral("00:02:00"));
    panel.hide();
    EXPECT_FALSE(panel.isVisible());
}
