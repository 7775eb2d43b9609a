/*
 * Tests image adjustment from slider positions through to the picture. balanceFor turns four 0–100
 * slider positions into a VideoBalance, and Playercore pushes that balance into a pipeline element
 * named "imageadjustment". The playback tests read the result back in three ways: straight from
 * that element, from core.imageAdjustment(), and as the mean level of frames grabbed from the
 * running pipeline. The grey clip and the tone are made once per process through media(), which
 * the fixture calls before its first test. The last test checks that ImageAdjustmentWindow's four
 * sliders and its reset button announce their positions through the changed signal.
 */
#include "video/Playercore.h"
#include "video/ui/ImageAdjustmentWindow.h"

#include "support/TestUtil.h"

#include <gst/gst.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tavlo;

namespace {

// Deleter for the references that gst_bin_get_by_name hands out, so an ElementPtr drops its
// reference when it goes out of scope.
struct UnrefObject {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementPtr = std::unique_ptr<GstElement, UnrefObject>;

using test::gstLaunch;

// Paths of the two generated files: a video clip of one flat colour, and a tone with no video
// stream at all.
struct Media {
    QString grey, tone;
};

// A flat mid-grey picture shows a brightness change as a shift of the mean.
// Ten seconds long, so a slow renderer that drops late frames still shows a
// new one after the change before the clip ends.
Media makeMedia()
{
    // 250 buffers at 25 frames a second give the ten seconds described above. key-int-max=10 puts
    // a key frame every 0.4 s.
    const QString dir = test::freshDir(QStringLiteral("image-adjustment-media"));
    Media m{dir + QStringLiteral("/grey.mkv"), dir + QStringLiteral("/tone.wav")};
    EXPECT_TRUE(gstLaunch(QStringLiteral("videotestsrc num-buffers=250 pattern=solid-color foreground-color=0xff808080 ! "
                                         "video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! "
                                         "x264enc speed-preset=ultrafast key-int-max=10 ! h264parse ! "
                                         "matroskamux ! filesink location=\"%1\"")
                              .arg(m.grey)));
    // A 2 s, 440 Hz tone gives an item with sound and no video, which the no-video test needs.
    EXPECT_TRUE(test::makeTone(m.tone, 2.0, 440));
    return m;
}

const Media &media()
{
    // A function-local static, so the files are made only once per process. A failure to make them
    // shows up as an EXPECT failure in whichever test asks first.
    static const Media m = makeMedia();
    return m;
}

PlayercoreSettings headless()
{
    PlayercoreSettings s;
    s.videoRenderer = 1; // the renderer with image adjustment
    // Both sinks are fakesinks with sync=true, so the clock still runs in real time and position()
    // advances as with real output, but nothing needs a display.
    s.videoSinkOverride = QStringLiteral("fakesink sync=true");
    s.audioSinkOverride = QStringLiteral("fakesink sync=true");
    return s;
}

VideoBalance readElement(GstElement *element)
{
    VideoBalance b;
    // Reads the four properties from the GStreamer element itself rather than through Playercore,
    // so the tests see what actually reached the pipeline. The trailing nullptr ends the varargs
    // list.
    g_object_get(element, "brightness", &b.brightness, "contrast", &b.contrast, "hue", &b.hue, "saturation",
                 &b.saturation, nullptr);
    return b;
}

// Mean of (R + G + B) / 3 over the frame; -1 without a frame.
double meanLevel(const VideoFrame &frame)
{
    if (frame.isNull())
        return -1;
    double sum = 0;
    for (int y = 0; y < frame.size.height(); ++y) {
        // Rows are stepped by bytesPerLine, not by width * 4, so padding at the end of a row is
        // skipped. Each pixel takes 4 bytes and the fourth byte is not counted.
        const auto *row = reinterpret_cast<const uchar *>(frame.pixels.constData()) + qsizetype(y) * frame.bytesPerLine;
        for (int x = 0; x < frame.size.width(); ++x)
            sum += (row[4 * x] + row[4 * x + 1] + row[4 * x + 2]) / 3.0;
    }
    // Divides by the pixel count. For example, a uniform frame whose first three bytes per pixel
    // are 200, 200, 200 gives 200.
    return sum / (double(frame.size.width()) * frame.size.height());
}

void expectBalance(const VideoBalance &got, const VideoBalance &expected)
{
    // The mapping is plain arithmetic on doubles, so a tolerance of 1e-9 only absorbs rounding.
    EXPECT_NEAR(got.brightness, expected.brightness, 1e-9);
    EXPECT_NEAR(got.contrast, expected.contrast, 1e-9);
    EXPECT_NEAR(got.hue, expected.hue, 1e-9);
    EXPECT_NEAR(got.saturation, expected.saturation, 1e-9);
}

class ImageAdjustmentPlayback : public ::testing::Test {
protected:
    // Makes the media before the first test runs, so encoding time does not eat into any test's
    // waitFor budget.
    static void SetUpTestSuite() { media(); }
};

} // namespace

TEST(ImageAdjustmentMapping, SliderPositionsSpanEachRangeWithTheMiddleNeutral)
{
    struct Case {
        int brightness, contrast, hue, saturation;
        VideoBalance expected;
    };
    // The cases show the mapping. Brightness and hue go to (p − 50) / 50, in −1..1; contrast and
    // saturation go to p / 50, in 0..2. For example, 25 → −0.5, 75 → 1.5, 10 → −0.8 and 90 → 1.8.
    // In the last case, positions outside 0..100 are clamped first: −20 becomes 0, giving −1.0,
    // and 180 becomes 100, giving 2.0.
    const Case cases[] = {
        {50, 50, 50, 50, {0.0, 1.0, 0.0, 1.0}},
        {0, 0, 0, 0, {-1.0, 0.0, -1.0, 0.0}},
        {100, 100, 100, 100, {1.0, 2.0, 1.0, 2.0}},
        {25, 75, 10, 90, {-0.5, 1.5, -0.8, 1.8}},
        {-20, 180, 101, -1, {-1.0, 2.0, 1.0, 0.0}}, // clamped to the slider range
    };
    for (const Case &c : cases) {
        // Prints the four positions of the failing case alongside the assertion.
        SCOPED_TRACE(::testing::Message() << c.brightness << " " << c.contrast << " " << c.hue << " " << c.saturation);
        expectBalance(balanceFor(c.brightness, c.contrast, c.hue, c.saturation), c.expected);
    }
}

TEST_F(ImageAdjustmentPlayback, SetAndResetReachTheFilterInThePipeline)
{
    Playercore core;
    ASSERT_TRUE(core.open(media().grey, false, headless()));
    ASSERT_TRUE(core.hasVideo());
    ElementPtr element(gst_bin_get_by_name(GST_BIN(core.pipeline()), "imageadjustment"));
    // The element is looked up by name. Its absence means the renderer built a pipeline without
    // the colour filter.
    ASSERT_TRUE(element) << "no colour filter in the pipeline";
    expectBalance(readElement(element.get()), VideoBalance{});

    core.setImageAdjustment(100, 0, 25, 75);
    // Traced through the same mapping: brightness 100 → 1.0, contrast 0 → 0.0, hue 25 → −0.5,
    // saturation 75 → 1.5.
    const VideoBalance adjusted{1.0, 0.0, -0.5, 1.5};
    expectBalance(readElement(element.get()), adjusted);
    // The element and Playercore's own record must agree, both after the change and after the
    // reset.
    expectBalance(core.imageAdjustment(), adjusted);

    core.resetImageAdjustment();
    expectBalance(readElement(element.get()), VideoBalance{});
    expectBalance(core.imageAdjustment(), VideoBalance{});
}

TEST_F(ImageAdjustmentPlayback, BrightnessShowsInTheGrabbedFrame)
{
    Playercore core;
    ASSERT_TRUE(core.open(media().grey, false, headless()));
    // Playing for 200 ms first makes sure a decoded frame exists to grab.
    ASSERT_TRUE(test::waitFor([&] { return core.position() > 200; }, 3000));
    const double neutral = meanLevel(core.grabCurrentImage());
    // The neutral level must sit mid-range, so that both the white step and the black step have
    // room to show.
    ASSERT_GT(neutral, 100);
    ASSERT_LT(neutral, 156);

    struct Step {
        int brightness;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*fits)(double level, double neutral);
        const char *expected;
    };
    const Step steps[] = {
        {100, [](double level, double) { return level > 240; }, "near white"},
        {0, [](double level, double) { return level >= 0 && level < 15; }, "near black"},
        {50, [](double level, double neutral) { return std::abs(level - neutral) < 3; }, "as before"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.brightness);
        // Only brightness moves. The other three stay at 50, which the mapping case shows to be
        // neutral.
        core.setImageAdjustment(step.brightness, 50, 50, 50);
        double level = -1;
        // Polls for up to 1 s, because the change shows only in frames rendered after it. level is
        // captured by reference so the failure message reports the last grab.
        EXPECT_TRUE(test::waitFor(
            [&] {
                level = meanLevel(core.grabCurrentImage());
                return step.fits(level, neutral);
            },
            1000))
            << "mean " << level << ", neutral " << neutral << ", expected " << step.expected;
    }
}

