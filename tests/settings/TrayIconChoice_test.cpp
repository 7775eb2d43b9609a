/*
 * Runs a table of cases through the tray icon options and checks which icon chooseTrayIcon picks.
 * Each case sets the slider position, the custom-icon box and its path. It then works out whether
 * the user's image is offered and compares both fields of the result. The expected values cover
 * built-in positions 0 to 5, position 6 meaning the user's image, and clamping of positions
 * outside that range.
 */
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/TrayIconChoice.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(TrayIconChoice, TheSlidersPositionPicksTheIconAndReachesTheUsersImageOnlyWhenItLoads)
{
    // One row: the options to set, whether the image loads, and the choice expected back.
    struct Case {
        const char *name;
        int icon;
        bool useCustom;
        const char *path;
        bool loads;
        TrayIconChoice expected;
    };
    const QString image = QStringLiteral("/home/ann/tray.png");
    const Case cases[] = {
        {"each built-in position is its icon", 4, false, "", false, {4, {}}},
        {"the first", 0, false, "", false, {0, {}}},
        {"the default", 2, true, "/home/ann/tray.png", true, {2, {}}},
        {"the image's own position", 6, true, "/home/ann/tray.png", true, {2, image}},
        {"surrounding blanks are no part of the path", 6, true, "  /home/ann/tray.png ", true, {2, image}},
        {"an image that does not load leaves the slider at the last built-in", 6, true, "/home/ann/tray.png", false,
         {5, {}}},
        {"an unticked box keeps its path but offers nothing", 6, false, "/home/ann/tray.png", true, {5, {}}},
        {"an empty path offers nothing", 6, true, "", true, {5, {}}},
        {"a position past the end is the last", 40, false, "", false, {5, {}}},
        {"a position before the start is the first", -3, false, "", false, {0, {}}},
    };
    // A fresh directory per run keeps values saved by earlier runs out of the loaded options.
    Options options(test::freshDir("trayicon") + "/options.ini", {QStringLiteral("/opt/tavlo"), test::sandbox(), 1920, 1080});
    options.load();
    for (const Case &c : cases) {
        // Tags any failing expectation with the case's name.
        SCOPED_TRACE(c.name);
        options.setInteger(opt::Tray_Icon, c.icon);
        options.setFlag(opt::Tray_cstIcon, c.useCustom);
        options.setText(opt::Tray_cstIconPath, QString::fromUtf8(c.path));
        // The image is offered only when the case says it loads and customTrayIconPath still
        // yields a non-empty path.
        const bool offered = c.loads && !customTrayIconPath(options).isEmpty();
        const TrayIconChoice choice = chooseTrayIcon(options, offered);
        EXPECT_EQ(choice.builtIn, c.expected.builtIn);
        EXPECT_EQ(choice.customPath, c.expected.customPath);
    }
}
