#pragma once

#include "TagPicture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlo {

enum class OggCodec { Vorbis, Opus };

// The comment header of an Ogg Vorbis or Opus stream: the vendor text and the
// fields in stored order. Names keep their stored spelling and compare
// caselessly; a name may occur any number of times (several values).
struct VorbisComments {
    QString vendor;
    QList<QPair<QString, QString>> fields;

    QStringList values(QStringView name) const;
    // Every field of that name goes; the new values take the place of the
    // first one, or are appended. An empty list only removes.
    void setValues(const QString &name, const QStringList &values);
    // Pictures are METADATA_BLOCK_PICTURE fields (a base64 FLAC picture block).
    QList<TagPicture> pictures() const;
    void setPictures(const QList<TagPicture> &pictures);
};

struct OggComments {
    OggCodec codec = OggCodec::Vorbis;
    VorbisComments comments;
};

// The first logical stream's comment header; nothing when the file is not an
// Ogg Vorbis or Opus file or its headers cannot be read.
std::optional<OggComments> readOggComments(const QString &path);

// Replaces the first logical stream's comment header. The file is rebuilt in a
// copy in the same folder (headers repaged, later pages renumbered with new
// checksums, everything else byte for byte), the copy is read back and checked,
// and only then does it replace the original: a failure at any point leaves
// the file as it was. False when the file is not Ogg Vorbis or Opus or the
// write failed.
bool writeOggComments(const QString &path, const VorbisComments &comments);

} // namespace tavlo