// The sinks draw into a native window that Qt leaves alone.
class VideoWidget : public QWidget {
public:
    VideoWidget()
    {
        // A native window gives a real winId for the sink to draw into. WA_PaintOnScreen together
        // with a null paint engine keeps Qt from painting over it.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QPaintEngine *paintEngine() const override { return nullptr; }
};

TEST_F(ImageAdjustmentPlayback, ShowsVideoInAWindowWithTheBrightnessOfEachRenderer)
{
    // Only the xcb platform has the native X window the sinks need.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";
    const struct {
        int renderer;
        bool adjusts;
    } cases[] = {{1, true}, {0, false}, {2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.renderer);
#if defined(__SANITIZE_ADDRESS__)
        // Reading an OpenGL frame back through the software rasterizer takes
        // longer than a grab's two-second budget under the address sanitizer.
        if (c.renderer == 2)
            GTEST_SKIP() << "the OpenGL renderer's frame cannot be read back in time under the sanitizer";
#endif
        VideoWidget window;
        // Sized to the clip's 320x240 frame.
        window.setGeometry(1100, 700, 320, 240);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        PlayercoreSettings s;
        s.videoRenderer = c.renderer;
        s.audioSinkOverride = QStringLiteral("fakesink sync=true");
        Playercore core;
        // The window handle and its size go to open, so the sink renders into this widget instead
        // of opening a window of its own.
        ASSERT_TRUE(core.open(media().grey, false, s, quintptr(window.winId()), window.width(), window.height()));
        ASSERT_TRUE(test::waitFor([&] { return core.position() > 200; }, 3000));
        const double neutral = meanLevel(core.grabCurrentImage());
        ASSERT_GT(neutral, 100);
        ASSERT_LT(neutral, 156);

        core.setImageAdjustment(100, 50, 50, 50);
        double level = -1;
        // brightened is compared with c.adjusts rather than asserted true. For renderer 0 the full
        // 1.5 s must pass without the frame reaching the white threshold.
        const bool brightened = test::waitFor(
            [&] {
                level = meanLevel(core.grabCurrentImage());
                return level > 240;
            },
            1500);
        EXPECT_EQ(brightened, c.adjusts) << "mean " << level << ", neutral " << neutral;
        if (!c.adjusts) {
            // level holds the last grab, which without adjustment must still match the neutral
            // level to within 3.
            EXPECT_NEAR(level, neutral, 3);
        }
    }
}

TEST_F(ImageAdjustmentPlayback, WithoutVideoNothingChanges)
{
    Playercore unopened;
    // A core that was never opened keeps the default balance, whatever positions it is given.
    unopened.setImageAdjustment(100, 100, 100, 100);
    expectBalance(unopened.imageAdjustment(), VideoBalance{});

    Playercore core;
    // The tone has no video stream, so the adjustment is dropped.
    ASSERT_TRUE(core.open(media().tone, false, headless()));
    ASSERT_FALSE(core.hasVideo());
    core.setImageAdjustment(100, 100, 100, 100);
    expectBalance(core.imageAdjustment(), VideoBalance{});

    // The other renderers have no image adjustment.
    PlayercoreSettings automatic = headless();
    // Renderer 0 plays the video but, as the comment above says, has no filter to adjust.
    automatic.videoRenderer = 0;
    Playercore plain;
    ASSERT_TRUE(plain.open(media().grey, false, automatic));
    ASSERT_TRUE(plain.hasVideo());
    plain.setImageAdjustment(100, 100, 100, 100);
    expectBalance(plain.imageAdjustment(), VideoBalance{});
}

TEST(ImageAdjustmentWindow, SlidersAnnounceTheirPositionsAndResetReturnsToTheMiddle)
{
    ImageAdjustmentWindow window;
    // The object and widget names are checked exactly as they stand, since other code finds the
    // controls by these names.
    EXPECT_EQ(window.objectName(), QStringLiteral("TForm4"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Image Adjustment"));
    const char *const names[] = {"TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"};
    for (const char *name : names) {
        auto *slider = window.findChild<QSlider *>(QLatin1String(name));
        ASSERT_TRUE(slider) << name;
        // Every slider spans 0..100 and starts at the neutral 50.
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->value(), 50);
    }
    auto *reset = window.findChild<QPushButton *>(QStringLiteral("Button1"));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->text(), QStringLiteral("Reset"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QSignalSpy changed(&window, &ImageAdjustmentWindow::changed);
    // Turns the latest emission into its four ints, in the order the moves table expects:
    // brightness, contrast, hue, saturation.
    auto last = [&] {
        const QList<QVariant> args = changed.last();
        return QList<int>{args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()};
    };

    // Each control lands in its own place of the announcement.
    struct Move {
        ImageAdjustmentWindow::Control control;
        int to;
        QList<int> expected;
    };
    // Each expected list carries the positions left by the earlier moves, so a control that
    // overwrote another's place in the announcement would fail.
    const Move moves[] = {
        {ImageAdjustmentWindow::Brightness, 80, {80, 50, 50, 50}},
        {ImageAdjustmentWindow::Contrast, 0, {80, 0, 50, 50}},
        {ImageAdjustmentWindow::Hue, 100, {80, 0, 100, 50}},
        {ImageAdjustmentWindow::Saturation, 33, {80, 0, 100, 33}},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.control);
        const qsizetype before = changed.count();
        // A programmatic setValue counts as a move, and it must announce exactly once.
        window.slider(m.control)->setValue(m.to);
        EXPECT_EQ(changed.count(), before + 1);
        EXPECT_EQ(last(), m.expected);
        EXPECT_EQ(window.valueLabel(m.control)->text(), QString::number(m.to));
    }

    // A key press is a move like any other.
    window.slider(ImageAdjustmentWindow::Hue)->setFocus();
    // One Left press moves the slider down one step, from 100 to 99.
    QTest::keyClick(window.slider(ImageAdjustmentWindow::Hue), Qt::Key_Left);
    EXPECT_EQ(last(), (QList<int>{80, 0, 99, 33}));
    EXPECT_EQ(window.valueLabel(ImageAdjustmentWindow::Hue)->text(), QStringLiteral("99"));

    // The reset button returns every slider and label to 50 and announces the middle.
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(last(), (QList<int>{50, 50, 50, 50}));
    for (auto control : {ImageAdjustmentWindow::Brightness, ImageAdjustmentWindow::Contrast,
                         ImageAdjustmentWindow::Hue, ImageAdjustmentWindow::Saturation}) {
        EXPECT_EQ(window.value(control), 50);
        EXPECT_EQ(window.valueLabel(control)->text(), QStringLiteral("50"));
    }

    // Nothing to move: the middle is still announced, for a newly opened video.
    changed.clear();
    // Every slider is already at 50, so no slider emits a change here. reset() itself must send
    // the announcement, exactly once.
    window.reset();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(last(), (QList<int>{50, 50, 50, 50}));
}
