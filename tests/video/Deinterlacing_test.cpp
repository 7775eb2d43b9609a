/*
 * Tests how each deinterlacing choice from 0 to 4, under renderer 2, configures the element named
 * "deinterlacing" and what caps reach the fakesink named "picture". Two MPEG-2 clips, one
 * interlaced and one progressive, are made once with ffmpeg and shared. `negotiated` reads the
 * current caps on a named element's pad once playback has run a while, and `property` reads the
 * deinterlacer's settings through the engine's element-properties list. Renderers 0 and 1 are
 * checked to never insert the element, and choice indices outside 0–4 to give no setup.
 */
#include "video/Playercore.h"
#include "video/PlayercoreDeinterlace.h"

#include "support/TestUtil.h"

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// Deleters let unique_ptr release the references returned by gst_bin_get_by_name,
// gst_element_get_static_pad and gst_pad_get_current_caps on every return path.
struct UnrefObject {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct UnrefCaps {
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};

struct Clips {
    QString interlaced, progressive;
};

// Two seconds of MPEG-2 at 25 fps, one coded as interlaced top field first
// (its caps say "interleaved"), one progressive.
const Clips &clips()
{
    // The lambda runs once, on the first call. An ffmpeg failure is recorded as a test failure,
    // but the paths are still returned.
    static const Clips c = [] {
        const QString dir = test::freshDir(QStringLiteral("deinterlacing"));
        Clips made{dir + QStringLiteral("/interlaced.mkv"), dir + QStringLiteral("/progressive.mkv")};
        const QStringList source{QStringLiteral("-v"),   QStringLiteral("error"),
                                 QStringLiteral("-f"),   QStringLiteral("lavfi"),
                                 QStringLiteral("-i"),   QStringLiteral("testsrc=size=320x240:rate=25"),
                                 QStringLiteral("-t"),   QStringLiteral("2"),
                                 QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                 QStringLiteral("-q:v"), QStringLiteral("4")};
        // +ilme+ildct with -top 1 codes the frames as interlaced, top field first. The second clip
        // uses the same source without these flags.
        EXPECT_TRUE(test::runTool(QStringLiteral("ffmpeg"),
                                  source + QStringList{QStringLiteral("-flags"), QStringLiteral("+ilme+ildct"),
                                                       QStringLiteral("-top"), QStringLiteral("1"), made.interlaced}));
        EXPECT_TRUE(test::runTool(QStringLiteral("ffmpeg"), source + QStringList{made.progressive}));
        return made;
    }();
    return c;
}

struct Negotiated {
    QString interlaceMode;
    int framesPerSecond = 0;
};

// What flows out of `pad` of the element named `name` in the running pipeline.
Negotiated negotiated(const Playercore &core, const char *name, const char *pad)
{
    // A missing element, pad or caps gives an empty Negotiated (no mode, rate 0), so later checks
    // fail instead of dereferencing null.
    std::unique_ptr<GstElement, UnrefObject> element(gst_bin_get_by_name(GST_BIN(core.pipeline()), name));
    if (!element)
        return {};
    std::unique_ptr<GstPad, UnrefObject> p(gst_element_get_static_pad(element.get(), pad));
    std::unique_ptr<GstCaps, UnrefCaps> caps(p ? gst_pad_get_current_caps(p.get()) : nullptr);
    if (!caps || gst_caps_is_empty(caps.get()))
        return {};
    const GstStructure *s = gst_caps_get_structure(caps.get(), 0);
    Negotiated n;
    const char *mode = gst_structure_get_string(s, "interlace-mode");
    // Caps without an interlace-mode field are counted as progressive, the GStreamer default.
    n.interlaceMode = QString::fromUtf8(mode ? mode : "progressive");
    int num = 0, den = 1;
    // The rate is whole frames per second by integer division: 50/1 gives 50, while 30000/1001
    // would give 29.
    if (gst_structure_get_fraction(s, "framerate", &num, &den) && den > 0)
        n.framesPerSecond = num / den;
    return n;
}

PlayercoreSettings settingsFor(int renderer, int deinterlacing)
{
    PlayercoreSettings s;
    s.videoRenderer = renderer;
    s.deinterlacing = deinterlacing;
    // The name "picture" is what `negotiated` looks the sink up by.
    s.videoSinkOverride = QStringLiteral("fakesink name=picture sync=true");
    s.audioSinkOverride = QStringLiteral("fakesink sync=true");
    return s;
}

// Returns the named property of the "deinterlacing" element as text, or an empty string if the
// list has no such key.
QString property(const Playercore &core, const QString &name)
{
    for (const auto &[key, value] : core.elementProperties(QStringLiteral("deinterlacing")))
        if (key == name)
            return value.toString();
    return {};
}

} // namespace

