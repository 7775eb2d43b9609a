/*
 * Tests the appearance settings controls, which fill a group box or page with buttons and lists
 * that write straight into an options store. Colour and font dialogs are replaced by Answers,
 * which give the next colour or font or, when empty, a cancel. Controls are found by object name
 * and clicked. The test then checks the stored integers and texts, the reset buttons and the
 * swatch style sheets. The info bar group keeps no options; it hands each pick to a callback and
 * returns a function that shows a given look.
 */
#include "settings/Appearance.h"
#include "settings/OptionKeys.h"
#include "settings/ui/AppearanceControls.h"
#include "settings/ui/StoredColour.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Dialogs that answer at once: the next colour and font, or a cancel.
struct Answers {
    // An empty value acts as a cancelled dialog.
    std::optional<QColor> colour;
    std::optional<QFont> font;
    AppearancePickers pickers()
    {
        // The lambdas capture this, so changing colour or font between clicks changes what the
        // next click gets.
        return {[this](const QColor &, QWidget *) { return colour; }, [this](const QFont &, QWidget *) { return font; }};
    }
};
} // namespace

TEST(AppearanceControls, SwatchesStoreTheChosenColourAndResetPutsTheGroupBack)
{
    auto options = test::freshOptions("look-colours");
    Answers answers;
    QGroupBox group;
    fillColourGroup(&group, *options, answers.pickers());
    auto *playlist = group.findChild<QPushButton *>("Panel2");
    auto *seekBar = group.findChild<QPushButton *>("Panel11");
    ASSERT_TRUE(playlist && seekBar);

    answers.colour = QColor(0x12, 0x34, 0x56);
    playlist->click();
    // The stored integer has red in its lowest byte: 0x12, 0x34, 0x56 is stored as 0x563412.
    EXPECT_EQ(options->integer(opt::Interface_PlaylistBc), 0x563412);
    EXPECT_TRUE(playlist->styleSheet().contains("#123456"));
    answers.colour.reset(); // cancelled: nothing changes
    seekBar->click();
    EXPECT_EQ(options->integer(opt::Interface_SeekBar), appearance::HotLightColour);

    // A value that no reset would produce, so the check below shows that the reset overwrote it.
    options->setInteger(opt::Interface_CbS, 42);
    // Button16 resets every swatch in the colour group at once.
    group.findChild<QPushButton *>("Button16")->click();
    EXPECT_EQ(options->integer(opt::Interface_PlaylistBc), appearance::WindowColour);
    // The control bar's swatch resets to the window colour, not to its missing-key 3-D light.
    EXPECT_EQ(options->integer(opt::Interface_CbS), appearance::WindowColour);
    EXPECT_EQ(options->integer(opt::Interface_CbE), 14079702);
    EXPECT_TRUE(playlist->styleSheet().contains(colourFromStored(appearance::WindowColour).name()));
}

TEST(AppearanceControls, FontPanelsStoreFaceSizeStyleAndColour)
{
    auto options = test::freshOptions("look-fonts");
    Answers answers;
    QGroupBox group;
    fillFontGroup(&group, *options, answers.pickers());
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    chosen.setUnderline(true);
    answers.font = chosen;
    group.findChild<QPushButton *>("Panel12")->click(); // "Playlist"
    EXPECT_EQ(options->text(opt::Interface_fPlaylist), "DejaVu Sans");
    EXPECT_EQ(options->integer(opt::Interface_szPlaylist), 14);
    // The chosen font is bold and underlined, and the stored style is 1 | 4, that is 5.
    EXPECT_EQ(options->integer(opt::Interface_sPlaylist), 1 | 4);

    answers.colour = QColor(255, 0, 0);
    group.findChild<QPushButton *>("Button17")->click(); // the playlist's "C"
    // Red 255, 0, 0 is stored as 0x0000FF, the same byte order as the swatches.
    EXPECT_EQ(options->integer(opt::Interface_cPlaylist), 0x0000FF);
    EXPECT_FALSE(group.findChild<QPushButton *>("Button18")->isEnabled()) << "the tab strip's text has no colour key";

    // Button22 resets every font panel in the group, including the filter's size and colour.
    group.findChild<QPushButton *>("Button22")->click();
    EXPECT_EQ(options->text(opt::Interface_fPlaylist), "Segoe UI");
    EXPECT_EQ(options->integer(opt::Interface_szPlaylist), 8);
    EXPECT_EQ(options->integer(opt::Interface_cPlaylist), 0);
    EXPECT_EQ(options->integer(opt::Interface_szFilter), 10);
    EXPECT_EQ(options->integer(opt::Interface_cFilter), appearance::WindowTextColour);
}

