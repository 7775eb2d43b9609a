/*
 * Describes the player's menus as plain MenuItem trees. Small helpers make command items,
 * separators, commands placed under a name and caption of their own, and sub-menus; makeBar and
 * makeContext assemble the menu bar and the menus that open elsewhere from them. Each tree is
 * built on the first call of its accessor into a function-local static vector and handed out as a
 * read-only span, so callers never own or change the items. A few sub-menus are empty or end in a
 * separator; other code finds them by their menu_id and adds items at run time.
 */
#include "app/MenuLayout.h"

namespace tavlo {

namespace {
using C = Command;
using K = MenuItem::Kind;

// A plain command item. With no object name or caption, it shows under the command's own name.
MenuItem cmd(Command c)
{
    return {K::Command, c, nullptr, nullptr, {}};
}
// Used where a command appears a second time, as "Queue2" in the entry menu or "Shuffle2" in the
// pause drop-down. Its own component name keeps the two placements apart, and the caption replaces
// the command's usual text.
MenuItem placed(Command c, const char *objectName, const char *caption)
{
    return {K::Command, c, objectName, caption, {}};
}
// A separator carries Count_ as its command, the same value a sub-menu carries, so neither can be
// mistaken for a real command.
MenuItem sep()
{
    return {K::Separator, C::Count_, nullptr, nullptr, {}};
}
// The id goes into objectName, where language files and modules look for it. The caption is "" for
// the context menus, which never show a title.
MenuItem sub(const char *id, const char *caption, std::vector<MenuItem> items)
{
    return {K::Submenu, C::Count_, id, caption, std::move(items)};
}
// Turns a run of commands, in the given order, into plain items.
std::vector<MenuItem> cmds(std::initializer_list<Command> commands)
{
    std::vector<MenuItem> items;
    for (Command c : commands)
        items.push_back(cmd(c));
    return items;
}
// A list of commands with the given items after them.
std::vector<MenuItem> join(std::vector<MenuItem> head, std::initializer_list<MenuItem> tail)
{
    // The head vector was taken by value, so the tail is appended to it in place, and it is moved
    // out on return rather than copied.
    head.insert(head.end(), tail);
    return head;
}

// The menus come in left-to-right bar order: File, Play, View, Playlist, Favorites, Tools,
// Filters, Help. Top-level ids come from menu_id. Nested sub-menus use literal ids with a number
// suffix, so the same menu placed twice gets distinct ids, as "OpenDVD1" here and "OpenDVD2" in
// the video menu.
std::vector<MenuItem> makeBar()
{
    using namespace menu_id;
    std::vector<MenuItem> bar;
    // File: open and add items in groups split by separators, with the DVD and Blu-ray sources as
    // sub-menus.
    bar.push_back(sub(File, "&File",
                      {cmd(C::OpenFiles), cmd(C::OpenCd), cmd(C::OpenUrl), cmd(C::StreamingUrl),
                       sub("OpenDVD1", "Open DVD", cmds({C::DvdFromDrive, C::DvdFromFolder})),
                       sub("OpenBD1", "Open BD", cmds({C::BluRayFromFolder, C::BluRayOpenFile})), sep(),
                       cmd(C::AddFiles), cmd(C::AddFolder), cmd(C::AddAndPlay), sep(), cmd(C::Search), sep(),
                       cmd(C::LoadSubtitles), sep(), cmd(C::Exit)}));
    // join lets a menu start with a run of plain commands from cmds and go on with separators and
    // sub-menus. Miscellaneous nests two levels deep, down to Demo Mode and After Playback.
    bar.push_back(sub(
        Play, "&Play",
        join(cmds({C::Play, C::Pause, C::Stop, C::Next, C::Previous}),
             {sep(), cmd(C::RepeatTrack), cmd(C::RepeatAll), cmd(C::RepeatAB), cmd(C::ShuffleTracks),
              cmd(C::ShufflePlaylists), cmd(C::ShuffleAlbums), cmd(C::ShuffleFolders), sep(),
              cmd(C::FiveSecondsBack), cmd(C::FiveSecondsForward), cmd(C::JumpToTrack), cmd(C::JumpTenBack),
              cmd(C::JumpTenForward), cmd(C::StartOfList), cmd(C::EndOfList), cmd(C::AddSilence), sep(),
              sub("Volume1", "Volume", cmds({C::VolumeUp, C::VolumeDown, C::Mute})),
              sub("Speed1", "Speed", cmds({C::SpeedIncrease, C::SpeedDecrease, C::SpeedReset})),
              sub("Miscellaneous2", "Miscellaneous",
                  {cmd(C::StopAfterCurrent), cmd(C::FollowCursor),
                   sub("DemoMode1", "Demo Mode",
                       cmds({C::PlayFiveSeconds, C::PlayTenSeconds, C::PlayTwentySeconds, C::PlayThirtySeconds,
                             C::PlayOneMinute, C::PlayTwoMinutes, C::PlayThreeMinutes})),
                   sub("AfterPlayback1", "After Playback",
                       cmds({C::AfterClose, C::AfterHibernate, C::AfterShutdown, C::AfterLogOff, C::AfterLock,
                             C::AfterNothing}))})})));
    // Columns is an empty sub-menu with an id, so the code that knows the playlist columns can
    // find it and fill it.
    bar.push_back(sub(
        View, "&View",
        {sub("OnTop1", "On Top", cmds({C::AlwaysOnTop, C::OnTopWhilePlaying})), cmd(C::SmallPanel), cmd(C::Hide),
         cmd(C::ShowToolbar), cmd(C::StatusBar), sep(), cmd(C::VideoMode), cmd(C::Fullscreen),
         // Only in video mode, where the playlist area is hidden.
         sub(Show, "Show", cmds({C::ShowPlaylistWindow, C::ShowExplorer})),
         sub(Layout, "Layout",
             cmds({C::LayoutSingle, C::LayoutVDual, C::LayoutLDual, C::LayoutRDual, C::LayoutTLeft, C::LayoutTRight})),
         sub("WindowSize1", "Window Size",
             cmds({C::WindowMini, C::Window03, C::Window04, C::Window05, C::Window06, C::Window07, C::Window08,
                   C::Window09, C::WindowPlus, C::WindowMinus})),
         sub("VideoFrame1", "Video Frame",
             cmds({C::FrameNormal, C::FrameIncrease, C::FrameDecrease, C::FrameRight, C::FrameLeft, C::FrameUp,
                   C::FrameDown, C::FrameCenter})),
         sep(), sub("PlaylistViewStyle1", "Playlist View Style", cmds({C::ViewReport, C::ViewList})),
         sub(Columns, "Columns", {}), cmd(C::TimeElapsed), cmd(C::TimeRemaining), cmd(C::ShowSubtitles), sep(),
         cmd(C::ImageAdjustment)}));
    // Playlist: "Miscellaneous1" here and "Miscellaneous2" under Play are two different menus that
    // share a caption.
    bar.push_back(sub(
        Playlist, "P&laylist",
        join(cmds({C::NewPlaylist, C::RenamePlaylist, C::DeletePlaylist, C::LoadPlaylist, C::SavePlaylist}),
             {sep(), cmd(C::NextPlaylist), cmd(C::PreviousPlaylist), cmd(C::ShowCurrent), sep(), cmd(C::Cut),
              cmd(C::Copy), cmd(C::Paste), cmd(C::DeleteSelected), cmd(C::ClearAll), sep(), cmd(C::SelectAll),
              cmd(C::InvertSelection), cmd(C::SelectNone), sep(),
              sub("Sort1", "Sort",
                  cmds({C::SortTitle, C::SortArtist, C::SortAlbum, C::SortTrack, C::SortYear, C::SortDuration,
                        C::SortGenre, C::SortFileName, C::SortFilePath, C::SortExt})),
              sub("Miscellaneous1", "Miscellaneous",
                  {cmd(C::PlaylistEditor), cmd(C::RemoveDeadItems), cmd(C::RemoveDuplicates), cmd(C::Randomize),
                   sep(), cmd(C::RescanTags), cmd(C::RescanAllTags), cmd(C::MissingTags), sep(),
                   sub("SavePlaylistas1", "Save Playlist as...", cmds({C::SaveAsHtml, C::SaveAsCsv}))}),
              cmd(C::AddToQueue)})));
    // Favorites and Help hold only plain commands, so cmds alone builds them.
    bar.push_back(sub(Favorites, "F&avorites", cmds({C::AddToFavorites, C::OrganizeFavorites, C::Bookmarks})));
    // Tools: a run of commands, then Snapshot, a separator and Settings last.
    bar.push_back(sub(Tools, "&Tools",
                      join(cmds({C::Equalizer, C::Timer, C::Queue, C::FileInfo, C::AdvancedSearch, C::ImdbSearch}),
                           {cmd(C::Snapshot), sep(), cmd(C::Settings)})));
    // Filled with the playing item's elements.
    bar.push_back(sub(Filters, "F&ilters", {}));
    // Help is the last bar menu; callers that walk the span left to right reach it last.
    bar.push_back(sub(Help, "&Help", cmds({C::About})));
    return bar;
}

// Builds seven menus, in the order the header lists them: entries, empty list, tabs, pause
// drop-down, video, DVD, folder pane. Each has an empty caption, and callers find each one by its
// menu_id.
std::vector<MenuItem> makeContext()
{
    using namespace menu_id;
    std::vector<MenuItem> menus;
    // "Send to" ends with a separator after its new-playlist item, so the per-tab items appended
    // later sit below that line.
    menus.push_back(sub(
        Entries, "",
        join(cmds({C::Cut, C::Copy, C::Paste, C::DeleteSelected}),
             {sub("Delete1", "Delete", cmds({C::ClearAll, C::ClearListBeforeSelected})), sep(),
              // One item per tab follows, made as the menu opens.
              sub(SendTo, "Send to", {cmd(C::SendToNewPlaylist), sep()}),
              sub("Addto1", "Add to",
                  {placed(C::AddToQueue, "Queue2", "Queue"), placed(C::AddToFavorites, "Favorites2", "Favorites")}),
              sub("ManageEntries1", "Manage Entries", cmds({C::EditEntry, C::ReplaceWithFile})),
              sub("FileOperations1", "File Operations",
                  cmds({C::MoveFilesTo, C::CopyFilesTo, C::DeleteFiles, C::CopyToClipboard, C::OpenInExternalApp,
                        C::ConvertPlaylist, C::ConvertSelected})),
              cmd(C::FileLocation), cmd(C::GetCoverArt), cmd(C::GetLyrics), sep(), cmd(C::Properties)})));
    // Offered when the list has no entries under the cursor: paste, add, and playlist management.
    menus.push_back(sub(EmptyList, "",
                        {cmd(C::Paste), cmd(C::AddFiles), cmd(C::AddFolder), sep(), cmd(C::NewPlaylist),
                         cmd(C::LoadPlaylist), cmd(C::DeletePlaylist)}));
    // The tab menu repeats several Playlist-menu commands as plain items, since they show under
    // their usual names.
    menus.push_back(sub(Tabs, "",
                        join(cmds({C::NewPlaylist, C::RenamePlaylist, C::DeletePlaylist, C::DeleteAllPlaylists,
                                   C::ClearAll}),
                             {sep(), cmd(C::LoadPlaylist), cmd(C::SavePlaylist), sep(), cmd(C::MoveLeft),
                              cmd(C::MoveRight), cmd(C::BlockPlaylist), cmd(C::ExcludeFromShuffle), cmd(C::ShowCurrent),
                              cmd(C::SortTabs)})));
    // Shuffle and Follow Cursor also sit in the Play menu, so here they carry their own component
    // names and shorter captions.
    menus.push_back(sub(PauseDropDown, "",
                        {cmd(C::RepeatTrack), cmd(C::RepeatAll), placed(C::ShuffleTracks, "Shuffle2", "Shuffle"),
                         cmd(C::ShufflePlaylists), placed(C::FollowCursor, "FollowCursor1", "Follow Cursor")}));
    // The video panel's DVD sub-menu is "OpenDVD2", apart from File's "OpenDVD1", although both
    // hold the same two commands.
    menus.push_back(sub(Video, "",
                        {cmd(C::Fullscreen), cmd(C::VideoSnapshot), cmd(C::ImageAdjustment), cmd(C::ShowSubtitles),
                         sub("Bookmark1", "Bookmark", cmds({C::AddBookmark, C::BookmarkViewer})),
                         sub("OpenDVD2", "Open DVD", cmds({C::DvdFromDrive, C::DvdFromFolder}))}));
    // The DVD navigation commands, as one flat list with no separators.
    menus.push_back(sub(Dvd, "",
                        cmds({C::DvdRootMenu, C::DvdTitleMenu, C::DvdSubtitleMenu, C::DvdAudioMenu, C::DvdAngleMenu,
                              C::DvdChapterMenu, C::DvdResume, C::DvdNextChapter, C::DvdPreviousChapter})));
    // The folder pane's: the tabs follow "Add to"'s separator, made as the menu
    // opens; Eject shows, with the node's name, only for an optical disc.
    menus.push_back(sub(
        FolderPane, "",
        join(cmds({C::PaneExpand, C::PaneCollapse, C::PanePlay, C::PaneSendToPlaylist}),
             {sub(FolderPaneAddTo, "Add to", {cmd(C::PaneAddToNewPlaylist), cmd(C::PaneAddToFavorites), sep()}),
              cmd(C::PaneCut), cmd(C::PaneCopy), cmd(C::PanePaste), cmd(C::PaneDelete), cmd(C::PaneRename),
              cmd(C::PaneNewFolder),
              sub("FileOperations2", "File Operations", cmds({C::PaneCopyToClipboard, C::PaneOpenInExternalApp})),
              cmd(C::PaneFileLocation), cmd(C::PaneProperties), cmd(C::PaneEject),
              sub("ManageFolders1", "Manage Folders",
                  {cmd(C::FoldersShowAll), cmd(C::FoldersFilteredOnly), cmd(C::FoldersAllButFiltered), sep(),
                   cmd(C::AddToFilterList), cmd(C::ChooseFilteredFolders)}),
              cmd(C::PaneSingleClick)})));
    // The folder pane's "Add to" ends with a separator, the same way "Send to" does, so the tabs
    // appended later sit below it.
    return menus;
}
} // namespace

// The static is built once, and its initialisation is thread-safe under C++11 and later. The span
// points at it, so it stays valid for the rest of the program.
std::span<const MenuItem> menuBarLayout()
{
    static const std::vector<MenuItem> bar = makeBar();
    return bar;
}

// Built once like the bar, so every caller reads the same menu data.
std::span<const MenuItem> contextMenuLayout()
{
    static const std::vector<MenuItem> menus = makeContext();
    return menus;
}

} // namespace tavlo
