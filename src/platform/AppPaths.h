#pragma once

#include <QString>

namespace tavlo {

// Where the player keeps its files.
namespace paths {
// $XDG_DATA_HOME (default ~/.local/share): the user's data of every program.
QString userDataHome();
// userDataHome()/TavloMediaPlayer.
QString dataFolder();
QString optionsFile();
QString playlistsFolder();
// The folder of the executable: language files, skins, plug-ins, logo.
QString programFolder();
// $XDG_RUNTIME_DIR, or a private folder under /tmp when the session has none.
QString runtimeFolder();
} // namespace paths

} // namespace tavlo