TEST(AppearanceControls, TheSkinsPageListsTheShippedSkinsAndStoresTheChoice)
{
    auto options = test::freshOptions("look-skins");
    const QString program = test::freshDir("look-skins-program");
    QDir().mkpath(program + "/Skins");
    // Only the two .qss files are listed; notes.txt is left out.
    for (const char *name : {"Light.qss", "Dark.qss", "notes.txt"})
        test::writeAll(program + "/Skins/" + name, "/* */");
    options->setText(opt::Interface_Skin, program + "/Skins/Light.qss");
    QWidget page;
    fillSkinsPage(&page, *options, program);
    auto *list = page.findChild<QListWidget *>("ListBox4");
    ASSERT_TRUE(list);
    // Dark is listed before Light, and the stored Light skin makes row 1 current.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), program + "/Skins/Dark.qss");
    EXPECT_EQ(list->currentRow(), 1);

    list->setCurrentRow(0);
    // Button23 stores the selected skin's full path, and Button24 then stores an empty text.
    page.findChild<QPushButton *>("Button23")->click();
    EXPECT_EQ(options->text(opt::Interface_Skin), program + "/Skins/Dark.qss");
    page.findChild<QPushButton *>("Button24")->click();
    EXPECT_EQ(options->text(opt::Interface_Skin), "");
}

TEST(AppearanceControls, InfoBarLookGroupHandsOnEachPickAndShowsAReset)
{
    Answers answers;
    QGroupBox group;
    std::vector<InfoBarLook> heard;
    int previews = 0;
    // The returned function shows a look on the swatches without reporting it as a pick.
    auto show = fillInfoBarLookGroup(
        &group, answers.pickers(), [&](const InfoBarLook &l) { heard.push_back(l); }, [&] { ++previews; });
    auto *background = group.findChild<QPushButton *>("Panel17");
    auto *text = group.findChild<QPushButton *>("Panel18");
    auto *font = group.findChild<QPushButton *>("Button25");
    auto *preview = group.findChild<QPushButton *>("Button26");
    ASSERT_TRUE(background && text && font && preview);
    EXPECT_TRUE(background->styleSheet().contains("#000080")) << "navy until picked";
    EXPECT_TRUE(text->styleSheet().contains("#ffffff"));

    answers.colour = QColor(0x10, 0x20, 0x30);
    background->click();
    answers.colour = QColor(0xfe, 0xdc, 0xba);
    text->click();
    answers.colour.reset();
    background->click(); // cancelled
    answers.font = QFont(QStringLiteral("DejaVu Serif"), 21);
    font->click();
    // Four clicks give three picks because the cancelled colour is not reported.
    ASSERT_EQ(heard.size(), 3u);
    // Each pick keeps the earlier ones.
    EXPECT_EQ(heard[2].background, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(heard[2].text, QColor(0xfe, 0xdc, 0xba));
    EXPECT_EQ(heard[2].font.pointSize(), 21);
    EXPECT_TRUE(background->styleSheet().contains("#102030"));

    show(InfoBarLook{});
    EXPECT_EQ(heard.size(), 3u) << "showing a reset is no pick";
    EXPECT_TRUE(background->styleSheet().contains("#000080"));
    // The preview button only calls the preview callback.
    preview->click();
    EXPECT_EQ(previews, 1);
}
