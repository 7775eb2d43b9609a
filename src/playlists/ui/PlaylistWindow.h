#pragma once

#include "platform/ui/PanelWindow.h"

namespace tavlo {

// The detached playlist window ("Playlist"): holds the main window's playlist
// panel while the user shows the playlist on its own. Whoever hears
// panelReleased puts the panel back (hidden there in video mode) and
// unchecks View > Show > Playlist.
class PlaylistWindow : public PanelWindow {
    Q_OBJECT
public:
    explicit PlaylistWindow(QWidget *parent = nullptr)
        : PanelWindow(QStringLiteral("TForm37"), QStringLiteral("Playlist"), {450, 500},
                      Qt::Tool | Qt::WindowStaysOnTopHint, parent)
    {
    }
};

} // namespace tavlo
