/*
 * Ties each stored playlist column to its View menu item and to the option keys that keep its
 * width, position and visibility. MainWindow turns each row into a checkable menu action. The
 * playing-mark column has no row here and uses a fixed width instead.
 */
#pragma once

#include "settings/OptionKeys.h"

namespace tavlo {

// The playlist's columns 1..12 with a stored layout; column 0 is the playing mark.
inline constexpr int kListColumns = 12;
// Column 0 has no entry in kColumnKeys, so its width comes from this constant rather than from the
// options.
inline constexpr int kMarkColumnWidth = 22;

// Per list column 1..12: its menu item and the keys of its width, position
// and visibility.
struct ColumnKeys {
    // Shown as the text of the column's checkable action in the Columns menu.
    const char *menuCaption;
    // Set as that action's object name.
    const char *menuName;
    OptionKey width;
    OptionKey position;
    OptionKey visible;
};
// The row at index i belongs to view column i + 1, so the order of the rows fixes which list
// column each entry controls; MainWindow relies on this when it hides column c + 1 for action c.
inline constexpr ColumnKeys kColumnKeys[kListColumns] = {
    {"Title", "ColTitle1", opt::Columns_Title, opt::Columns_TitleIndex, opt::Columns_TiH},
    {"Item Index", "ColIndex1", opt::Columns_NumT, opt::Columns_NumTIndex, opt::Columns_InH},
    {"Artist", "ColArtist1", opt::Columns_Artist, opt::Columns_ArtistIndex, opt::Columns_ArH},
    {"Album", "ColAlbum1", opt::Columns_Album, opt::Columns_AlbumIndex, opt::Columns_AlH},
    {"Track Number", "ColTrack1", opt::Columns_Track, opt::Columns_TrackIndex, opt::Columns_TnH},
    {"Year", "ColYear1", opt::Columns_Year, opt::Columns_YearIndex, opt::Columns_YrH},
    {"Duration", "ColDuration1", opt::Columns_Duration, opt::Columns_DurationIndex, opt::Columns_DrH},
    {"Genre", "ColGenre1", opt::Columns_Genre, opt::Columns_GenreIndex, opt::Columns_GrH},
    {"Bitrate", "ColBitrate1", opt::Columns_Bitrate, opt::Columns_BitrateIndex, opt::Columns_BrH},
    {"File Name", "ColFileName1", opt::Columns_FileName, opt::Columns_FileNameIndex, opt::Columns_FnH},
    {"File Path", "ColFilePath1", opt::Columns_Path, opt::Columns_PathIndex, opt::Columns_FpH},
    {"Extension", "ColExt1", opt::Columns_Ext, opt::Columns_ExtIndex, opt::Columns_ExH},
};

} // namespace tavlo
