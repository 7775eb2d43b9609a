#pragma once

#include <functional>

namespace tavlo {

class PlaylistSet;
struct TrackInfo;
class UserPrompts;

// Plays an item picked outside the lists (a typed address, a disc folder) as
// an entry of the displayed playlist, so that it can be played again: the
// entry with its path when there is one, else a new one (and a playlist when
// there is none). A new entry that cannot play is taken out again.
bool playAsDisplayedEntry(PlaylistSet &set, UserPrompts &prompts, const TrackInfo &info,
                          const std::function<bool(int playlist, int entry)> &playEntry);

} // namespace tavlo
