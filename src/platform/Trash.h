#pragma once

#include <QString>

namespace tavlo {

// Moves a file into the desktop's trash (the freedesktop.org trash in the
// user's data folder), where file managers show it and can put it back.
// A file on another file system than that folder is refused: it would have
// to be copied, which is no longer a move. Returns false and says why.
bool moveToTrash(const QString &path, QString *error = nullptr);

// The trash folder: "$XDG_DATA_HOME/Trash", or ~/.local/share/Trash.
QString trashFolder();

} // namespace tavlo
