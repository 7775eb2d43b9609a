/*
 * Declares the option keys as inline constexpr constants, each built from two strings: the section
 * of options.ini and the key within it. Being inline, each constant has one definition shared by
 * every file that includes the header. Callers pass them to Options accessors, as appearance::font
 * does with options.text and options.integer. Keys are grouped by section, though one section may
 * appear in more than one group, and three sections are also given by name alone.
 */
#pragma once

#include "settings/Options.h"

// Named keys of options.ini, so a misspelt key fails to compile instead of
// silently reading its default.
namespace tavlo::opt {

// DefaultRenderer is a section with this one key.
inline constexpr OptionKey DefaultRenderer_Renderer{"DefaultRenderer", "Renderer"};

// The Interface section holds the most keys here: general ones first, then the colour keys from
// PlaylistBc, then the font keys, then Skin.
inline constexpr OptionKey Interface_Language{"Interface", "Language"};
inline constexpr OptionKey Interface_Spscreen{"Interface", "Spscreen"};
inline constexpr OptionKey Interface_Transparency{"Interface", "Transparency"};
inline constexpr OptionKey Interface_TranspDis{"Interface", "TranspDis"};
inline constexpr OptionKey Interface_BringToFront{"Interface", "BringToFront"};
inline constexpr OptionKey Interface_ToolWin{"Interface", "ToolWin"};
inline constexpr OptionKey Interface_Snap{"Interface", "Snap"};
inline constexpr OptionKey Interface_Hint{"Interface", "Hint"};
inline constexpr OptionKey Interface_DacBorder{"Interface", "DacBorder"};
inline constexpr OptionKey Interface_Grid{"Interface", "Grid"};
inline constexpr OptionKey Interface_fsBar{"Interface", "fsBar"};
inline constexpr OptionKey Interface_ThSp{"Interface", "ThSp"};
inline constexpr OptionKey Interface_vCtrls{"Interface", "vCtrls"};
inline constexpr OptionKey Interface_ConfirmD{"Interface", "ConfirmD"};
inline constexpr OptionKey Interface_Logo{"Interface", "Logo"};
// These ten keys, PlaylistBc through SeekBar, come in the same order as appearance::colours(),
// which writes each slot's reset value to them. CbE and TgE reset to 14079702, the others to the
// stored system colour values.
inline constexpr OptionKey Interface_PlaylistBc{"Interface", "PlaylistBc"};
inline constexpr OptionKey Interface_ExplorerBc{"Interface", "ExplorerBc"};
inline constexpr OptionKey Interface_CbS{"Interface", "CbS"};
inline constexpr OptionKey Interface_CbE{"Interface", "CbE"};
inline constexpr OptionKey Interface_Vb{"Interface", "Vb"};
inline constexpr OptionKey Interface_Vs{"Interface", "Vs"};
inline constexpr OptionKey Interface_TgE{"Interface", "TgE"};
inline constexpr OptionKey Interface_TgS{"Interface", "TgS"};
inline constexpr OptionKey Interface_Selection{"Interface", "Selection"};
inline constexpr OptionKey Interface_SeekBar{"Interface", "SeekBar"};
// Font keys come four to a pane, in the order f, c, sz and s: family text, colour, size and style
// bits, as appearance::font reads them.
inline constexpr OptionKey Interface_fPlaylist{"Interface", "fPlaylist"};
inline constexpr OptionKey Interface_cPlaylist{"Interface", "cPlaylist"};
inline constexpr OptionKey Interface_szPlaylist{"Interface", "szPlaylist"};
inline constexpr OptionKey Interface_sPlaylist{"Interface", "sPlaylist"};
// Tabcontrol has no c key; its FontSlot colour is empty, so font() reads its colour as 0 and
// setFont writes none.
inline constexpr OptionKey Interface_fTabcontrol{"Interface", "fTabcontrol"};
inline constexpr OptionKey Interface_szTabcontrol{"Interface", "szTabcontrol"};
inline constexpr OptionKey Interface_sTabcontrol{"Interface", "sTabcontrol"};
inline constexpr OptionKey Interface_fExplorer{"Interface", "fExplorer"};
inline constexpr OptionKey Interface_cExplorer{"Interface", "cExplorer"};
inline constexpr OptionKey Interface_szExplorer{"Interface", "szExplorer"};
inline constexpr OptionKey Interface_sExplorer{"Interface", "sExplorer"};
inline constexpr OptionKey Interface_fStatusbar{"Interface", "fStatusbar"};
inline constexpr OptionKey Interface_cStatusbar{"Interface", "cStatusbar"};
inline constexpr OptionKey Interface_szStatusbar{"Interface", "szStatusbar"};
inline constexpr OptionKey Interface_sStatusbar{"Interface", "sStatusbar"};
// The Filter keys belong to the pane captioned "Duration" in appearance::fonts(), the one
// resetFonts gives 10 points and the window-text colour.
inline constexpr OptionKey Interface_fFilter{"Interface", "fFilter"};
inline constexpr OptionKey Interface_cFilter{"Interface", "cFilter"};
inline constexpr OptionKey Interface_szFilter{"Interface", "szFilter"};
inline constexpr OptionKey Interface_sFilter{"Interface", "sFilter"};
inline constexpr OptionKey Interface_Skin{"Interface", "Skin"};

// The Format and Delay key names recur in InfoBar, and Format again in Video; only the section
// keeps them apart.
inline constexpr OptionKey Tray_ShowBalloon{"Tray", "ShowBalloon"};
inline constexpr OptionKey Tray_AlwaysShow{"Tray", "AlwaysShow"};
inline constexpr OptionKey Tray_Format{"Tray", "Format"};
inline constexpr OptionKey Tray_Delay{"Tray", "Delay"};
inline constexpr OptionKey Tray_cstIcon{"Tray", "cstIcon"};
inline constexpr OptionKey Tray_cstIconPath{"Tray", "cstIconPath"};
inline constexpr OptionKey Tray_Icon{"Tray", "Icon"};
inline constexpr OptionKey Tray_Autohide{"Tray", "Autohide"};
inline constexpr OptionKey Tray_LeftBtn{"Tray", "LeftBtn"};
inline constexpr OptionKey Tray_MidBtn{"Tray", "MidBtn"};
inline constexpr OptionKey Tray_ShowWM{"Tray", "ShowWM"};
inline constexpr OptionKey Tray_ToTray{"Tray", "ToTray"};
inline constexpr OptionKey Tray_SClick{"Tray", "SClick"};
inline constexpr OptionKey Tray_DClick{"Tray", "DClick"};

// Positions_Volume is in the same Positions section as Top through P2 further down; only the two
// strings decide which entry is meant, not where the constant sits in this header.
inline constexpr OptionKey Positions_Volume{"Positions", "Volume"};

// Likewise Options_Mute shares the Options section with ShowSubtitles through SingleClick below.
inline constexpr OptionKey Options_Mute{"Options", "Mute"};

inline constexpr OptionKey InfoBar_DisplayPT{"InfoBar", "DisplayPT"};
inline constexpr OptionKey InfoBar_DSFM{"InfoBar", "DSFM"};
inline constexpr OptionKey InfoBar_ShowInFS{"InfoBar", "ShowInFS"};
inline constexpr OptionKey InfoBar_Scroll{"InfoBar", "Scroll"};
inline constexpr OptionKey InfoBar_Show{"InfoBar", "Show"};
inline constexpr OptionKey InfoBar_Format{"InfoBar", "Format"};
inline constexpr OptionKey InfoBar_Delay{"InfoBar", "Delay"};
inline constexpr OptionKey InfoBar_Trans{"InfoBar", "Trans"};
inline constexpr OptionKey InfoBar_tAlign{"InfoBar", "tAlign"};
inline constexpr OptionKey InfoBar_sAlign{"InfoBar", "sAlign"};

// The section name on its own, spelled as in the keys after it, so both refer to the same section.
inline constexpr const char *AssociationsSection = "Associations";
inline constexpr OptionKey Associations_vExt{"Associations", "vExt"};
inline constexpr OptionKey Associations_aExt{"Associations", "aExt"};
inline constexpr OptionKey Associations_ToFront{"Associations", "ToFront"};
inline constexpr OptionKey Associations_RegFormats{"Associations", "RegFormats"};
inline constexpr OptionKey Associations_SendTo{"Associations", "SendTo"};
inline constexpr OptionKey Associations_PListName{"Associations", "PListName"};
inline constexpr OptionKey Associations_AddDirTo{"Associations", "AddDirTo"};

// Video_Resume, declared further down, belongs to this Video section too.
inline constexpr OptionKey Video_PowerDown{"Video", "PowerDown"};
inline constexpr OptionKey Video_Eq{"Video", "Eq"};
inline constexpr OptionKey Video_ExitEnd{"Video", "ExitEnd"};
inline constexpr OptionKey Video_VideoRender{"Video", "VideoRender"};
inline constexpr OptionKey Video_Format{"Video", "Format"};
inline constexpr OptionKey Video_Type{"Video", "Type"};
inline constexpr OptionKey Video_Folder{"Video", "Folder"};
inline constexpr OptionKey Video_SwFull{"Video", "SwFull"};
inline constexpr OptionKey Video_mPause{"Video", "mPause"};
inline constexpr OptionKey Video_rPlay{"Video", "rPlay"};
inline constexpr OptionKey Video_DXVA{"Video", "DXVA"};
inline constexpr OptionKey Video_Deinterlacing{"Video", "Deinterlacing"};

// The single-letter names A, B and C recur in Playback, and A and B in System and Lst; each pair
// differs by section, so none of them collide.
inline constexpr OptionKey Playlist_A{"Playlist", "A"};
inline constexpr OptionKey Playlist_B{"Playlist", "B"};
inline constexpr OptionKey Playlist_C{"Playlist", "C"};
inline constexpr OptionKey Playlist_E{"Playlist", "E"};
inline constexpr OptionKey Playlist_Spl{"Playlist", "Spl"};
inline constexpr OptionKey Playlist_Spd{"Playlist", "Spd"};
inline constexpr OptionKey Playlist_Ddp{"Playlist", "Ddp"};
inline constexpr OptionKey Playlist_Autosave{"Playlist", "Autosave"};
inline constexpr OptionKey Playlist_AutoLpb{"Playlist", "AutoLpb"};
inline constexpr OptionKey Playlist_TabPress{"Playlist", "TabPress"};
inline constexpr OptionKey Playlist_MMB{"Playlist", "MMB"};
inline constexpr OptionKey Playlist_aMMB{"Playlist", "aMMB"};
inline constexpr OptionKey Playlist_cMMB{"Playlist", "cMMB"};
inline constexpr OptionKey Playlist_sMMB{"Playlist", "sMMB"};
inline constexpr OptionKey Playlist_SCover1{"Playlist", "SCover1"};
inline constexpr OptionKey Playlist_SCover2{"Playlist", "SCover2"};
inline constexpr OptionKey Playlist_ShowAlb{"Playlist", "ShowAlb"};
inline constexpr OptionKey Playlist_Pref{"Playlist", "Pref"};
inline constexpr OptionKey Playlist_DotAD{"Playlist", "DotAD"};

// The moAction key comes with a, c and s prefixed forms, as MMB does in the Playlist section.
inline constexpr OptionKey Playback_A{"Playback", "A"};
inline constexpr OptionKey Playback_B{"Playback", "B"};
inline constexpr OptionKey Playback_C{"Playback", "C"};
inline constexpr OptionKey Playback_PlayedTime{"Playback", "PlayedTime"};
inline constexpr OptionKey Playback_FailedToP{"Playback", "FailedToP"};
inline constexpr OptionKey Playback_ffrewb{"Playback", "ffrewb"};
inline constexpr OptionKey Playback_moAction{"Playback", "moAction"};
inline constexpr OptionKey Playback_amoAction{"Playback", "amoAction"};
inline constexpr OptionKey Playback_cmoAction{"Playback", "cmoAction"};
inline constexpr OptionKey Playback_smoAction{"Playback", "smoAction"};
inline constexpr OptionKey Playback_ExtAPP{"Playback", "ExtAPP"};
inline constexpr OptionKey Playback_AConv{"Playback", "AConv"};
inline constexpr OptionKey Playback_VConv{"Playback", "VConv"};
inline constexpr OptionKey Playback_ExpRP{"Playback", "ExpRP"};
inline constexpr OptionKey Playback_PlayOnS{"Playback", "PlayOnS"};
inline constexpr OptionKey Playback_JT1{"Playback", "JT1"};
inline constexpr OptionKey Playback_JT2{"Playback", "JT2"};

inline constexpr OptionKey System_A{"System", "A"};
inline constexpr OptionKey System_B{"System", "B"};
inline constexpr OptionKey System_TInfo{"System", "TInfo"};
inline constexpr OptionKey System_DelFF{"System", "DelFF"};
inline constexpr OptionKey System_TbWin7{"System", "TbWin7"};
inline constexpr OptionKey System_Startup{"System", "Startup"};
inline constexpr OptionKey System_VThumb{"System", "VThumb"};
inline constexpr OptionKey System_VolStep{"System", "VolStep"};
inline constexpr OptionKey System_VolSens{"System", "VolSens"};
inline constexpr OptionKey System_mCursor{"System", "mCursor"};
inline constexpr OptionKey System_fixFreezing{"System", "fixFreezing"};
inline constexpr OptionKey System_pLog{"System", "pLog"};
inline constexpr OptionKey System_mInvert{"System", "mInvert"};
inline constexpr OptionKey System_NormCue{"System", "NormCue"};
inline constexpr OptionKey System_PoupVol{"System", "PoupVol"};

inline constexpr OptionKey Lst_A{"Lst", "A"};
inline constexpr OptionKey Lst_B{"Lst", "B"};

inline constexpr OptionKey DVD_DvdResume{"DVD", "DvdResume"};
inline constexpr OptionKey DVD_Menu{"DVD", "Menu"};
inline constexpr OptionKey DVD_Audio{"DVD", "Audio"};
inline constexpr OptionKey DVD_Subtitles{"DVD", "Subtitles"};

// The C++ name carries the section prefix, so a key such as "32Bit", which starts with a digit,
// still gets a valid identifier.
inline constexpr OptionKey Audio_UseBASS{"Audio", "UseBASS"};
inline constexpr OptionKey Audio_32Bit{"Audio", "32Bit"};
inline constexpr OptionKey Audio_SWM{"Audio", "SWM"};
inline constexpr OptionKey Audio_DSP{"Audio", "DSP"};

inline constexpr OptionKey ReplayGain_Mode{"ReplayGain", "Mode"};
inline constexpr OptionKey ReplayGain_Preamp{"ReplayGain", "Preamp"};
inline constexpr OptionKey ReplayGain_Default{"ReplayGain", "Default"};
inline constexpr OptionKey ReplayGain_ClipGuard{"ReplayGain", "ClipGuard"};

inline constexpr OptionKey Video_Resume{"Video", "Resume"};

inline constexpr OptionKey PlaybackPos_File{"PlaybackPos", "File"};
inline constexpr OptionKey PlaybackPos_Time{"PlaybackPos", "Time"};

inline constexpr OptionKey Positions_Top{"Positions", "Top"};
inline constexpr OptionKey Positions_Left{"Positions", "Left"};
inline constexpr OptionKey Positions_Width{"Positions", "Width"};
inline constexpr OptionKey Positions_Height{"Positions", "Height"};
inline constexpr OptionKey Positions_P1{"Positions", "P1"};
inline constexpr OptionKey Positions_P2{"Positions", "P2"};

inline constexpr OptionKey Options_ShowSubtitles{"Options", "ShowSubtitles"};
inline constexpr OptionKey Options_RepeatTrack{"Options", "RepeatTrack"};
inline constexpr OptionKey Options_RepeatAll{"Options", "RepeatAll"};
inline constexpr OptionKey Options_Random{"Options", "Random"};
inline constexpr OptionKey Options_ShufflePlaylists{"Options", "ShufflePlaylists"};
inline constexpr OptionKey Options_SingleClick{"Options", "SingleClick"};

// These twelve keys follow the order of the captions of PlaylistListModel's columns 1 to 12, Title
// first and Ext last.
inline constexpr OptionKey Columns_Title{"Columns", "Title"};
inline constexpr OptionKey Columns_NumT{"Columns", "NumT"};
inline constexpr OptionKey Columns_Artist{"Columns", "Artist"};
inline constexpr OptionKey Columns_Album{"Columns", "Album"};
inline constexpr OptionKey Columns_Track{"Columns", "Track"};
inline constexpr OptionKey Columns_Year{"Columns", "Year"};
inline constexpr OptionKey Columns_Duration{"Columns", "Duration"};
inline constexpr OptionKey Columns_Genre{"Columns", "Genre"};
inline constexpr OptionKey Columns_Bitrate{"Columns", "Bitrate"};
inline constexpr OptionKey Columns_FileName{"Columns", "FileName"};
inline constexpr OptionKey Columns_Path{"Columns", "Path"};
inline constexpr OptionKey Columns_Ext{"Columns", "Ext"};
// An Index key follows for each of those twelve, in the same order, with PIndex as a thirteenth
// that has no partner above.
inline constexpr OptionKey Columns_TitleIndex{"Columns", "TitleIndex"};
inline constexpr OptionKey Columns_NumTIndex{"Columns", "NumTIndex"};
inline constexpr OptionKey Columns_ArtistIndex{"Columns", "ArtistIndex"};
inline constexpr OptionKey Columns_AlbumIndex{"Columns", "AlbumIndex"};
inline constexpr OptionKey Columns_TrackIndex{"Columns", "TrackIndex"};
inline constexpr OptionKey Columns_YearIndex{"Columns", "YearIndex"};
inline constexpr OptionKey Columns_DurationIndex{"Columns", "DurationIndex"};
inline constexpr OptionKey Columns_GenreIndex{"Columns", "GenreIndex"};
inline constexpr OptionKey Columns_BitrateIndex{"Columns", "BitrateIndex"};
inline constexpr OptionKey Columns_FileNameIndex{"Columns", "FileNameIndex"};
inline constexpr OptionKey Columns_PathIndex{"Columns", "PathIndex"};
inline constexpr OptionKey Columns_ExtIndex{"Columns", "ExtIndex"};
inline constexpr OptionKey Columns_PIndex{"Columns", "PIndex"};
// Twelve H keys follow, matching the first Columns group in count.
inline constexpr OptionKey Columns_TiH{"Columns", "TiH"};
inline constexpr OptionKey Columns_InH{"Columns", "InH"};
inline constexpr OptionKey Columns_ArH{"Columns", "ArH"};
inline constexpr OptionKey Columns_AlH{"Columns", "AlH"};
inline constexpr OptionKey Columns_TnH{"Columns", "TnH"};
inline constexpr OptionKey Columns_YrH{"Columns", "YrH"};
inline constexpr OptionKey Columns_DrH{"Columns", "DrH"};
inline constexpr OptionKey Columns_GrH{"Columns", "GrH"};
inline constexpr OptionKey Columns_BrH{"Columns", "BrH"};
inline constexpr OptionKey Columns_FnH{"Columns", "FnH"};
inline constexpr OptionKey Columns_FpH{"Columns", "FpH"};
inline constexpr OptionKey Columns_ExH{"Columns", "ExH"};

inline constexpr OptionKey Toolbar_Bar{"Toolbar", "Bar"};
inline constexpr OptionKey Toolbar_Switcher{"Toolbar", "Switcher"};

inline constexpr OptionKey View_StatusBar{"View", "StatusBar"};
inline constexpr OptionKey View_FullSize{"View", "FullSize"};
inline constexpr OptionKey View_PanelH{"View", "PanelH"};
inline constexpr OptionKey View_PanelW{"View", "PanelW"};
inline constexpr OptionKey View_Lay{"View", "Lay"};

// Shares the "Equalizer" section with the Eq1 … Eq18 bands named by EqualizerSection below.
inline constexpr OptionKey Equalizer_Enabled{"Equalizer", "Enabled"};

// Hot keys are "0" … "76", one per action of the hot-key list.
inline constexpr const char *HotKeysSection = "HotKeys";

// Bands are "Eq1" … "Eq18".
inline constexpr const char *EqualizerSection = "Equalizer";

} // namespace tavlo::opt
