#pragma once

#include <span>

namespace tavlo {

// Every command of the main window's menus. Hot keys, tool buttons, the tray
// and other windows perform these; nothing performs a command any other way.
enum class Command {
    // File
    OpenFiles, OpenCd, OpenUrl, AddFiles, AddFolder, LoadSubtitles, Exit,
    // Play
    Play, Pause, Stop, Next, Previous, RepeatTrack, RepeatAll, RepeatAB, ShuffleTracks, ShufflePlaylists,
    AddSilence, PlayFiveSeconds, FiveSecondsBack, FiveSecondsForward, JumpToTrack, JumpTenBack, JumpTenForward,
    StartOfList, EndOfList, VolumeUp, VolumeDown, Mute, SpeedIncrease, SpeedDecrease, SpeedReset,
    // View
    AlwaysOnTop, SmallPanel, Hide, ShowToolbar, VideoMode, Fullscreen, StatusBar,
    LayoutSingle, LayoutVDual, LayoutLDual, LayoutRDual, LayoutTLeft, LayoutTRight,
    ViewReport, ViewList, TimeElapsed, TimeRemaining, ShowSubtitles, ShowPlaylistWindow,
    WindowMini, Window03, Window04, Window05, Window06, Window07, Window08, Window09, WindowPlus, WindowMinus,
    FrameNormal, FrameIncrease, FrameDecrease, FrameRight, FrameLeft, FrameUp, FrameDown, FrameCenter,
    // Playlist
    NewPlaylist, DeletePlaylist, DeleteAllPlaylists, RenamePlaylist, LoadPlaylist, SavePlaylist, NextPlaylist,
    PreviousPlaylist, MoveLeft, MoveRight, BlockPlaylist, ExcludeFromShuffle, ShowCurrent,
    Cut, Copy, Paste, DeleteSelected, ClearAll, SelectAll, InvertSelection, SelectNone, EditEntry,
    PlaylistEditor, RemoveDeadItems, RemoveDuplicates, Randomize, RescanTags, RescanAllTags, MissingTags,
    // Tools
    Equalizer, Timer, FileInfo, AdvancedSearch, Queue, Settings, ImdbSearch, ImageAdjustment, Snapshot, Bookmarks,
    AddToFavorites, OrganizeFavorites,
    // Help
    About,
    // Menu items outside the bindable table.
    // File: network streams, discs, the file search.
    StreamingUrl, DvdFromDrive, DvdFromFolder, BluRayFromFolder, BluRayOpenFile, Search,
    // The DVD menus of the pause button's drop-down while a disc plays.
    DvdRootMenu, DvdTitleMenu, DvdSubtitleMenu, DvdAudioMenu, DvdAngleMenu, DvdChapterMenu, DvdResume,
    DvdNextChapter, DvdPreviousChapter,
    // Play: two more modes; Miscellaneous with Demo Mode and After Playback.
    ShuffleAlbums, ShuffleFolders, StopAfterCurrent, FollowCursor,
    PlayTenSeconds, PlayTwentySeconds, PlayThirtySeconds, PlayOneMinute, PlayTwoMinutes, PlayThreeMinutes,
    AfterClose, AfterHibernate, AfterShutdown, AfterLogOff, AfterLock, AfterNothing,
    // View
    ShowExplorer,
    // Playlist: sorting, entries, files behind them.
    SortTitle, SortArtist, SortAlbum, SortTrack, SortYear, SortDuration, SortGenre, SortFileName, SortFilePath,
    SortExt, SortTabs, AddToQueue, SendToNewPlaylist, ClearListBeforeSelected, ReplaceWithFile, AddAndPlay,
    SaveAsHtml, SaveAsCsv, MoveFilesTo, CopyFilesTo, DeleteFiles, CopyToClipboard, OpenInExternalApp,
    ConvertPlaylist, ConvertSelected, FileLocation, Properties, GetCoverArt, GetLyrics,
    // Favorites and bookmarks
    AddBookmark, BookmarkViewer,
    // View: On Top's other choice.
    OnTopWhilePlaying,
    // The video menu's own snapshot, which needs no playlist.
    VideoSnapshot,
    // The folder pane's menu, acting on the node it opened on.
    PaneExpand, PaneCollapse, PanePlay, PaneSendToPlaylist, PaneAddToNewPlaylist, PaneAddToFavorites, PaneCut,
    PaneCopy, PanePaste, PaneDelete, PaneRename, PaneNewFolder, PaneCopyToClipboard, PaneOpenInExternalApp,
    PaneFileLocation, PaneProperties, PaneEject,
    // Its Manage Folders: which folders the tree shows, and the filter list.
    FoldersShowAll, FoldersFilteredOnly, FoldersAllButFiltered, AddToFilterList, ChooseFilteredFolders,
    PaneSingleClick,
    Count_
};

// Commands whose checks exclude each other. In a radio group one is always
// checked; in an optional one at most one is.
struct CommandGroup {
    std::span<const Command> members;
    bool optional = false;
};
// The group `c` belongs to; empty members when none.
CommandGroup commandGroup(Command c);

struct CommandInfo {
    Command command;
    const char *caption;    // the menu caption
    const char *objectName; // the menu item's component name, as language files key it
    bool checkable = false;
};

const CommandInfo &commandInfo(Command c);

// One row of the bindable command table, in its fixed order.
struct HotKeyRow {
    const char *label;
    const char *defaultKey;
    Command command;
};

// The 77 bindable commands; row i is stored as key "i" of the HotKeys section.
std::span<const HotKeyRow> hotKeyTable();

} // namespace tavlo
