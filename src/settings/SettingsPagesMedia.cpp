// The pages of what plays: Audio, Video, Subtitles, HotKeys, DVD.
#include "SettingsPages.h"

#include "settings/OptionKeys.h"

namespace tavlo {

namespace {

// ---- Audio
// "By play mode" is album gain while the playlist plays in order, track gain
// under shuffle.
constexpr const char *kReplayGainModes[] = {"Off", "Track", "Album", "By play mode"};

// "Enable" and "DSP" go through the player and the plug-in rack, which start
// the audio engine and rebuild the effect chain. The page has no defaults to
// put back.
constexpr SettingRow kAudioRows[] = {
    flagRow("CheckBox40", "Enable", opt::Audio_UseBASS).takesEffectAtOnce(),
    flagRow("CheckBox41", "Use 32 bit output", opt::Audio_32Bit),
    flagRow("CheckBox42", "Software mixing", opt::Audio_SWM)
        .withHint("Convert and clip samples in the player instead of the sound system"),
    flagRow("CheckBox43", "DSP", opt::Audio_DSP).takesEffectAtOnce(),
    choiceRow("ComboBoxReplayGain", "ReplayGain:", opt::ReplayGain_Mode, kReplayGainModes)
        .labelled("LabelReplayGain")
        .withHint("Applies to the next item played"),
    numberRow("SpinEditPreamp", "Preamp (dB):", opt::ReplayGain_Preamp, -20, 20).labelled("LabelPreamp"),
    numberRow("SpinEditDefaultGain", "Files without values (dB):", opt::ReplayGain_Default, -20, 20)
        .labelled("LabelDefaultGain"),
    flagRow("CheckBoxClipGuard", "Prevent clipping by the peak", opt::ReplayGain_ClipGuard),
};

// ---- Video
constexpr const char *kRenderers[] = {
    "Auto Detect  (Without Image Adjustment control )",
    "Use VMR-9 (With Image Adjustment control/requires more system resources)",
    "Enhanced Video Renderer Filter (EVR)",
};
// Like the other lists here, it feeds one radio or choice row, and the row shows its entries in
// this order.
constexpr const char *kDeinterlacing[] = {
    "Allow drop to Bob", "Force the EVR to use Bob deinterlacing", "Disabled", "Allow drop to Half Interlace",
    "Force the EVR to use Half Interlace",
};
// Used by the Output Throttling row, which is kept for the run only, starts at "0" and is shown as
// unavailable with its reason.
constexpr const char *kThrottling[] = {"Disabled", "Allow output throttling", "Force output throttling"};
// Shown in the File name format combo box; the Video page's reset puts opt::Video_Format back to
// "0".
constexpr const char *kSnapshotNames[] = {"Date + Time + Index", "File name + Index", "Date + Time + Position"};
// "Ask user" sits beside the three fixed types; the reset puts opt::Video_Type back to "0".
constexpr const char *kSnapshotTypes[] = {"jpg", "png", "bmp", "Ask user"};

// A row joins one of these groups by naming its id in .in(); GroupBox34 gathers the deinterlacing
// and throttling rows.
constexpr PageGroup kVideoGroups[] = {
    {"GroupBox14", "Fullscreen", 2},
    {"GroupBox15", "Video output", 2},
    {"GroupBox16", "Frame capture", 2},
    {"GroupBox34", "Windows 7 renderer", 2},
};

// The rows mix stored options (opt::) with values that last for the run only (runonly::), each of
// which starts from the text given to forTheRunOnly. Rows marked unavailableBecause stay on the
// page and carry the reason why they cannot be used.
constexpr SettingRow kVideoRows[] = {
    flagRow("CheckBox27", "Disable screen saver and monitor power down when entering fullscreen mode",
            opt::Video_PowerDown).in("GroupBox14"),
    flagRow("CheckBox28", "Keep on top in Full screen", runonly::KeepOnTopInFullscreen)
        .forTheRunOnly("1").in("GroupBox14"),
    flagRow("CheckBox29", "Allow autohide of playback controls", runonly::AutoHideControls)
        .forTheRunOnly("1").in("GroupBox14"),
    flagRow("CheckBox30", "Exit fullscreen after playback is stopped", runonly::ExitFullscreenAfterStop)
        .forTheRunOnly("0").in("GroupBox14"),
    radioRow("RadioGroup4", "Video Rendering", opt::Video_VideoRender, kRenderers).in("GroupBox15"),
    // Used by the third renderer only: the settings window enables it with that one.
    radioRow("RadioGroup7", "Deinterlacing (only for Windows 7)", opt::Video_Deinterlacing, kDeinterlacing)
        .withHint("Applies to the next video opened").in("GroupBox34"),
    flagRow("CheckBox31", "DirectX Video Acceleration (DXVA)", opt::Video_DXVA)
        .unavailableBecause("GStreamer picks hardware decoding by itself.").in("GroupBox15"),
    radioRow("RadioGroup2", "Output Throttling", runonly::OutputThrottling, kThrottling)
        .forTheRunOnly("0").unavailableBecause("The video output here has no throttling to set.").in("GroupBox34"),
    textRow("Edit8", "Defoult folder", opt::Video_Folder).labelled("Label20").picking("Button9", "").in("GroupBox16"),
    choiceRow("ComboBox5", "File name format", opt::Video_Format, kSnapshotNames).labelled("Label21").in("GroupBox16"),
    radioRow("RadioGroup3", "File types", opt::Video_Type, kSnapshotTypes).in("GroupBox16"),
    flagRow("CheckBox32", "Create folders from file names", runonly::CreateSnapshotFolders)
        .forTheRunOnly("0").in("GroupBox16"),
};

// The page's reset covers these five stored keys. Deinterlacing, DXVA and the run-only rows have
// no entry here, so this list leaves them untouched. The folder entry takes its default from
// DefaultSource::ProgramFile rather than plain text.
constexpr ResetValue kVideoResets[] = {
    {opt::Video_Folder, "Screenshots", DefaultSource::ProgramFile},
    {opt::Video_PowerDown, "0"},
    {opt::Video_VideoRender, "0"},
    {opt::Video_Format, "0"},
    {opt::Video_Type, "0"},
};

// ---- HotKeys
// The hot-key list comes with the keys themselves; its defaults are put back
// by the window's reset hooks.
constexpr PageGroup kHotKeysGroups[] = {
    {"GroupBox17", "Hot keys", 2},
};

// The page's only row is a run-only flag that starts at "0"; the key list itself is not a row.
constexpr SettingRow kHotKeysRows[] = {
    flagRow("CheckBox33", "Show Filters", runonly::ShowFilters).forTheRunOnly("0"),
};

// Puts the run-only ShowFilters flag back to its starting "0".
constexpr ResetValue kHotKeysResets[] = {
    {runonly::ShowFilters, "0"},
};

// ---- DVD
// What the choices do belongs to DVD playback; the page only keeps them.
constexpr const char *kDvdDrives[] = {"Auto detect the drive holding the DVD media ", "Enter a specific location"};
// The three resume choices are kept in opt::DVD_DvdResume, and no reset list touches them.
constexpr const char *kDvdResume[] = {"Always sart playback from the beginning", "Resume playback from the last scene",
                                      "Prompt before playback resumes"};
// A single list serves the Menu, Audio and Subtitles combo boxes, with "Default" as the first
// entry of each.
constexpr const char *kDvdLanguages[] = {
    "Default", "Afrikaans", "Albanian", "Arabic (Saudi Arabia)", "Arabic (Iraq)", "Arabic (Egypt)", "Arabic (Libya)",
    "Arabic (Algeria)", "Arabic (Morocco)", "Arabic (Tunisia)", "Arabic (Oman)", "Arabic (Yemen)", "Arabic (Syria)",
    "Arabic (Jordan)", "Arabic (Lebanon)", "Arabic (Kuwait)", "Arabic (U.A.E.)", "Arabic (Bahrain)", "Arabic (Qatar)",
    "Armenian", "Azeri (Latin)", "Azeri (Cyrillic)", "Basque", "Belarusian", "Bulgarian", "Burmese", "Catalan",
    "Chinese (Taiwan)", "Chinese (PRC)", "Chinese (Hong Kong SAR, PRC)", "Chinese (Singapore)", "Chinese (Macau SAR)",
    "Croatian", "Czech", "Danish", "Divehi", "Dutch (Netherlands)", "Dutch (Belgium)", "English (United States)",
    "English (United Kingdom)", "English (Australian)", "English (Canadian)", "English (New Zealand)",
    "English (Ireland)", "English (South Africa)", "English (Jamaica)", "English (Caribbean)", "English (Belize)",
    "English (Trinidad)", "English (Zimbabwe)", "English (Philippines)", "Estonian", "Faeroese", "Farsi", "Finnish",
    "French (Standard)", "French (Belgian)", "French (Canadian)", "French (Switzerland)", "French (Luxembourg)",
    "French (Monaco)", "Galician", "Georgian", "German (Standard)", "German (Switzerland)", "German (Austria)",
    "German (Luxembourg)", "German (Liechtenstein)", "Greek", "Gujarati", "Hebrew", "Hindi", "Hungarian", "Icelandic",
    "Indonesian", "Italian (Standard)", "Italian (Switzerland)", "Japanese", "Kannada", "Konkani", "Korean",
    "Korean (Johab)", "Kyrgyz", "Latvian", "Lithuanian", "Lithuanian (Classic)", "FYRO Macedonian",
    "Malay (Malaysian)", "Malay (Brunei Darussalam)", "Marathi", "Mongolian", "Norwegian (Bokmal)",
    "Norwegian (Nynorsk)", "Polish", "Portuguese (Brazil)", "Portuguese (Portugal)", "Punjabi", "Romanian", "Russian",
    "Sanskrit", "Serbian (Cyrillic)", "Serbian (Latin)", "Slovak", "Slovenian", "Spanish (Spain, Traditional Sort)",
    "Spanish (Mexican)", "Spanish (Spain, International Sort)", "Spanish (Guatemala)", "Spanish (Costa Rica)",
    "Spanish (Panama)", "Spanish (Dominican Republic)", "Spanish (Venezuela)", "Spanish (Colombia)", "Spanish (Peru)",
    "Spanish (Argentina)", "Spanish (Ecuador)", "Spanish (Chile)", "Spanish (Uruguay)", "Spanish (Paraguay)",
    "Spanish (Bolivia)", "Spanish (El Salvador)", "Spanish (Honduras)", "Spanish (Nicaragua)",
    "Spanish (Puerto Rico)", "Sutu", "Swahili (Kenya)", "Swedish", "Swedish (Finland)", "Syriac", "Tamil",
    "Tatar (Tatarstan)", "Telugu", "Thai", "Turkish", "Ukrainian", "Urdu (Pakistan)", "Urdu (India)", "Uzbek (Latin)",
    "Uzbek (Cyrillic)", "Vietnamese",
};

// Two groups: the drive, path and resume rows go in GroupBox18, and the three language choices go
// in GroupBox19.
constexpr PageGroup kDvdGroups[] = {
    {"GroupBox18", "DVD Drive / Path", 2},
    {"GroupBox19", "Preferred language for DVD Navigator", 2},
};

// The drive choice and the path are kept for the run only, starting at "0" and "G:". The path
// field gets its own picker button, Button10.
constexpr SettingRow kDvdRows[] = {
    radioRow("RadioGroup8", "Drive", runonly::DvdDrive, kDvdDrives).forTheRunOnly("0").in("GroupBox18"),
    textRow("Edit9", "Location:", runonly::DvdPath)
        .forTheRunOnly("G:").labelled("Label22").picking("Button10", "").in("GroupBox18"),
    radioRow("RadioGroup6", "DVD Auto Resume", opt::DVD_DvdResume, kDvdResume).in("GroupBox18"),
    choiceRow("ComboBox6", "Menu:", opt::DVD_Menu, kDvdLanguages).labelled("Label23").in("GroupBox19"),
    choiceRow("ComboBox7", "Audio:", opt::DVD_Audio, kDvdLanguages).labelled("Label24").in("GroupBox19"),
    choiceRow("ComboBox8", "Subtitles:", opt::DVD_Subtitles, kDvdLanguages).labelled("Label25").in("GroupBox19"),
};

} // namespace

namespace pages {
// Audio has rows alone: it has no groups and no reset values.
const SettingsPage Audio{"TabSheet5", "Audio", kAudioRows};
// Video is the only page in this file with rows, groups and reset values together.
const SettingsPage Video{"TabSheet6", "Video", kVideoRows, kVideoGroups, kVideoResets};
// The subtitle offset, font and colour last for the run only; the offset's
// reset is the window's.
const SettingsPage Subtitles{"TabSheet7", "Subtitles", {}};
// HotKeys pairs its single row with the one group and the ShowFilters reset.
const SettingsPage HotKeys{"TabSheet8", "HotKeys", kHotKeysRows, kHotKeysGroups, kHotKeysResets};
// The DVD page has rows and groups but no reset values, so its reset puts nothing back.
const SettingsPage Dvd{"TabSheet15", "DVD", kDvdRows, kDvdGroups};
} // namespace pages

} // namespace tavlo
