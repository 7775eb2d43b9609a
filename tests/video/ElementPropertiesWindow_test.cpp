/*
 * Tests that the element-properties window edits the live GStreamer element it shows. A small
 * H.264 Matroska clip is made once with gst-launch, then opened with renderer 1 so an
 * "imageadjustment" element exists. The brightness cell is located by its property name in column
 * 0. Typing a number there must change the engine's brightness at once. Typing text that is not a
 * number must leave the element unchanged and put its current value back into the cell.
 */
#include "support/TestUtil.h"
#include "video/Playercore.h"
#include "video/ui/ElementPropertiesWindow.h"

#include <QProcess>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
QString clip()
{
    // Built on the first call and reused. A failed pipeline is recorded, but the path is still
    // returned.
    static const QString path = [] {
        const QString p = test::freshDir("element-properties") + "/clip.mkv";
        const QString pipeline = QStringLiteral("videotestsrc num-buffers=50 ! video/x-raw,width=160,height=120,"
                                                "framerate=25/1 ! x264enc speed-preset=ultrafast ! h264parse ! "
                                                "matroskamux ! filesink location=\"%1\"")
                                     .arg(p);
        EXPECT_TRUE(test::gstLaunch(pipeline));
        return p;
    }();
    return path;
}

// Returns the first row whose name column matches, or -1. Every row is expected to have an item in
// column 0.
int rowOf(QTableWidget *table, const QString &property)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == property)
            return r;
    return -1;
}
} // namespace

TEST(ElementPropertiesWindow, EditsReachTheElementAndRefusalsAreUndone)
{
    PlayercoreSettings s;
    s.videoRenderer = 1; // brings the image-adjustment element
    s.videoSinkOverride = "fakesink sync=true";
    s.audioSinkOverride = "fakesink sync=true";
    Playercore engine;
    ASSERT_TRUE(engine.open(clip(), false, s));
    ASSERT_TRUE(engine.filterNames().contains("imageadjustment"));

    ElementPropertiesWindow window(engine, "imageadjustment");
    QTableWidget *table = window.table();
    const int row = rowOf(table, "brightness");
    ASSERT_GE(row, 0);
    EXPECT_EQ(table->item(row, 1)->text().toDouble(), 0.0);

    // Setting the item's text goes through the same change handling as a user edit. The engine
    // already reports 0.5 on the next line, with no event loop run.
    table->item(row, 1)->setText("0.5"); // typed by the user
    EXPECT_NEAR(engine.imageAdjustment().brightness, 0.5, 1e-9);
    EXPECT_EQ(table->item(row, 1)->text().toDouble(), 0.5);

    // The refused entry is undone: the cell shows the element's value again rather than "bright".
    table->item(row, 1)->setText("bright"); // not a number: the element keeps its value
    EXPECT_NEAR(engine.imageAdjustment().brightness, 0.5, 1e-9);
    EXPECT_EQ(table->item(row, 1)->text().toDouble(), 0.5);
}
