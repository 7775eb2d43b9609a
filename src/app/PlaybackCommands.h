#pragma once

#include "app/PlayMode.h"

#include <QObject>

#include <functional>

namespace tavlo {

class CommandDispatcher;
class Options;
class PlaybackClock;
class Player;
class PlaylistSelection;
class PlaylistSet;
class Sequencer;
class Transport;

// The checked play mode among the Play menu's checks (Sequential when none is).
PlayMode checkedPlayMode(const CommandDispatcher &commands);

// The Play menu's commands with no window: transport, modes, steps, volume,
// speed, the list jumps, Miscellaneous. The modes' checks live in the
// dispatcher; the stored ones are read at start and written by save().
class PlaybackCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        Options &options;
        PlaylistSet &playlists;
        Player &player;
        Sequencer &sequencer;
        PlaybackClock &clock;
        Transport &transport;
        PlaylistSelection *&selection; // the current one; the main window replaces the plain one
    };
    explicit PlaybackCommands(Parts parts, QObject *parent = nullptr);

    // The checked play mode (Sequential when none is).
    PlayMode playMode() const;
    // Writes the stored modes back to the options.
    void save() const;
    // Whether the main window stays above the others: On Top "Always", or
    // "While playing" while an item plays.
    bool keepsOnTop() const { return m_onTop; }

    // The main window was minimized, or came back. "Pause when minimized"
    // pauses a video that plays; "Resume playback" resumes it on the way
    // back, unless the user took over meanwhile.
    void windowMinimized(bool minimized);

signals:
    // Next or Previous left the item: the time displays start again.
    void clockReset();
    void keepsOnTopChanged(bool on);

private:
    void registerTransport();
    // Next and Previous: the clock goes back to the start, then `move` chooses what plays.
    void step(const std::function<void()> &move);
    void registerModes();
    void registerMiscellaneous();
    void registerSteps();
    void registerJumps();
    void registerOnTop();
    void restore();
    // Plays `row` of the playing playlist the way the jump window does.
    void playRow(int row);

    Parts m_;
    bool m_onTop = false;
    bool m_pausedByMinimize = false;
};

} // namespace tavlo
