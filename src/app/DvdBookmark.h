#pragma once

#include "playback/DiscNavigation.h"

#include <QString>

#include <optional>

namespace tavlo {

// The place a DVD was stopped at, for the next time the same disc opens.
// The file holds one: the last one saved.
struct DvdBookmark {
    QString disc; // the disc's identity (see dvd::discId)
    DiscPlace place;
    bool operator==(const DvdBookmark &) const = default;
};

// Nothing when the file is missing, damaged or names no title.
std::optional<DvdBookmark> readDvdBookmark(const QString &file);
bool writeDvdBookmark(const QString &file, const DvdBookmark &bookmark);

} // namespace tavlo
