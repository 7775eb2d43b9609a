#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavlo {

class PlaylistSet;

// What the "Open Audio CD" window and a disc handed over from a second start
// do: a drive's (or CD image's) tracks become entries and play.
class AudioCdCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        PlaylistSet &playlists;
        // Plays an entry and marks it playing; false when it could not start.
        std::function<bool(int playlist, int entry)> playEntry;
    };
    explicit AudioCdCommands(Parts parts, QObject *parent = nullptr);

    // The drives the window offers.
    static QStringList drives();

    enum class Outcome {
        Added,      // the disc's tracks are in the displayed playlist
        NoPlaylist, // no playlist is displayed: nothing happened
        NoDisc,     // no drive given, or no audio disc in it
    };
    // "Add to Playlist": the tracks of the disc in `device` join the displayed playlist.
    Outcome addToPlaylist(const QString &device);
    // "Play": a new playlist "Playlist N" (N the number of playlists with it)
    // is displayed, gets the disc's tracks and plays from its first.
    Outcome play(const QString &device);
    // A disc handed over by a second start replaces the displayed playlist's
    // entries and plays. False when there was no audio disc to play.
    bool replaceAndPlay(const QString &device);

private:
    void playDisplayed();

    Parts m_;
};

} // namespace tavlo
