#pragma once

#include "TagPicture.h"

#include <QList>
#include <QString>

namespace tavlo {

// The tag formats a file's editable tags live in.
enum class TagFormat {
    None,     // nothing we read as tags
    Id3v2,    // MP3: ID3v2.3 or 2.4, written in the version it has
    Flac,     // Vorbis comments and PICTURE blocks
    Wavpack,  // APE items
    Vorbis,   // Ogg Vorbis comments
    Opus,     // Ogg Opus comments
    ReadOnly, // shown, but we have no writer for it
};

// The fields the tag editor shows. A field holding several values shows them
// joined with "; " and is split there again on saving, where the format keeps
// several values apart; the comment is one value and may span lines.
struct EditableTags {
    QString title, artist, album, year, genre, track, comment;
    QList<TagPicture> pictures;

    friend bool operator==(const EditableTags &, const EditableTags &) = default;
};

struct TagsOnFile {
    TagFormat format = TagFormat::None;
    EditableTags tags;
    bool writable() const { return format != TagFormat::None && format != TagFormat::ReadOnly; }
};

// The separator of several values in one field.
inline constexpr QStringView kValueSeparator = u"; ";
QStringList splitValues(const QString &field);

TagsOnFile loadTags(const QString &path);

// Stores every field and the picture list in the file's own format. An empty
// field removes its values, except that an MP3's comment frame stays when the
// comment is left empty. False, with the file unchanged, when the format
// has no writer or the write failed.
bool saveTags(const QString &path, const EditableTags &tags);

} // namespace tavlo
