// The pages of the window's look and its place on the desktop: Interface,
// Associations, Tray, Track Info.
#include "SettingsPages.h"

#include "settings/OptionKeys.h"

namespace tavlo {

namespace {

// ---- Interface
// The colour swatches, the font panels and the language list are made by
// the appearance and language code, in the groups left for them here.
constexpr PageGroup kInterfaceGroups[] = {
    {"GroupBox1", "Color", 0},
    {"GroupBox2", "Font", 0},
    {"GroupBox3", "Main Window ", 1},
    {"GroupBox4", "UI Language", 1},
};

// TrackBar1 runs 0–255, and asPercent shows its value as a share of that range, so 255 shows as
// all of it and 128 as about half; Label2 shows that value. Edit1's "..." button, Button2, picks
// an image file with the given filter.
constexpr SettingRow kInterfaceRows[] = {
    sliderRow("TrackBar1", "Transparency", opt::Interface_Transparency, 0, 255)
        .asPercent().labelled("Label1").valueLabelled("Label2").in("GroupBox3"),
    flagRow("CheckBox1", "Disable transparency if window is active", opt::Interface_TranspDis).in("GroupBox3"),
    flagRow("CheckBox2", "Bring window to front if the mouse is over it ", opt::Interface_BringToFront).in("GroupBox3"),
    flagRow("CheckBox3", "Tool window", opt::Interface_ToolWin).in("GroupBox3"),
    flagRow("CheckBox4", "Snap to desktop edges", opt::Interface_Snap).in("GroupBox3"),
    flagRow("CheckBox5", "Show hint", opt::Interface_Hint).in("GroupBox3"),
    flagRow("CheckBox6", "Don't cross the border ", opt::Interface_DacBorder).in("GroupBox3"),
    flagRow("CheckBox7", "Fullscreen topbar", opt::Interface_fsBar).in("GroupBox3"),
    flagRow("CheckBox8", "Thin splitters", opt::Interface_ThSp).in("GroupBox3"),
    flagRow("CheckBox9", "Volumatic control buttons", opt::Interface_vCtrls).in("GroupBox3"),
    flagRow("CheckBox10", "Display delete confirmation dialog", opt::Interface_ConfirmD).in("GroupBox3"),
    textRow("Edit1", "Logo:", opt::Interface_Logo)
        .labelled("Label3").picking("Button2", "Images (*.jpg *.png *.gif *.bmp)").in("GroupBox3"),
};

// Snap and Hint go back on, the other flags here off, and Transparency to 0, the slider's lowest
// value. CheckBox8 to CheckBox10 are not reset.
constexpr ResetValue kInterfaceResets[] = {
    {opt::Interface_TranspDis, "0"}, {opt::Interface_BringToFront, "0"}, {opt::Interface_ToolWin, "0"},
    {opt::Interface_DacBorder, "0"}, {opt::Interface_fsBar, "0"},        {opt::Interface_Snap, "1"},
    {opt::Interface_Hint, "1"},      {opt::Interface_Transparency, "0"},
};

// ---- Associations
// The three buttons of the first group and the "Add" buttons are the
// window's.
constexpr PageGroup kAssociationsGroups[] = {
    {"GroupBox5", "Program Associations", 0},
    {"GroupBox7", "Explorer Context Menu", 1},
    {"GroupBox6", "File dialog box extensions/Add new format", 2},
};

// Rows are listed by group, not in kAssociationsGroups order: GroupBox6's two extension edits come
// before GroupBox7's flag. The page has no resets.
constexpr SettingRow kAssociationsRows[] = {
    flagRow("CheckBox11", "Bring to front when adding new files ", opt::Associations_ToFront).in("GroupBox5"),
    flagRow("CheckBox12", "Register supported file formats on starup ", opt::Associations_RegFormats).in("GroupBox5"),
    flagRow("CheckBox13", "Always send files to playlist:", opt::Associations_SendTo).in("GroupBox5"),
    textRow("Edit2", "Playlist:", opt::Associations_PListName).labelled("Label4").in("GroupBox5"),
    textRow("Edit3", "Video:", opt::Associations_vExt).labelled("Label5").in("GroupBox6"),
    textRow("Edit4", "Audio:", opt::Associations_aExt).labelled("Label6").in("GroupBox6"),
    flagRow("CheckBox14", "Add directory to...", opt::Associations_AddDirTo).in("GroupBox7"),
};

// ---- Tray
constexpr const char *kTrayClicks[] = {"[Disable]",      "Play/Pause", "File properties", "Restore",
                                       "Volume Control", "Next Track", "Show track info"};

// GroupBox8 gathers the icon and balloon rows, and GroupBox9 the mouse-button flags and click
// actions.
constexpr PageGroup kTrayGroups[] = {
    {"GroupBox8", "Tray icon", 0},
    {"GroupBox9", "Mouse actions", 1},
};

// SpinEdit1 takes 1–100000 ms. TrackBar2 has no asPercent, so Label10 shows its raw 0–5 value.
// ComboBox1 and ComboBox2 store indexes into kTrayClicks, so that list's order fixes what stored
// numbers mean.
constexpr SettingRow kTrayRows[] = {
    flagRow("CheckBox15", "Always show", opt::Tray_AlwaysShow).in("GroupBox8"),
    flagRow("CheckBox16", "Show Balloon hint", opt::Tray_ShowBalloon).in("GroupBox8"),
    numberRow("SpinEdit1", "Balloon delay (ms):", opt::Tray_Delay, 1, 100000).labelled("Label7").in("GroupBox8"),
    textRow("Edit5", "Hint format:", opt::Tray_Format).labelled("Label8").in("GroupBox8")
        .withHint("a% artist, T% title, A% album"),
    sliderRow("TrackBar2", "Icon:", opt::Tray_Icon, 0, 5).labelled("Label9").valueLabelled("Label10").in("GroupBox8"),
    flagRow("CheckBox17", "Use a custom icon", opt::Tray_cstIcon).in("GroupBox8"),
    // Only formats Qt reads without extra plug-ins: an image that cannot be
    // read leaves the tray on a built-in icon.
    textRow("Edit6", "Custom icon:", opt::Tray_cstIconPath)
        .labelled("Label11").picking("Button8", "Icons (*.ico *.png *.xpm *.bmp *.gif *.jpg)").in("GroupBox8"),
    flagRow("CheckBox18", "Autohide window", opt::Tray_Autohide).in("GroupBox8"),
    flagRow("CheckBox19", "Minimize to tray at startup", opt::Tray_ToTray).in("GroupBox8"),
    flagRow("CheckBox20", "Show when minimized", opt::Tray_ShowWM).in("GroupBox8"),
    flagRow("CheckBox21", "Left Button", opt::Tray_LeftBtn).in("GroupBox9"),
    flagRow("CheckBox22", "Middle Button", opt::Tray_MidBtn).in("GroupBox9"),
    choiceRow("ComboBox1", "Single click:", opt::Tray_SClick, kTrayClicks).labelled("Label12").in("GroupBox9"),
    choiceRow("ComboBox2", "Double click:", opt::Tray_DClick, kTrayClicks).labelled("Label13").in("GroupBox9"),
};

// Tray_Format goes back as text. By index into kTrayClicks, SClick "0" is "[Disable]" and DClick
// "3" is "Restore"; Tray_Icon "2" is a slider position. Rows not listed, such as the custom icon
// path, keep their values.
constexpr ResetValue kTrayResets[] = {
    {opt::Tray_Format, "a% - T%"},  {opt::Tray_SClick, "0"},   {opt::Tray_DClick, "3"},
    {opt::Tray_AlwaysShow, "0"},    {opt::Tray_ShowBalloon, "0"}, {opt::Tray_Autohide, "0"},
    {opt::Tray_Icon, "2"},
};

// ---- Track Info
// The info bar's colours, font and preview come with the info bar itself.
constexpr const char *kInfoBarAlignments[] = {"Center", "Right", "Left"};
// Not in the info bar's order, so the same stored index means another alignment: 0 is "Center" for
// ComboBox3 but "Left" for ComboBox4.
constexpr const char *kStatusBarAlignments[] = {"Left", "Center", "Right"};

// No row names GroupBox13, so it is only a place for controls made outside these tables.
constexpr PageGroup kTrackInfoGroups[] = {
    {"GroupBox10", "Info bar", 0},
    {"GroupBox13", "Info bar look", 1},
    {"GroupBox11", "Status bar", 2},
};

// TrackBar3, like TrackBar1, is a 0–255 slider shown as a share of its range. The status-bar rows
// stand in GroupBox11, which is listed last among the groups.
constexpr SettingRow kTrackInfoRows[] = {
    flagRow("CheckBox23", "Show info bar", opt::InfoBar_Show).in("GroupBox10"),
    flagRow("CheckBox24", "Don't show in fullscreen mode", opt::InfoBar_DSFM).in("GroupBox10"),
    textRow("Edit7", "Format:", opt::InfoBar_Format).labelled("Label14").in("GroupBox10")
        .withHint("a% artist, T% title, A% album"),
    numberRow("SpinEdit2", "Delay (ms):", opt::InfoBar_Delay, 1, 100000).labelled("Label15").in("GroupBox10"),
    sliderRow("TrackBar3", "Info bar transparency", opt::InfoBar_Trans, 0, 255)
        .asPercent().labelled("Label16").valueLabelled("Label17").in("GroupBox10"),
    choiceRow("ComboBox3", "Text alignment:", opt::InfoBar_tAlign, kInfoBarAlignments).labelled("Label18").in("GroupBox10"),
    flagRow("CheckBox25", "Display currently playing track in statusbar", opt::InfoBar_DisplayPT).in("GroupBox11"),
    flagRow("CheckBox26", "Scroll the statusbar titles if the window width is smaller then the width of titles",
            opt::InfoBar_Scroll).in("GroupBox11"),
    choiceRow("ComboBox4", "Text alignment:", opt::InfoBar_sAlign, kStatusBarAlignments)
        .labelled("Label19").in("GroupBox11"),
};

// InfoBar_Trans "100" out of 255 shows as roughly 39%, and Delay 3000 lies inside SpinEdit2's
// 1–100000 range. InfoBar_Scroll is also reset by the System page.
constexpr ResetValue kTrackInfoResets[] = {
    {opt::InfoBar_Format, "a% :: T% :: A%"}, {opt::InfoBar_Show, "0"},   {opt::InfoBar_Trans, "100"},
    {opt::InfoBar_Delay, "3000"},            {opt::InfoBar_Scroll, "0"},
};

} // namespace

namespace pages {
// Interface, Tray and Track Info pass their resets. Associations passes none, so its resets span
// is empty and its Reset puts nothing back.
const SettingsPage Interface{"TabSheet1", "Interface", kInterfaceRows, kInterfaceGroups, kInterfaceResets};
const SettingsPage Associations{"TabSheet2", "Associations", kAssociationsRows, kAssociationsGroups};
const SettingsPage Tray{"TabSheet3", "Tray", kTrayRows, kTrayGroups, kTrayResets};
const SettingsPage TrackInfo{"TabSheet4", "Track Info", kTrackInfoRows, kTrackInfoGroups, kTrackInfoResets};
} // namespace pages

} // namespace tavlo
