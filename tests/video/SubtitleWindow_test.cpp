/*
 * Exercises SubtitleWindow, a frameless, always-on-top, translucent window that shows subtitle
 * text in a label with a size grip in its corner. The helpers send synthetic mouse events, count
 * paint events on the label and measure how wide the green text is in a grab of the label. The
 * tests check the fixed geometry and styling, and centring on the parent only on the first show.
 * They also check plain-text display, that showAt tracks a SubtitleTrack and repaints only when
 * the text changes, and dragging with edge snapping and resizing down to a minimum size.
 */
#include "video/Subtitles.h"
#include "video/ui/SubtitleWindow.h"
#include "support/TestUtil.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the label handle the paint normally; the filter only counts it.
        return false;
    }
};

void send(QWidget *to, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    // Press and release carry LeftButton as the changed button; a move has none and reports only
    // the held buttons. The local position comes from mapping the global point.
    QMouseEvent e(type, to->mapFromGlobal(global), global,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &e);
}

void showAndSettle(QWidget &w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The extra 50 ms lets the window system finish placing and painting after exposure.
    QTest::qWait(50);
}

// Columns of the label that hold text pixels (lime green on anything).
int inkWidth(QLabel *label)
{
    const QImage img = label->grab().toImage();
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The thresholds accept pure green and its antialiased edges against the black
            // background.
            if (c.green() > 180 && c.red() < 100 && c.blue() < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // Gives 0 when no green pixel is found; otherwise the span of columns, so ink from x = 10 to x
    // = 19 gives 10.
    return right < 0 ? 0 : right - left + 1;
}

} // namespace

TEST(SubtitleWindow, IsABorderlessSeeThroughStripOnTop)
{
    SubtitleWindow w;
    EXPECT_EQ(w.objectName(), "TForm6");
    EXPECT_TRUE(w.isWindow());
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.size(), QSize(840, 122));
    EXPECT_EQ(w.minimumSize(), QSize(400, 80));
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(Qt::black));

    showAndSettle(w);
    // 175 / 255 is about 0.686; the opacity is checked after the window is shown.
    EXPECT_NEAR(w.windowOpacity(), 175 / 255.0, 0.01);

    QLabel *label = w.label();
    // The label is inset 3 pixels on every side: 840 - 6 = 834 and 122 - 6 = 116.
    EXPECT_EQ(label->geometry(), QRect(3, 3, 834, 116));
    EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->font().pixelSize(), 24);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(w.textColor(), QColor(0, 255, 0));
    EXPECT_EQ(label->cursor().shape(), Qt::SizeAllCursor);
    // The 17x17 grip sits in the bottom-right corner: 840 - 17 = 823 and 122 - 17 = 105.
    EXPECT_EQ(w.grip()->geometry(), QRect(823, 105, 17, 17));

    // The grip and the text follow the corner; the window has a floor.
    w.resize(600, 200);
    ASSERT_TRUE(test::waitFor([&] { return w.size() == QSize(600, 200); }));
    EXPECT_EQ(w.grip()->geometry(), QRect(583, 183, 17, 17));
    // The grip moves to 600 - 17 = 583 and 200 - 17 = 183, and the label to 600 - 6 by 200 - 6.
    EXPECT_EQ(label->geometry(), QRect(3, 3, 594, 194));
    w.resize(100, 10);
    // A size below the minimum is clamped to 400x80, and the grip follows to 383, 63.
    ASSERT_TRUE(test::waitFor([&] { return w.size() == QSize(400, 80); }));
    EXPECT_EQ(w.grip()->geometry(), QRect(383, 63, 17, 17));
}

TEST(SubtitleWindow, CentresOnTheMainWindowOnlyTheFirstTime)
{
    QWidget main;
    main.setGeometry(100, 120, 1000, 700);
    showAndSettle(main);
    SubtitleWindow w(&main);
    showAndSettle(w);
    const QPoint offCentre = w.frameGeometry().center() - main.frameGeometry().center();
    // Centres may differ by up to 2 pixels in total, which allows for rounding and frame sizes.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();

    w.move(200, 150);
    ASSERT_TRUE(test::waitFor([&] { return w.pos() == QPoint(200, 150); }));
    w.hide();
    showAndSettle(w);
    // The position survives hide and show, so centring happens only the first time.
    EXPECT_EQ(w.pos(), QPoint(200, 150));
}

TEST(SubtitleWindow, ShowsMarkupAsPlainText)
{
    SubtitleWindow w;
    showAndSettle(w);
    for (const QString &text : {QStringLiteral("<b>x</b>"), QStringLiteral("a &amp; <i>b</i>"),
                                QStringLiteral("<img src=\"/etc/passwd\">")}) {
        // Tags, entities and an image reference stay as literal characters in a plain-text label.
        w.setText(text);
        EXPECT_EQ(w.text(), text);
        EXPECT_EQ(w.label()->textFormat(), Qt::PlainText);
    }

    // Taken as markup, the tags would vanish and leave a single bold "x".
    w.setText(QStringLiteral("x"));
    const int plainX = inkWidth(w.label());
    w.setText(QStringLiteral("<b>x</b>"));
    const int tagged = inkWidth(w.label());
    ASSERT_GT(plainX, 0);
    // Shown as plain text, "<b>x</b>" is eight glyphs wide, so its ink spans more than five widths
    // of a single x. Read as markup, it would be one bold x.
    EXPECT_GT(tagged, plainX * 5);
}

