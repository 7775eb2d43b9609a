#pragma once

#include "app/Commands.h"

#include <span>
#include <vector>

namespace tavlo {

// The menus of the player described as data: which commands, in which order,
// which sub-menus. Every menu has an id (the component name language files
// key it by); modules find a menu by its id to add their own items.
struct MenuItem {
    enum class Kind { Command, Separator, Submenu };
    Kind kind = Kind::Command;
    Command command = Command::Count_;
    // A sub-menu's id, or a command shown under a component name of its own.
    const char *objectName = nullptr;
    // A sub-menu's caption, or the own caption of such a placement.
    const char *caption = nullptr;
    std::vector<MenuItem> items;
};

// The menu bar's menus, left to right.
std::span<const MenuItem> menuBarLayout();
// Menus that open elsewhere: the list's entry menu, the list's menu off the
// entries, the tab menu, the pause button's drop-down, the video panel's
// menu, the DVD menu list, the folder pane's menu.
std::span<const MenuItem> contextMenuLayout();

namespace menu_id {
inline constexpr char File[] = "FileBtn";
inline constexpr char Play[] = "PlayBtn";
inline constexpr char View[] = "ViewBtn";
inline constexpr char Playlist[] = "PlaylistBtn";
inline constexpr char Favorites[] = "FavoritesBtn";
inline constexpr char Tools[] = "ToolsBtn";
inline constexpr char Filters[] = "FiltersBtn";
inline constexpr char Help[] = "HelpBtn";
inline constexpr char Columns[] = "Columns1";
inline constexpr char SendTo[] = "Sendto1";
inline constexpr char Entries[] = "ListMenu";
inline constexpr char EmptyList[] = "EmptyListMenu";
inline constexpr char Tabs[] = "TabMenu";
inline constexpr char PauseDropDown[] = "PopupMenu2";
inline constexpr char Video[] = "VideoMenu";
inline constexpr char Dvd[] = "DVDMenu1";
inline constexpr char Show[] = "Show1";
inline constexpr char Layout[] = "Layout1";
inline constexpr char FolderPane[] = "FolderPaneMenu";
inline constexpr char FolderPaneAddTo[] = "Addto2";
} // namespace menu_id

} // namespace tavlo