// Each choice of the third renderer puts GStreamer's deinterlacer in its
// mode, and an interlaced clip reaches the picture as that mode makes it:
// Bob a frame from each field (twice the rate), Half Interlace one field a
// frame, Disabled untouched.
TEST(Deinterlacing, EachChoiceDeinterlacesAnInterlacedClipItsWay)
{
    // Choices 0 and 1 bob every field into its own frame, doubling 25 to 50. Choices 3 and 4 keep
    // one field per frame at 25. Choice 2 inserts nothing, so interleaved frames reach the sink.
    // Choices 0 and 3 use mode "auto" and choices 1 and 4 use "interlaced", which only matters for
    // progressive input.
    const struct {
        int choice;
        const char *mode; // nullptr: no deinterlacer
        const char *method;
        const char *fields;
        const char *shownMode;
        int shownRate;
    } cases[] = {
        {0, "auto", "scalerbob", "all", "progressive", 50},
        {1, "interlaced", "scalerbob", "all", "progressive", 50},
        {2, nullptr, nullptr, nullptr, "interleaved", 25},
        {3, "auto", "linear", "top", "progressive", 25},
        {4, "interlaced", "linear", "top", "progressive", 25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        Playercore core;
        ASSERT_TRUE(core.open(clips().interlaced, false, settingsFor(2, c.choice)));
        ASSERT_TRUE(core.hasVideo());
        // Waiting until 300 ms have played ensures caps have been negotiated all the way to the
        // sink.
        ASSERT_TRUE(test::waitFor([&] { return core.position() > 300; }, 5000));
        const bool present = core.filterNames().contains(QStringLiteral("deinterlacing"));
        ASSERT_EQ(present, c.mode != nullptr);
        if (c.mode) {
            EXPECT_EQ(property(core, QStringLiteral("mode")), QLatin1String(c.mode));
            EXPECT_EQ(property(core, QStringLiteral("method")), QLatin1String(c.method));
            EXPECT_EQ(property(core, QStringLiteral("fields")), QLatin1String(c.fields));
            // Whatever the choice, the deinterlacer itself still receives interleaved frames.
            EXPECT_EQ(negotiated(core, "deinterlacing", "sink").interlaceMode, "interleaved");
        }
        const Negotiated shown = negotiated(core, "picture", "sink");
        EXPECT_EQ(shown.interlaceMode, QLatin1String(c.shownMode));
        EXPECT_EQ(shown.framesPerSecond, c.shownRate);
        // Image adjustment stays behind the deinterlacer.
        EXPECT_TRUE(core.filterNames().contains(QStringLiteral("imageadjustment")));
    }
}

// "Allow drop to ..." leaves a progressive clip as it is; "Force ..." runs
// every frame through the deinterlacer.
TEST(Deinterlacing, OnlyForcedChoicesTouchAProgressiveClip)
{
    const struct {
        int choice;
        int shownRate;
    } cases[] = {{0, 25}, {1, 50}, {3, 25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.choice);
        Playercore core;
        ASSERT_TRUE(core.open(clips().progressive, false, settingsFor(2, c.choice)));
        ASSERT_TRUE(test::waitFor([&] { return core.position() > 300; }, 5000));
        const Negotiated in = negotiated(core, "deinterlacing", "sink");
        EXPECT_EQ(in.interlaceMode, "progressive");
        EXPECT_EQ(in.framesPerSecond, 25);
        const Negotiated shown = negotiated(core, "picture", "sink");
        EXPECT_EQ(shown.interlaceMode, "progressive");
        EXPECT_EQ(shown.framesPerSecond, c.shownRate);
    }
}

// The other renderers leave deinterlacing to playbin as it comes, whatever
// the choice says: "Disabled" there still shows progressive pictures.
TEST(Deinterlacing, TheOtherRenderersKeepPlaybinsOwn)
{
    // Choice 2 ("Disabled") is used on purpose: even so, these renderers show progressive
    // pictures.
    for (const int renderer : {0, 1}) {
        SCOPED_TRACE(renderer);
        Playercore core;
        ASSERT_TRUE(core.open(clips().interlaced, false, settingsFor(renderer, 2)));
        ASSERT_TRUE(test::waitFor([&] { return core.position() > 300; }, 5000));
        EXPECT_FALSE(core.filterNames().contains(QStringLiteral("deinterlacing")));
        EXPECT_EQ(negotiated(core, "picture", "sink").interlaceMode, "progressive");
    }
    // Choices outside 0–4 yield no setup.
    EXPECT_FALSE(playercore::deinterlaceSetup(5));
    EXPECT_FALSE(playercore::deinterlaceSetup(-1));
}