TEST(SubtitleWindow, FollowsTheClockAndRepaintsOnlyWhenTheTextChanges)
{
    // The track is parsed from lines: cue 1 runs from 1.5 s to 3.25 s and cue 2 from 4 s to 6 s.
    const SubtitleTrack track = SubtitleTrack::parse(
        {"1", "00:00:01,500 --> 00:00:03,250", "Hello", "", "2", "00:00:04,000 --> 00:00:06,000", "World"});
    SubtitleWindow w;
    showAndSettle(w);
    PaintCounter counter;
    w.label()->installEventFilter(&counter);

    // showAt takes the track, the position in milliseconds and an offset in seconds.
    w.showAt(track, 1500, 0);
    EXPECT_EQ(w.text(), "Hello");
    ASSERT_TRUE(test::waitFor([&] { return counter.paints > 0; }));

    // Ticks inside the same cue leave the label alone.
    QTest::qWait(50);
    // The count is reset only after a pause, so the paint for "Hello" is not counted against the
    // ticks that follow.
    counter.paints = 0;
    // Every tick from 1600 to 3200 ms falls inside the first cue, so the text never changes.
    for (qint64 t = 1600; t < 3250; t += 100)
        w.showAt(track, t, 0);
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(w.text(), "Hello");

    // Past its end the text goes, and comes back with the offset.
    w.showAt(track, 3250, 0);
    // 3250 ms is the cue's end, and the end is exclusive.
    EXPECT_EQ(w.text(), "");
    ASSERT_TRUE(test::waitFor([&] { return counter.paints > 0; }));
    // An offset of 1 s moves the first cue to 2.5 to 4.25 s, which covers 3250 ms again.
    w.showAt(track, 3250, 1);
    EXPECT_EQ(w.text(), "Hello");
    w.showAt(track, 4000, 0);
    EXPECT_EQ(w.text(), "World");
    // An empty track clears the text.
    w.showAt(SubtitleTrack{}, 4000, 0);
    EXPECT_EQ(w.text(), "");
}

TEST(SubtitleWindow, DragsByItsTextAndSnapsToTheScreenEdge)
{
    SubtitleWindow w;
    showAndSettle(w);
    const QRect area = w.screen()->availableGeometry();
    // Starting 200 pixels in from the corner keeps the first drag clear of any snapping.
    const QPoint start = area.topLeft() + QPoint(200, 200);
    w.move(start);
    ASSERT_TRUE(test::waitFor([&] { return w.pos() == start; }));

    QLabel *label = w.label();
    const QPoint grab = label->mapToGlobal(QPoint(50, 40));
    send(label, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(label, QEvent::MouseMove, grab + QPoint(40, 30), Qt::LeftButton);
    // The window moves by the pointer's delta of (40, 30).
    ASSERT_TRUE(test::waitFor([&] { return w.pos() == start + QPoint(40, 30); }))
        << w.pos().x() << "," << w.pos().y();

    // Within a few pixels of the screen's left and top edges it sticks to them.
    send(label, QEvent::MouseMove, grab - QPoint(195, 193), Qt::LeftButton);
    // Without snapping, the pointer's move would put the window at area.topLeft() + (5, 7). That
    // is within the snap distance of both edges, so it lands exactly on the corner.
    ASSERT_TRUE(test::waitFor([&] { return w.pos() == area.topLeft(); }))
        << w.pos().x() << "," << w.pos().y();

    send(label, QEvent::MouseButtonRelease, grab, Qt::NoButton);
    send(label, QEvent::MouseMove, grab + QPoint(300, 300), Qt::NoButton);
    QTest::qWait(50);
    // After release, the pointer moves freely and the window stays put.
    EXPECT_EQ(w.pos(), area.topLeft());
}

TEST(SubtitleWindow, GripResizesDownToTheMinimum)
{
    SubtitleWindow w;
    showAndSettle(w);
    // Room to grow: the grip keeps the window on its screen.
    const QPoint topLeft = w.screen()->availableGeometry().topLeft() + QPoint(10, 10);
    // The window starts 10 pixels in from the corner, so growing it keeps it on the screen.
    w.setGeometry(QRect(topLeft, QSize(500, 100)));
    ASSERT_TRUE(test::waitFor([&] { return w.geometry() == QRect(topLeft, QSize(500, 100)); }));

    QSizeGrip *grip = w.grip();
    const QPoint corner = grip->mapToGlobal(grip->rect().center());
    send(grip, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    send(grip, QEvent::MouseMove, corner + QPoint(100, 50), Qt::LeftButton);
    // Dragging the grip by (100, 50) grows the window from 500x100 to 600x150 and leaves its
    // top-left in place.
    ASSERT_TRUE(test::waitFor([&] { return w.size() == QSize(600, 150); }))
        << w.width() << "x" << w.height();
    EXPECT_EQ(w.pos(), topLeft);
    // The grip follows: 600 - 17 = 583 and 150 - 17 = 133.
    EXPECT_EQ(grip->geometry(), QRect(583, 133, 17, 17));

    send(grip, QEvent::MouseMove, corner - QPoint(1000, 1000), Qt::LeftButton);
    // A drag far up and to the left stops at the 400x80 minimum.
    ASSERT_TRUE(test::waitFor([&] { return w.size() == QSize(400, 80); }))
        << w.width() << "x" << w.height();
    send(grip, QEvent::MouseButtonRelease, corner, Qt::NoButton);
}
