#pragma once

#include "metadata/Id3v2Tag.h"

#include <QList>

namespace tavlo {

// The frames of an ID3v2.2 tag (three-letter IDs, 24-bit sizes, no flags),
// under their 2.3 names where 2.3 has the same frame, so that everything that
// asks for a frame by name finds it; a picture gets the 2.3 layout with a MIME
// type. Frames 2.3 has no name for keep their own three letters, which the
// writer leaves out. `src` holds the tag's bytes after the header, with the
// whole-tag unsynchronisation undone, as `unsynchronised` says.
QList<Id3v2Frame> parseId3v22Frames(TagBytes &src, bool unsynchronised);

} // namespace tavlo
