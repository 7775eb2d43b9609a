/*
 * Reads a disc's table of contents from a device, turns it into playlist entries and starts
 * playback through the playEntry callback from Parts. addToPlaylist appends to the current
 * playlist; play first makes a new playlist and then reuses addToPlaylist; replaceAndPlay reads
 * the disc before touching anything, then clears and refills the current playlist. Both play and
 * replaceAndPlay finish in playDisplayed, which starts entry 0 of the current playlist.
 */
#include "AudioCdCommands.h"

#include "metadata/AudioCd.h"
#include "playlists/PlaylistSet.h"

namespace tavlo {

AudioCdCommands::AudioCdCommands(Parts parts, QObject *parent) : QObject(parent), m_(std::move(parts)) {}

QStringList AudioCdCommands::drives()
{
    return opticalDrives();
}

AudioCdCommands::Outcome AudioCdCommands::addToPlaylist(const QString &device)
{
    const int playlist = m_.playlists.current();
    // A negative index or one at or past count() means no playlist is displayed, and the drive is
    // not read at all.
    if (playlist < 0 || playlist >= m_.playlists.count())
        return Outcome::NoPlaylist;
    const std::optional<DiscToc> toc = readDiscToc(device);
    if (!toc)
        return Outcome::NoDisc;
    m_.playlists.addEntries(playlist, discEntries(*toc));
    return Outcome::Added;
}

AudioCdCommands::Outcome AudioCdCommands::play(const QString &device)
{
    PlaylistSet &set = m_.playlists;
    set.createPlaylist(); // "Playlist N", displayed
    // With no drive to read, the new playlist stays empty and nothing is said.
    if (device.isEmpty())
        return Outcome::NoDisc;
    // Relies on the playlist just created being current, so the disc's tracks land in it.
    const Outcome outcome = addToPlaylist(device);
    if (outcome == Outcome::Added)
        playDisplayed();
    return outcome;
}

bool AudioCdCommands::replaceAndPlay(const QString &device)
{
    PlaylistSet &set = m_.playlists;
    // The disc is read first, so a missing disc leaves the current playlist's entries untouched.
    const std::optional<DiscToc> toc = readDiscToc(device);
    if (!toc)
        return false;
    if (set.count() == 0)
        set.createPlaylist();
    const int playlist = set.current();
    // A blocked or loading playlist keeps its entries, and the disc waits.
    if (set.clearAll(playlist) != EditResult::Done)
        return false;
    set.addEntries(playlist, discEntries(*toc));
    playDisplayed();
    return true;
}

void AudioCdCommands::playDisplayed()
{
    const int playlist = m_.playlists.current();
    // An empty playlist is left alone; the callback's result is not checked here.
    if (playlist >= 0 && m_.playlists.entryCount(playlist) > 0)
        m_.playEntry(playlist, 0);
}

} // namespace tavlo
