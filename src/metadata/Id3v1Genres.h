#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// The ID3v1 genre names with Winamp's extensions, indices 0..147.
const QStringList &id3v1Genres();
// The name for a genre byte; empty outside 0..147.
QString id3v1GenreName(int index);

} // namespace tavlo
