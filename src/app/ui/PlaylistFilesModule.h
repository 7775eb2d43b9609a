#pragma once

#include "FeatureModule.h"
#include "app/PlaylistFileCommands.h"

namespace tavlo {

// Playlists in files the user picks: Open File(s) into a new playlist, Load
// Playlist, Save Playlist, and the web-page and spreadsheet exports of "Save
// Playlist as...".
class PlaylistFilesModule : public FeatureModule {
public:
    // How a picked file is read: the dialog's filter decides, not the name.
    using Reading = PlaylistReading;

    PlaylistFilesModule(Services &services, MainWindow &window);

    // What the dialogs hand over; errors go to the user.
    void load(const QString &file, Reading reading);
    bool save(const QString &file, PlaylistFileFormat format);

private:
    void askLoad();
    void askSave(std::initializer_list<PlaylistFileFormat> offered);
};

} // namespace tavlo
