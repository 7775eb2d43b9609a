/*
 * Lists every option the program knows as a constant table of section, key, type and default text,
 * and some rows also give a default source and an alias location. Options searches the table for a
 * key's type, default and storage place. It also walks the table from first to last when saving,
 * so row order is the key order of a freshly written file. Colour defaults that name system
 * colours are kept as signed decimal text, which a compile-time parser checks against the
 * syscolour constants. The table is reached from outside only through optionCatalogue.
 */
#include "OptionsCatalogue.h"

namespace tavlo {

namespace {
// Short names for the type column. B rows are read with Options::flag, where default "1" means
// true and "0" or empty means false. save writes them back as "1" or "0" whatever text the file
// held.
constexpr auto B = OptionType::Bool;
constexpr auto I = OptionType::Int;
// S rows are returned as text, with the default used verbatim, including empty strings and the "-"
// of each HotKeys row.
constexpr auto S = OptionType::String;
constexpr auto C = OptionType::Colour;
using Src = DefaultSource;

// System colours as the file holds them (signed decimal).
constexpr const char *kWindow = "-16777211";
// Each text is the exact form written to the file for an unset key; the static_asserts below
// compare it with the matching syscolour constant.
constexpr const char *kBtnFace = "-16777201";
constexpr const char *kLight3D = "-16777194";
constexpr const char *kHotLight = "-16777190";
constexpr const char *kGradientInactiveCaption = "-16777188";

// Compile-time decimal reader for the texts above. A leading minus is noted and skipped, then each
// character is folded in as v * 10 + digit. "-42" passes v = 4, then 42, and yields −42.
constexpr long long parse(const char *s)
{
    // A minus counts only as the very first character.
    const bool negative = *s == '-';
    if (negative)
        ++s;
    long long v = 0;
    // Runs to the terminating zero and treats every remaining character as a digit, which holds
    // for the five texts it is given.
    for (; *s; ++s)
        v = v * 10 + (*s - '0');
    return negative ? -v : v;
}
// These run at compile time, so a text that differs from its syscolour constant stops the build
// instead of producing a default that disagrees with it.
static_assert(parse(kWindow) == syscolour::Window);
static_assert(parse(kBtnFace) == syscolour::BtnFace);
static_assert(parse(kLight3D) == syscolour::Light3D);
static_assert(parse(kHotLight) == syscolour::HotLight);
static_assert(parse(kGradientInactiveCaption) == syscolour::GradientInactiveCaption);

// The settings window's keys first, in the order they are read and written,
// then the main window's and the equalizer's. A section met again further down
// (Positions, Options, Video) is the same section of the file; its later keys
// follow the earlier ones.
constexpr OptionSpec kCatalogue[] = {
    // The output the sound server chooses.
    {"DefaultRenderer", "Renderer",         S, "Default"},

    {"Interface",       "Language",         S, "English.lng"},
    {"Interface",       "Spscreen",         B, "1"},
    {"Interface",       "Transparency",     I, "0"},
    {"Interface",       "TranspDis",        B, "0"},
    {"Interface",       "BringToFront",     B, "0"},
    {"Interface",       "ToolWin",          B, "0"},
    {"Interface",       "Snap",             B, "1"},
    {"Interface",       "Hint",             B, "1"},
    {"Interface",       "DacBorder",        B, "0"},
    {"Interface",       "Grid",             B, "0"},
    {"Interface",       "fsBar",            B, "0"},
    {"Interface",       "ThSp",             B, "0"},
    {"Interface",       "vCtrls",           B, "0"},
    {"Interface",       "ConfirmD",         B, "0"},
    {"Interface",       "Logo",             S, "logo.png", Src::ProgramFile},
    {"Interface",       "PlaylistBc",       C, kWindow},
    {"Interface",       "ExplorerBc",       C, kWindow},
    {"Interface",       "CbS",              C, kLight3D},
    {"Interface",       "CbE",              C, "14079702"},
    {"Interface",       "Vb",               C, kBtnFace},
    {"Interface",       "Vs",               C, kBtnFace},
    {"Interface",       "TgE",              C, "14079702"},
    {"Interface",       "TgS",              C, kWindow},
    {"Interface",       "Selection",        C, kGradientInactiveCaption},
    {"Interface",       "SeekBar",          C, kHotLight},
    {"Interface",       "fPlaylist",        S, "Segoe UI"},
    {"Interface",       "cPlaylist",        C, "0"},
    {"Interface",       "szPlaylist",       I, "8"},
    {"Interface",       "sPlaylist",        I, "0"},
    {"Interface",       "fTabcontrol",      S, "Segoe UI"},
    {"Interface",       "szTabcontrol",     I, "8"},
    {"Interface",       "sTabcontrol",      I, "0"},
    {"Interface",       "fExplorer",        S, "Segoe UI"},
    {"Interface",       "cExplorer",        C, "0"},
    {"Interface",       "szExplorer",       I, "8"},
    {"Interface",       "sExplorer",        I, "0"},
    {"Interface",       "fStatusbar",       S, "Segoe UI"},
    {"Interface",       "cStatusbar",       C, "0"},
    {"Interface",       "szStatusbar",      I, "8"},
    {"Interface",       "sStatusbar",       I, "0"},
    {"Interface",       "fFilter",          S, "Segoe UI"},
    {"Interface",       "cFilter",          C, "0"},
    {"Interface",       "szFilter",         I, "8"},
    {"Interface",       "sFilter",          I, "0"},
    {"Interface",       "Skin",             S, ""},

    {"Tray",            "ShowBalloon",      B, "0"},
    {"Tray",            "AlwaysShow",       B, "0"},
    {"Tray",            "Format",           S, "a% - T%"},
    {"Tray",            "Delay",            I, "3000"},
    {"Tray",            "cstIcon",          B, "0"},
    {"Tray",            "cstIconPath",      S, ""},
    {"Tray",            "Icon",             I, "2"},
    {"Tray",            "Autohide",         B, "0"},
    {"Tray",            "LeftBtn",          B, "1"},
    {"Tray",            "MidBtn",           B, "0"},
    {"Tray",            "ShowWM",           B, "0"},
    {"Tray",            "ToTray",           B, "0"},
    {"Tray",            "SClick",           I, "0"},
    {"Tray",            "DClick",           I, "3"},

    {"Positions",       "Volume",           I, "100"},

    {"Options",         "Mute",             B, "0"},

    {"InfoBar",         "DisplayPT",        B, "0"},
    {"InfoBar",         "DSFM",             B, "0"},
    {"InfoBar",         "ShowInFS",         B, "0", Src::Literal, "Lst", "A"},
    {"InfoBar",         "Scroll",           B, "0"},
    {"InfoBar",         "Show",             B, "0"},
    {"InfoBar",         "Format",           S, "a% :: T% :: A%"},
    {"InfoBar",         "Delay",            I, "3000"},
    {"InfoBar",         "Trans",            I, "100"},
    {"InfoBar",         "tAlign",           I, "0"},
    {"InfoBar",         "sAlign",           I, "1"},

    {"Associations",    "vExt",             S, "*.asf; *.avi; *.divx; *.dv; *.flv; *.gxf; *.m1v; *.m2v; *.m2ts; "
                                               "*.m4v; *.mkv; *.mov; *.mp2; *.mp4; *.mpeg; *.mpeg1; *.mpeg2; "
                                               "*.mpeg4; *.mpg; *.mts; *.mxf; *.ogg; *.ogm; *.ps; *.ts; *.vob; "
                                               "*.wmv; *.webm"},
    {"Associations",    "aExt",             S, "*.mp1; *.mp2; *.mp3; *.mpc; *.mp+; *.mpp; *.ogg; *.oga; *.aac; "
                                               "*.spx; *.wav; *.wave; *.wv; *.wma; *.aif; *.aiff; *.aifc; *.afc; "
                                               "*.au; *.tta; *.snd; *.cda; *.flac; *.fla; *.mp4; *.mp4a; *.mid; "
                                               "*.midi; *.rmi; *.asf; *.a52; *.ac3; *.m4a; *.mka; *.mod; *.oma; "
                                               "*.xm; *.ape; *.mpl; *.opus"},
    {"Associations",    "ToFront",          B, "0"},
    {"Associations",    "RegFormats",       B, "0"},
    {"Associations",    "SendTo",           B, "0"},
    {"Associations",    "PListName",        S, "[Newplaylist]"},
    {"Associations",    "AddDirTo",         B, "0"},

    {"Video",           "PowerDown",        B, "1"},
    {"Video",           "Eq",               B, "1"},
    {"Video",           "ExitEnd",          B, "0"},
    {"Video",           "VideoRender",      I, "0"},
    {"Video",           "Format",           I, "0"},
    {"Video",           "Type",             I, "0"},
    {"Video",           "Folder",           S, "Screenshots", Src::DataFile},
    {"Video",           "SwFull",           B, "0"},
    {"Video",           "mPause",           B, "0"},
    {"Video",           "rPlay",            B, "0"},
    {"Video",           "DXVA",             B, "0"},
    {"Video",           "Deinterlacing",    I, "0"},

    {"Playlist",        "A",                B, "0"},
    {"Playlist",        "B",                B, "0"},
    {"Playlist",        "C",                B, "0"},
    {"Playlist",        "E",                I, "1", Src::Literal, "Lst", "B"},
    {"Playlist",        "Spl",              B, "0"},
    {"Playlist",        "Spd",              B, "0"},
    {"Playlist",        "Ddp",              B, "0"},
    {"Playlist",        "Autosave",         B, "1"},
    {"Playlist",        "AutoLpb",          B, "0"},
    {"Playlist",        "TabPress",         B, "0"},
    {"Playlist",        "MMB",              I, "0"},
    {"Playlist",        "aMMB",             I, "0"},
    {"Playlist",        "cMMB",             I, "0"},
    {"Playlist",        "sMMB",             I, "0"},
    {"Playlist",        "SCover1",          B, "0"},
    {"Playlist",        "SCover2",          B, "0"},
    {"Playlist",        "ShowAlb",          B, "0"},
    {"Playlist",        "Pref",             B, "0"},
    {"Playlist",        "DotAD",            B, "0"},

    {"Playback",        "A",                B, "0"},
    {"Playback",        "B",                B, "0"},
    {"Playback",        "C",                B, "0"},
    {"Playback",        "PlayedTime",       S, "0"},
    {"Playback",        "FailedToP",        B, "0"},
    {"Playback",        "ffrewb",           I, "20"},
    {"Playback",        "moAction",         I, "0"},
    {"Playback",        "amoAction",        I, "5"},
    {"Playback",        "cmoAction",        I, "5"},
    {"Playback",        "smoAction",        I, "5"},
    // Hands the file to the desktop's default application for its type.
    {"Playback",        "ExtAPP",           S, "xdg-open"},
    {"Playback",        "AConv",            S, ""},
    {"Playback",        "VConv",            S, ""},
    {"Playback",        "ExpRP",            B, "0"},
    {"Playback",        "PlayOnS",          B, "0"},
    {"Playback",        "JT1",              I, "10"},
    {"Playback",        "JT2",              I, "30"},

    {"System",          "A",                B, "0"},
    {"System",          "B",                I, "2"},
    {"System",          "TInfo",            B, "0"},
    {"System",          "DelFF",            B, "0"},
    {"System",          "TbWin7",           B, "0"},
    {"System",          "Startup",          B, "0"},
    {"System",          "VThumb",           B, "0"},
    {"System",          "VolStep",          I, "1"},
    {"System",          "VolSens",          I, "1"},
    {"System",          "mCursor",          B, "1"},
    {"System",          "fixFreezing",      B, "0"},
    {"System",          "pLog",             B, "0"},
    {"System",          "mInvert",          B, "0"},
    {"System",          "NormCue",          B, "0"},
    {"System",          "PoupVol",          B, "0"},

    {"Lst",             "A",                B, "0"},
    {"Lst",             "B",                I, "1"},

    {"DVD",             "DvdResume",        I, "0"},
    {"DVD",             "Menu",             I, "0"},
    {"DVD",             "Audio",            I, "0"},
    {"DVD",             "Subtitles",        I, "0"},

    {"Audio",           "UseBASS",          B, "0"},
    {"Audio",           "32Bit",            B, "0"},
    {"Audio",           "SWM",              B, "0"},
    {"Audio",           "DSP",              B, "0"},

    {"HotKeys", "0", S, "-"},    {"HotKeys", "1", S, "-"},    {"HotKeys", "2", S, "-"},    {"HotKeys", "3", S, "-"},    {"HotKeys", "4", S, "-"},
    {"HotKeys", "5", S, "-"},    {"HotKeys", "6", S, "-"},    {"HotKeys", "7", S, "-"},    {"HotKeys", "8", S, "-"},    {"HotKeys", "9", S, "-"},
    {"HotKeys", "10", S, "-"},   {"HotKeys", "11", S, "-"},   {"HotKeys", "12", S, "-"},   {"HotKeys", "13", S, "-"},   {"HotKeys", "14", S, "-"},
    {"HotKeys", "15", S, "-"},   {"HotKeys", "16", S, "-"},   {"HotKeys", "17", S, "-"},   {"HotKeys", "18", S, "-"},   {"HotKeys", "19", S, "-"},
    {"HotKeys", "20", S, "-"},   {"HotKeys", "21", S, "-"},   {"HotKeys", "22", S, "-"},   {"HotKeys", "23", S, "-"},   {"HotKeys", "24", S, "-"},
    {"HotKeys", "25", S, "-"},   {"HotKeys", "26", S, "-"},   {"HotKeys", "27", S, "-"},   {"HotKeys", "28", S, "-"},   {"HotKeys", "29", S, "-"},
    {"HotKeys", "30", S, "-"},   {"HotKeys", "31", S, "-"},   {"HotKeys", "32", S, "-"},   {"HotKeys", "33", S, "-"},   {"HotKeys", "34", S, "-"},
    {"HotKeys", "35", S, "-"},   {"HotKeys", "36", S, "-"},   {"HotKeys", "37", S, "-"},   {"HotKeys", "38", S, "-"},   {"HotKeys", "39", S, "-"},
    {"HotKeys", "40", S, "-"},   {"HotKeys", "41", S, "-"},   {"HotKeys", "42", S, "-"},   {"HotKeys", "43", S, "-"},   {"HotKeys", "44", S, "-"},
    {"HotKeys", "45", S, "-"},   {"HotKeys", "46", S, "-"},   {"HotKeys", "47", S, "-"},   {"HotKeys", "48", S, "-"},   {"HotKeys", "49", S, "-"},
    {"HotKeys", "50", S, "-"},   {"HotKeys", "51", S, "-"},   {"HotKeys", "52", S, "-"},   {"HotKeys", "53", S, "-"},   {"HotKeys", "54", S, "-"},
    {"HotKeys", "55", S, "-"},   {"HotKeys", "56", S, "-"},   {"HotKeys", "57", S, "-"},   {"HotKeys", "58", S, "-"},   {"HotKeys", "59", S, "-"},
    {"HotKeys", "60", S, "-"},   {"HotKeys", "61", S, "-"},   {"HotKeys", "62", S, "-"},   {"HotKeys", "63", S, "-"},   {"HotKeys", "64", S, "-"},
    {"HotKeys", "65", S, "-"},   {"HotKeys", "66", S, "-"},   {"HotKeys", "67", S, "-"},   {"HotKeys", "68", S, "-"},   {"HotKeys", "69", S, "-"},
    {"HotKeys", "70", S, "-"},   {"HotKeys", "71", S, "-"},   {"HotKeys", "72", S, "-"},   {"HotKeys", "73", S, "-"},   {"HotKeys", "74", S, "-"},
    {"HotKeys", "75", S, "-"},   {"HotKeys", "76", S, "-"},

    {"Video",           "Resume",           B, "0"},

    {"PlaybackPos",     "File",             S, ""},
    {"PlaybackPos",     "Time",             I, "0"},

    {"Positions",       "Top",              I, "", Src::ScreenCentreTop},
    {"Positions",       "Left",             I, "", Src::ScreenCentreLeft},
    {"Positions",       "Width",            I, "900"},
    {"Positions",       "Height",           I, "600"},
    {"Positions",       "P1",               I, "100"},
    {"Positions",       "P2",               I, "100"},

    {"Options",         "ShowSubtitles",    B, "0"},
    {"Options",         "RepeatTrack",      B, "0"},
    {"Options",         "RepeatAll",        B, "0"},
    {"Options",         "Random",           B, "0"},
    {"Options",         "ShufflePlaylists", B, "0"},
    {"Options",         "SingleClick",      B, "0"},

    {"Columns",         "Title",            I, "100"},
    {"Columns",         "NumT",             I, "100"},
    {"Columns",         "Artist",           I, "100"},
    {"Columns",         "Album",            I, "100"},
    {"Columns",         "Track",            I, "100"},
    {"Columns",         "Year",             I, "100"},
    {"Columns",         "Duration",         I, "100"},
    {"Columns",         "Genre",            I, "100"},
    {"Columns",         "Bitrate",          I, "100"},
    {"Columns",         "FileName",         I, "100"},
    {"Columns",         "Path",             I, "100"},
    {"Columns",         "Ext",              I, "100"},
    {"Columns",         "TitleIndex",       I, "1"},
    {"Columns",         "NumTIndex",        I, "1"},
    {"Columns",         "ArtistIndex",      I, "1"},
    {"Columns",         "AlbumIndex",       I, "1"},
    {"Columns",         "TrackIndex",       I, "1"},
    {"Columns",         "YearIndex",        I, "1"},
    {"Columns",         "DurationIndex",    I, "1"},
    {"Columns",         "GenreIndex",       I, "1"},
    {"Columns",         "BitrateIndex",     I, "1"},
    {"Columns",         "FileNameIndex",    I, "1"},
    {"Columns",         "PathIndex",        I, "1"},
    {"Columns",         "ExtIndex",         I, "1"},
    {"Columns",         "PIndex",           I, "0"},
    {"Columns",         "TiH",              B, "1"},
    {"Columns",         "InH",              B, "1"},
    {"Columns",         "ArH",              B, "1"},
    {"Columns",         "AlH",              B, "1"},
    {"Columns",         "TnH",              B, "1"},
    {"Columns",         "YrH",              B, "1"},
    {"Columns",         "DrH",              B, "1"},
    {"Columns",         "GrH",              B, "1"},
    {"Columns",         "BrH",              B, "1"},
    {"Columns",         "FnH",              B, "1"},
    {"Columns",         "FpH",              B, "1"},
    {"Columns",         "ExH",              B, "1"},

    {"Toolbar",         "Bar",              B, "1"},
    {"Toolbar",         "Switcher",         B, "0"},

    {"View",            "StatusBar",        B, "1"},
    {"View",            "FullSize",         B, "1"},
    {"View",            "PanelH",           I, "100"},
    {"View",            "PanelW",           I, "100"},
    {"View",            "Lay",              I, "4"},

    {"Equalizer",       "Eq1",              I, "0"},
    {"Equalizer",       "Eq2",              I, "0"},
    {"Equalizer",       "Eq3",              I, "0"},
    {"Equalizer",       "Eq4",              I, "0"},
    {"Equalizer",       "Eq5",              I, "0"},
    {"Equalizer",       "Eq6",              I, "0"},
    {"Equalizer",       "Eq7",              I, "0"},
    {"Equalizer",       "Eq8",              I, "0"},
    {"Equalizer",       "Eq9",              I, "0"},
    {"Equalizer",       "Eq10",             I, "0"},
    {"Equalizer",       "Eq11",             I, "0"},
    {"Equalizer",       "Eq12",             I, "0"},
    {"Equalizer",       "Eq13",             I, "0"},
    {"Equalizer",       "Eq14",             I, "0"},
    {"Equalizer",       "Eq15",             I, "0"},
    {"Equalizer",       "Eq16",             I, "0"},
    {"Equalizer",       "Eq17",             I, "0"},
    {"Equalizer",       "Eq18",             I, "0"},
    {"Equalizer",       "Enabled",          B, "0"},

    // A section of our own, after every classic one: 0 off, 1 track, 2 album,
    // 3 album or track by the play mode; the preamp and the gain of files
    // without values in whole dB.
    {"ReplayGain",      "Mode",             I, "0"},
    {"ReplayGain",      "Preamp",           I, "0"},
    {"ReplayGain",      "Default",          I, "0"},
    {"ReplayGain",      "ClipGuard",        B, "1"},
};
} // namespace

// Returns a view of the static table and copies nothing; the rows live for the whole run, so the
// pointers Options::spec hands out stay valid. Most rows carry a literal default. Positions/Top
// and Positions/Left have empty text and are computed from the screen size. Interface/Logo and
// Video/Folder join their text to the program or data folder, so a data folder "D" gives
// "D/Screenshots".
std::span<const OptionSpec> optionCatalogue()
{
    // Two rows carry an alias: InfoBar/ShowInFS is stored at Lst/A and Playlist/E at Lst/B. Each
    // Lst key also has its own row, so save writes both names. spec takes the first match in table
    // order. The 77 HotKeys rows, "0" to "76", all default to "-". PlaybackPos rows are written by
    // save too, but erased again when the loaded file had no such section.
    return kCatalogue;
}

} // namespace tavlo
