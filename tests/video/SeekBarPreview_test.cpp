/*
 * Exercises a SeekBarPreview attached to a horizontal slider inside a shown window. The tests move
 * the mouse over the bar and read back the time hint label and the frame panel that the preview
 * shows. Bench owns the options file, the window, the slider and the current source. The preview
 * reads the source through a lambda, so a test changes what plays by assigning b.source after
 * construction. The first test generates a real clip with GStreamer and checks the time text, the
 * hint's placement and the thumbnail. The second test checks that nothing appears without a
 * source, or with the two option flags off.
 */
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/ui/FramePanel.h"
#include "video/ui/SeekBarPreview.h"

#include "support/TestUtil.h"

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Ten million units make one second, so each unit is 100 ns; 4 * kSecond is a four-second source.
constexpr qint64 kSecond = 10'000'000;

struct Bench {
    // Each Bench gets its own ini file in a directory from test::freshDir, so flags set in one
    // test cannot carry over to another.
    Options options{test::freshDir(QStringLiteral("seek-preview")) + QStringLiteral("/options.ini"), {}};
    QWidget window;
    QSlider *bar = new QSlider(Qt::Horizontal, &window);
    SeekBarPreview::Source source;
    // Members are built in declaration order, so bar, options and source already exist when the
    // preview is constructed with them.
    SeekBarPreview preview{bar, &window, options, [this] { return source; }};

    Bench()
    {
        window.setGeometry(100, 100, 600, 80);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        // The test never enables the bar, so the hint and the panel are expected to appear on a
        // disabled slider.
        bar->setEnabled(false); // as it is until something plays
        window.show();
    }
    void moveTo(int x)
    {
        // Half the height keeps the pointer on the groove; processEvents delivers the synthesized
        // move before the test checks.
        QTest::mouseMove(bar, QPoint(x, bar->height() / 2));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(SeekBarPreview, ShowsTheTimeAndTheFrameUnderTheMouse)
{
    const QString video = test::freshDir(QStringLiteral("seek-preview-media")) + QStringLiteral("/bars.mkv");
    ASSERT_TRUE(test::gstLaunch(QStringLiteral("videotestsrc num-buffers=100 ! video/x-raw,width=320,height=240,framerate=25/1 "
                                               "! videoconvert ! vp8enc deadline=1 ! matroskamux ! filesink location=%1")
                                    .arg(video)));
    Bench b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    b.options.setFlag(opt::System_TInfo, true);
    b.options.setFlag(opt::System_VThumb, true);
    b.source = {video, 4 * kSecond};

    b.moveTo(b.bar->width() / 2);
    // On a real display the pointer's move arrives as an event of its own.
    ASSERT_TRUE(test::waitFor([&] { return b.preview.timeHint()->isVisible(); }));
    // Half the bar's width over a four-second source gives 2 s, shown as 00:00:02.
    EXPECT_EQ(b.preview.timeHint()->text(), QStringLiteral("00:00:02"));
    // The hint sits 20 pixels above the cursor, centred on it.
    b.preview.hover(b.bar->width() / 4, QPoint(400, 300));
    EXPECT_EQ(b.preview.timeHint()->text(), QStringLiteral("00:00:01"));
    // The hint is placed for the global point (400, 300): its bottom edge is 20 pixels up, at 280.
    // QRect::bottom() is inclusive, hence the + 1.
    EXPECT_EQ(b.preview.timeHint()->frameGeometry().bottom() + 1, 280);
    // One pixel of slack allows for rounding when a width is centred on the cursor.
    EXPECT_LE(std::abs(b.preview.timeHint()->frameGeometry().center().x() - 400), 1);
    FramePanel *panel = b.preview.framePanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->timeText(), QStringLiteral("00:00:01"));
    // The thumbnail can arrive after hover returns, so the test polls until it is set.
    ASSERT_TRUE(test::waitFor([&] { return !panel->thumbnail().isNull(); }));
    EXPECT_EQ(panel->thumbnail().width(), FramePanel::PictureWidth);

    // Leaving the bar takes both away.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers the leave at once, so the checks that follow need no wait.
    QCoreApplication::sendEvent(b.bar, &leave);
    EXPECT_FALSE(b.preview.timeHint()->isVisible());
    EXPECT_FALSE(panel->isVisible());
}

TEST(SeekBarPreview, ShowsNothingWithoutAVideoOrWithTheOptionsOff)
{
    Bench b;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b.window));
    b.options.setFlag(opt::System_TInfo, true);
    b.options.setFlag(opt::System_VThumb, true);
    // The source is still default-constructed here, so nothing plays.
    b.moveTo(50); // nothing plays
    EXPECT_FALSE(b.preview.timeHint()->isVisible());
    EXPECT_FALSE(b.preview.framePanel()->isVisible());

    b.source = {QStringLiteral("/nowhere.mkv"), 60 * kSecond};
    b.options.setFlag(opt::System_TInfo, false);
    b.options.setFlag(opt::System_VThumb, false);
    // With both flags off nothing shows, even though a source is now set.
    b.moveTo(60);
    EXPECT_FALSE(b.preview.timeHint()->isVisible());
    EXPECT_FALSE(b.preview.framePanel()->isVisible());

    b.options.setFlag(opt::System_TInfo, true);
    // The last pixel of the bar, with only System_TInfo on and a file that does not exist.
    b.moveTo(b.bar->width() - 1);
    // A real pointer under Xvfb: its move arrives when the server gets to it.
    EXPECT_TRUE(test::waitFor([&] { return b.preview.timeHint()->isVisible(); }, 3000));
    // Without System_VThumb the panel stays hidden while the time hint shows.
    EXPECT_FALSE(b.preview.framePanel()->isVisible());
}
