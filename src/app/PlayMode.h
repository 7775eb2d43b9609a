#pragma once

namespace tavlo {

// At most one of these is checked in the Play menu; none is plain sequential play.
enum class PlayMode { Sequential, RepeatTrack, RepeatAll, ShuffleTracks, ShufflePlaylists, ShuffleAlbums, ShuffleFolders };

} // namespace tavlo
