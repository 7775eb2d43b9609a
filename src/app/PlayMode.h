#pragma once

namespace tavlo {

// At most one of these is checked in the Play menu; none is plain sequential play.
enum class PlayMode { Sequential, RepeatTrack, RepeatAll, ShuffleTracks, ShufflePlaylists, ShuffleAlbums, ShuffleFolders };

// Whether one entry follows the next as the playlist lists them; every
// shuffle draws entries at random.
constexpr bool playsInOrder(PlayMode mode)
{
    return mode == PlayMode::Sequential || mode == PlayMode::RepeatTrack || mode == PlayMode::RepeatAll;
}

} // namespace tavlo
