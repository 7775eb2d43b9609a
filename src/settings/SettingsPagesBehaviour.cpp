// The pages of how the player behaves: Playlist, System, Playback, Power
// Manager, Skins, Winamp, Mouse.
#include "SettingsPages.h"

#include "settings/OptionKeys.h"

namespace tavlo {

namespace {

// ---- Playlist
// "Play track with single click" and "On end of playlist" each edit a key
// that the store keeps under two names; the rows name the one that wins.
constexpr const char *kEndOfPlaylist[] = {"Play next playlist", "Don't play next playlist"};

// Every row below names one of these object names through in(), so renaming a group box here means
// renaming it in each of those rows too.
constexpr PageGroup kPlaylistGroups[] = {
    {"GroupBox22", "Playlist", 2},
    {"GroupBox23", "Covers and sorting", 2},
};

// CheckBox38 and RadioGroup1 edit Lst_A and Lst_B, the key names the comment above calls the
// winners. CheckBox51 is run-only: forTheRunOnly("0") sets `initial`, so storeValue skips it and
// every run starts with it unticked.
constexpr SettingRow kPlaylistRows[] = {
    flagRow("CheckBox34", "Show grid lines", opt::Interface_Grid).in("GroupBox22"),
    flagRow("CheckBox35", "Ask name of playlist on its creation", opt::Playlist_A).in("GroupBox22"),
    flagRow("CheckBox36", "Autofocus now playing track", opt::Playlist_B).in("GroupBox22"),
    flagRow("CheckBox37", "Close playlist by double click at the tab", opt::Playlist_C).in("GroupBox22"),
    flagRow("CheckBox38", "Play track with single click", opt::Lst_A).in("GroupBox22"),
    flagRow("CheckBox39", "Show now playing list", opt::Playlist_Spl).in("GroupBox22"),
    flagRow("CheckBox46", "Stop playback when current file is deleted", opt::Playlist_Spd).in("GroupBox22"),
    flagRow("CheckBox47", "Drag and Drop confirmation prompt", opt::Playlist_Ddp).in("GroupBox22"),
    flagRow("CheckBox48", "Autosave playlists", opt::Playlist_Autosave).in("GroupBox22"),
    flagRow("CheckBox49", "Start playback on playlist open", opt::Playlist_AutoLpb).in("GroupBox22"),
    flagRow("CheckBox50", "Start playback when pressing a tab", opt::Playlist_TabPress).in("GroupBox22"),
    flagRow("CheckBox51", "Add files to the start  of playlist", runonly::AddToStart)
        .forTheRunOnly("0").in("GroupBox22"),
    radioRow("RadioGroup1", "On end of playlist", opt::Lst_B, kEndOfPlaylist).in("GroupBox23"),
    flagRow("CheckBox52", "Show album cover art", opt::Playlist_SCover1).in("GroupBox23"),
    flagRow("CheckBox53", "Show cover when an item is selected", opt::Playlist_SCover2).in("GroupBox23"),
    flagRow("CheckBox54", "Show albums in list mode", opt::Playlist_ShowAlb).in("GroupBox23"),
    flagRow("CheckBox55", "Ignore prefix 'The' when sorting by Artist", opt::Playlist_Pref).in("GroupBox23"),
    flagRow("CheckBox56", "Do not add dublicate files (a bit slower)", opt::Playlist_DotAD).in("GroupBox23"),
};

// Only these six keys go back on this page's Reset; the other Playlist rows keep their values.
// Lst_B's "1" is a radio item index, meaning the second item, "Don't play next playlist".
// Interface_Grid is the grid-lines row above despite its section name.
constexpr ResetValue kPlaylistResets[] = {
    {opt::Interface_Grid, "0"}, {opt::Playlist_A, "0"}, {opt::Playlist_B, "0"},
    {opt::Playlist_C, "0"},     {opt::Lst_A, "0"},      {opt::Lst_B, "1"},
};

// ---- System
constexpr const char *kPriorities[] = {"High", "Above Normal", "Normal", "Below Normal", "Low"};

// GroupBox24 holds the general flags, GroupBox25 the two volume spin boxes, and GroupBox26 the
// priority radio group and two disabled run-only flags.
constexpr PageGroup kSystemGroups[] = {
    {"GroupBox24", "System", 2},
    {"GroupBox25", "Volume", 0},
    {"GroupBox26", "Other", 1},
};

// Three rows show disabled with their reason as tool tip: CheckBox65, CheckBox69 and CheckBox70.
// The last two are also run-only at "0", so nothing they show is ever written. CheckBox86 is
// run-only at "1", so it starts ticked on every run whatever was chosen before. RadioGroup5 stores
// the index into kPriorities, from 0 for "High" to 4 for "Low".
constexpr SettingRow kSystemRows[] = {
    flagRow("CheckBox57", "Show splash screen at startup", opt::Interface_Spscreen).in("GroupBox24"),
    flagRow("CheckBox58", "Disable screen saver and monitor power down", opt::System_A).in("GroupBox24"),
    flagRow("CheckBox59", "Display timeinfo on tooltip", opt::System_TInfo).in("GroupBox24"),
    flagRow("CheckBox60", "Delete files from computer when deleted from playlist ", opt::System_DelFF).in("GroupBox24"),
    flagRow("CheckBox61", "Show playing progress in taskbar (only for Windows 7)", opt::System_TbWin7)
        .withHint("Shown by docks and task managers that read launcher progress").in("GroupBox24"),
    flagRow("CheckBox62", "Automatically launch TAV at PC startup", opt::System_Startup).in("GroupBox24"),
    flagRow("CheckBox63", "Seekbar video Thumbnail", opt::System_VThumb).in("GroupBox24"),
    flagRow("CheckBox64", "Hide mouse cursor", opt::System_mCursor).in("GroupBox24"),
    flagRow("CheckBox65", "Open a file using thread to fix a screen freezing", opt::System_fixFreezing)
        .unavailableBecause("Files always open away from the window here, so it never freezes.").in("GroupBox24"),
    // The first letter is the Cyrillic capital Es, as the caption has always had it.
    flagRow("CheckBox66", "\u0421reate a history playback file ", opt::System_pLog).in("GroupBox24"),
    flagRow("CheckBox67", "Normalize Cue Sheet if FILE != actual extension", opt::System_NormCue).in("GroupBox24"),
    flagRow("CheckBox68", "Show volume control if the mouse is over volume buttons", opt::System_PoupVol)
        .in("GroupBox24"),
    // Taken at start while ticked; the media keys then work from any window.
    flagRow("CheckBox86", "Support multimedia keyboard", runonly::MultimediaKeyboard)
        .forTheRunOnly("1").in("GroupBox24"),
    numberRow("SpinEdit3", "Volume step", opt::System_VolStep, 1, 10).labelled("Label26").in("GroupBox25"),
    numberRow("SpinEdit4", "Volume control sensitivity ", opt::System_VolSens, 1, 10)
        .labelled("Label27").in("GroupBox25"),
    radioRow("RadioGroup5", "Process priority ", opt::System_B, kPriorities).in("GroupBox26"),
    flagRow("CheckBox69", "Show External Filters", runonly::ShowExternalFilters)
        .forTheRunOnly("0").unavailableBecause("GStreamer elements have no property pages to show.").in("GroupBox26"),
    flagRow("CheckBox70", "Save settings into application folder ", runonly::SaveInProgramFolder)
        .forTheRunOnly("0").unavailableBecause("Settings always live in the data folder.").in("GroupBox26"),
};

// System_B's "2" is kPriorities[2], "Normal". InfoBar_Scroll is the Track Info page's scrolling
// row and is also in that page's resets, so Reset on either page turns it off. Interface_Spscreen
// is this page's splash-screen row.
constexpr ResetValue kSystemResets[] = {
    {opt::Interface_Spscreen, "0"}, {opt::InfoBar_Scroll, "0"}, {opt::System_A, "0"}, {opt::System_B, "2"},
};

// ---- Playback
// The total time played and its "Reset" are the window's.
constexpr PageGroup kPlaybackGroups[] = {
    {"GroupBox27", "Playback", 2},
    {"GroupBox28", "Video start", 0},
    {"GroupBox29", "Time", 1},
    {"GroupBox30", "Other", 2},
};

// Spin ranges bound what can be typed: FF/REW takes 0–600 and the two jumps 1–20000. SpinEdit8 is
// run-only and starts at 0 each run, since typedValue turns "0" into the int 0. The three text
// rows have a non-empty filter, so their "..." buttons pick a file rather than a folder.
constexpr SettingRow kPlaybackRows[] = {
    flagRow("CheckBox71", "Playback stops at end of each song", opt::Playback_C).in("GroupBox27"),
    flagRow("CheckBox72", "Play the next item after 2 seconds when failed to play", opt::Playback_FailedToP)
        .in("GroupBox27"),
    flagRow("CheckBox73", "Resume playback  (Explorer interruption playback)", opt::Playback_ExpRP).in("GroupBox27"),
    flagRow("CheckBox74", "Start playing current playlist on startup", opt::Playback_PlayOnS).in("GroupBox27"),
    flagRow("CheckBox75", "Remember the play position ", opt::Video_Resume).in("GroupBox27"),
    flagRow("CheckBox76", "Resume playback from last position after stop", runonly::ResumeAfterStop)
        .forTheRunOnly("0").in("GroupBox27"),
    flagRow("CheckBox77", "Equalizer", opt::Video_Eq).in("GroupBox27"),
    flagRow("CheckBox78", "Pause when minimized", opt::Video_mPause).in("GroupBox27"),
    flagRow("CheckBox79", "Resume playback", opt::Video_rPlay).in("GroupBox27"),
    flagRow("CheckBox80", "Switch to fullscreen ", opt::Playback_A).in("GroupBox28"),
    flagRow("CheckBox81", "Move window to the screen center", opt::Playback_B).in("GroupBox28"),
    flagRow("CheckBox82", "Switch to fullsize ", opt::Video_SwFull).in("GroupBox28"),
    flagRow("CheckBox83", "Exit fullscreen at the end of playback", opt::Video_ExitEnd).in("GroupBox28"),
    numberRow("SpinEdit5", "Move when pressing FF/REW", opt::Playback_ffrewb, 0, 600).labelled("Label28").in("GroupBox29"),
    numberRow("SpinEdit6", "Ctrl+Alt+Up/Down", opt::Playback_JT1, 1, 20000).labelled("Label29").in("GroupBox29"),
    numberRow("SpinEdit7", "Shift+Alt+Up/Down", opt::Playback_JT2, 1, 20000).labelled("Label30").in("GroupBox29"),
    numberRow("SpinEdit8", "Rewind after pause", runonly::RewindAfterPause, 0, 30)
        .forTheRunOnly("0").labelled("Label31").in("GroupBox29"),
    textRow("Edit10", "External application to open:", opt::Playback_ExtAPP)
        .labelled("Label32").picking("Button11", "Programs (*)").in("GroupBox30"),
    textRow("EditAConv", "Audio converter:", opt::Playback_AConv)
        .labelled("LabelAConv").picking("ButtonAConv", "Programs (*)").in("GroupBox30"),
    textRow("EditVConv", "Video converter:", opt::Playback_VConv)
        .labelled("LabelVConv").picking("ButtonVConv", "Programs (*)").in("GroupBox30"),
};

// Nine flags, all put back to off. The spin boxes, the application paths and the flags for failed
// items, Explorer resume and play on startup keep what they hold.
constexpr ResetValue kPlaybackResets[] = {
    {opt::Video_Resume, "0"}, {opt::Playback_C, "0"}, {opt::Video_ExitEnd, "0"},
    {opt::Video_Eq, "0"},     {opt::Video_mPause, "0"}, {opt::Video_rPlay, "0"},
    {opt::Video_SwFull, "0"}, {opt::Playback_B, "0"}, {opt::Playback_A, "0"},
};

// ---- Power Manager
constexpr SettingRow kPowerRows[] = {
    flagRow("CheckBox84", "Reduce power consumption. Force the EVR to batch Direct3D Present calls ",
            runonly::BatchPresents)
        .forTheRunOnly("0").unavailableBecause("The video output here presents every frame as it comes."),
};

// ---- Skins
// The style list comes with the appearance code.
constexpr PageGroup kSkinsGroups[] = {
    {"GroupBox31", "Skins", 2},
};

// ---- Mouse
constexpr const char *kWheelActions[] = {"Do FF/REW", "Change Volume", "Window Size",
                                         "Brightness", "Contrast",      "Do nothing"};
// Choice rows store the item index, so the order of kWheelActions and of this list is what stored
// numbers mean. Here 0 is "[Disable]" and 7 is "Send to new playlist"; inserting an item shifts
// every later meaning.
constexpr const char *kMiddleActions[] = {"[Disable]",         "Add to queue",      "Add to favorites",
                                          "File properties",   "File Location",     "Remove dead Items",
                                          "Remove duplicates", "Send to new playlist"};

// GroupBox32 takes the wheel rows and GroupBox33 the middle-button rows, in columns 0 and 1.
constexpr PageGroup kMouseGroups[] = {
    {"GroupBox32", "Mouse wheel", 0},
    {"GroupBox33", "Middle mouse button", 1},
};

// The four wheel rows share one item list and the four click rows another, but each row stores its
// own key. The page has no resets, so its Reset puts nothing back.
constexpr SettingRow kMouseRows[] = {
    choiceRow("ComboBox10", "Wheel:", opt::Playback_moAction, kWheelActions).labelled("Label33").in("GroupBox32"),
    choiceRow("ComboBox11", "Alt + Wheel:", opt::Playback_amoAction, kWheelActions).labelled("Label34").in("GroupBox32"),
    choiceRow("ComboBox12", "Ctrl + Wheel:", opt::Playback_cmoAction, kWheelActions).labelled("Label35").in("GroupBox32"),
    choiceRow("ComboBox13", "Shift + Wheel:", opt::Playback_smoAction, kWheelActions)
        .labelled("Label36").in("GroupBox32"),
    flagRow("CheckBox85", "Invert scroll wheel direction ", opt::System_mInvert).in("GroupBox32"),
    choiceRow("ComboBox14", "Click:", opt::Playlist_MMB, kMiddleActions).labelled("Label37").in("GroupBox33"),
    choiceRow("ComboBox15", "Alt + Click:", opt::Playlist_aMMB, kMiddleActions).labelled("Label38").in("GroupBox33"),
    choiceRow("ComboBox16", "Ctrl + Click:", opt::Playlist_cMMB, kMiddleActions).labelled("Label39").in("GroupBox33"),
    choiceRow("ComboBox17", "Shift + Click:", opt::Playlist_sMMB, kMiddleActions).labelled("Label40").in("GroupBox33"),
};

} // namespace

namespace pages {
// Each page ties its tab sheet name and caption to the tables above. A table left out, as resets
// are for Power Manager, Skins, Winamp and Mouse, becomes an empty span.
const SettingsPage Playlist{"TabSheet9", "Playlist", kPlaylistRows, kPlaylistGroups, kPlaylistResets};
const SettingsPage System{"TabSheet10", "System", kSystemRows, kSystemGroups, kSystemResets};
const SettingsPage Playback{"TabSheet11", "Playback", kPlaybackRows, kPlaybackGroups, kPlaybackResets};
// Its one row has no in(), so it stands in no group box, and the page declares no groups.
const SettingsPage PowerManager{"TabSheet12", "Power Manager", kPowerRows};
// No rows: GroupBox31 only marks the place for the style list.
const SettingsPage Skins{"TabSheet13", "Skins", {}, kSkinsGroups};
// No rows, groups or resets; the table gives this tab only its name and caption.
const SettingsPage Winamp{"TabSheet14", "Winamp", {}};
const SettingsPage Mouse{"TabSheet16", "Mouse", kMouseRows, kMouseGroups};
} // namespace pages

} // namespace tavlo
