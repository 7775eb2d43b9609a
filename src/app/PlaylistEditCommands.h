#pragma once

#include "playlists/EntryStore.h"

#include <QObject>

#include <memory>

namespace tavlo {

class CommandDispatcher;
class Options;
class PlaylistCommands;
class PlaylistSelection;
class PlaylistSet;
class UserPrompts;

// The commands that rearrange, copy and thin out the displayed playlist:
// Sort, Randomize, Sort Tabs, Cut / Copy / Paste with the entry clipboard,
// Send to, Clear List Before Selected, Remove Dead Items, Remove Duplicates
// and Invert Selection. No widgets: the windows show what it announces.
class PlaylistEditCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        Options &options;
        PlaylistSet &playlists;
        PlaylistCommands &playlistCommands; // tells the user of a refusal
        PlaylistSelection *&selection;
    };
    explicit PlaylistEditCommands(Parts parts, QObject *parent = nullptr);
    ~PlaylistEditCommands() override;

    // A click on the header of list column `column` (0 the playing mark,
    // 1 Title, 2 "#", 3.. Artist..Ext): sorts the displayed playlist by that
    // column's field. The direction flips with every sort, on any column;
    // the first one is ascending.
    void sortByColumn(int column);
    // "Send to" a playlist: the selected entries are copied to it, and it is shown.
    void sendTo(int playlist);

    // Remove Duplicates on a list this long searches in the background.
    static constexpr int kBackgroundFrom = 1000;

    const EntryStore &clipboard() const { return m_clipboard; }
    // Remove Dead Items or a long Remove Duplicates is at work.
    bool isWorking() const { return bool(m_check); }

signals:
    // Remove Dead Items or a long Remove Duplicates started (true) or ended (false).
    void busyChanged(bool busy);
    // How many of the `total` paths or entries have been looked at.
    void progress(int done, int total);

private:
    void cut();
    void copy();
    void paste();
    void sendToNewPlaylist();
    void clearBeforeSelected();
    void removeDeadItems();
    void removeDuplicates();
    void invertSelection();
    void setClipboard(EntryStore entries);
    bool refused(int playlist);

    struct Check;
    void startCheck(int playlist);
    void startDuplicates(int playlist);
    void launch(std::shared_ptr<Check> check, int total);
    void finishCheck(quint64 serial);
    void dropCheck();

    Parts m_;
    EntryStore m_clipboard;
    bool m_ascending = false; // the direction of the last sort; the first one flips it on
    std::shared_ptr<Check> m_check;
    quint64 m_checks = 0; // serial of the last one started
};

} // namespace tavlo
