/*
 * Loads and saves the editor's tag fields for a file, choosing the format by its extension. Each
 * writable family (MP3 with ID3v2, FLAC, WavPack, Ogg Vorbis and Opus) has a loader that fills
 * EditableTags and a saver that maps it back. List fields travel as one string, joined with
 * kValueSeparator on load and split by splitValues on save. Ogg files whose comments cannot be
 * read, and all other extensions, are loaded through FFmpeg only; saveTags returns false for those
 * other extensions.
 */
#include "TagEditing.h"

#include "metadata/ApeTag.h"
#include "metadata/FfmpegProbe.h"
#include "metadata/FlacTags.h"
#include "metadata/Id3v2Tag.h"
#include "metadata/OggComments.h"
#include "metadata/WavpackTags.h"
#include "platform/AtomicFile.h"
#include "platform/FileReplacement.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace tavlo {

namespace {

QString joined(const QStringList &values)
{
    return values.join(kValueSeparator);
}

// The comment is one value; an empty one removes it.
QStringList commentValues(const QString &comment)
{
    return comment.isEmpty() ? QStringList() : QStringList{comment};
}

// The editor's fields under the names a format's comments use, in writing order.
struct NamedField {
    const char *name;
    QString EditableTags::*field;
};
// The same table drives FLAC loading and saving and Ogg saving, so both use the same names in the
// same order.
constexpr NamedField kVorbisNames[] = {
    {"TITLE", &EditableTags::title}, {"ARTIST", &EditableTags::artist}, {"ALBUM", &EditableTags::album},
    {"DATE", &EditableTags::year},   {"GENRE", &EditableTags::genre},   {"TRACKNUMBER", &EditableTags::track},
};

QStringList fieldValues(const EditableTags &t, QString EditableTags::*field)
{
    return splitValues(t.*field);
}

// FLAC and Ogg files name their fields alike.
EditableTags fromComments(const VorbisComments &c, QList<TagPicture> pictures)
{
    EditableTags t;
    for (const NamedField &f : kVorbisNames)
        t.*f.field = joined(c.values(QString::fromLatin1(f.name)));
    // Only the first COMMENT value is shown; any others are not joined in.
    t.comment = c.values(u"COMMENT").value(0);
    t.pictures = std::move(pictures);
    return t;
}

// ---- MP3

// A tag with every frame gone is not written empty: the file goes without it.
bool withoutTag(const QString &path, qint64 tagBytes)
{
    std::optional<FileReplacement> replacement = FileReplacement::of(path);
    if (!replacement)
        return false;
    QFile file(replacement->target());
    // A file shorter than the tag, or a seek that fails, ends the attempt before any copy is made.
    if (!file.open(QIODevice::ReadOnly) || file.size() < tagBytes || !file.seek(tagBytes))
        return false;
    const QByteArray audio = file.readAll();
    // A short read also ends it, so a copy is never made from partial audio.
    if (audio.size() != file.size() - tagBytes)
        return false;
    const UniqueFd copy(replacement->createCopy(QFileInfo(replacement->target()).fileName()));
    // The new file holds only the audio after the tag, and it is committed only after the write
    // and matchOriginal both succeed.
    return copy.get() >= 0 && writeAllToDescriptor(copy.get(), audio.constData(), audio.size())
        && replacement->matchOriginal(copy.get()) && replacement->commit();
}

TagsOnFile loadId3v2(const QString &path)
{
    TagsOnFile out{TagFormat::Id3v2, {}};
    Id3v2Tag tag;
    if (tag.loadFromFile(path) != Id3v2Tag::LoadResult::Loaded)
        return out;
    EditableTags &t = out.tags;
    t.title = tag.title();
    t.artist = tag.artist();
    t.album = tag.album();
    t.year = tag.year();
    t.track = tag.track();
    t.genre = tag.genre();
    if (const auto comment = tag.getUnicodeComment())
        t.comment = comment->content;
    t.pictures = tag.pictures();
    return out;
}

bool saveId3v2(const QString &path, const EditableTags &t)
{
    Id3v2Tag tag;
    const auto loaded = tag.loadFromFile(path);
    // NoTag is accepted so that a file without a tag can get a new one; any other load failure
    // refuses the save.
    if (loaded != Id3v2Tag::LoadResult::Loaded && loaded != Id3v2Tag::LoadResult::NoTag)
        return false;
    // Version 2.4 dates a recording with TDRC; TYER is 2.3's.
    const QByteArray yearFrame = tag.isLoaded() && tag.majorVersion() == 4 ? "TDRC" : "TYER";
    const std::pair<QByteArray, QString EditableTags::*> frames[] = {
        {"TIT2", &EditableTags::title}, {"TPE1", &EditableTags::artist}, {"TALB", &EditableTags::album},
        {yearFrame, &EditableTags::year}, {"TCON", &EditableTags::genre}, {"TRCK", &EditableTags::track},
    };
    for (const auto &[id, field] : frames)
        tag.setUnicodeTextValues(id, fieldValues(t, field));
    // An empty comment leaves the frame as it is: clearing the box is not
    // taken as a wish to delete what another program stored.
    if (!t.comment.isEmpty()) {
        const auto old = tag.getUnicodeComment();
        // The old comment's three-letter language is kept; otherwise "eng" is used.
        const QByteArray language = old && old->language.size() == 3 ? old->language : QByteArrayLiteral("eng");
        tag.setUnicodeComment("COMM", t.comment, {}, language);
    }
    tag.setPictures(t.pictures);
    if (tag.frameCount() == 0)
        return !tag.isLoaded() || withoutTag(path, 10 + qint64(tag.size()) + (tag.footerPresent() ? 10 : 0));
    return tag.saveToFile(path) == Id3v2Tag::SaveResult::Written;
}

// ---- FLAC

TagsOnFile loadFlac(const QString &path)
{
    VorbisComments comments;
    // Comments and pictures are read from the file in two separate passes.
    comments.fields = readFlacComments(path);
    return {TagFormat::Flac, fromComments(comments, readFlacPictures(path))};
}

bool saveFlac(const QString &path, const EditableTags &t)
{
    FlacEdit edit;
    for (const NamedField &f : kVorbisNames)
        edit.fields.append({QLatin1String(f.name), fieldValues(t, f.field)});
    // Unlike the MP3 path, an empty comment is passed on as an empty value list.
    edit.fields.append({QStringLiteral("COMMENT"), commentValues(t.comment)});
    edit.pictures = t.pictures;
    return writeFlacEdit(path, edit);
}

// ---- WavPack

constexpr std::pair<int, QString EditableTags::*> kWavpackItems[] = {
    {WavpackTitle, &EditableTags::title}, {WavpackArtist, &EditableTags::artist}, {WavpackAlbum, &EditableTags::album},
    {WavpackYear, &EditableTags::year},   {WavpackGenre, &EditableTags::genre},   {WavpackTrack, &EditableTags::track},
};

TagsOnFile loadWavpack(const QString &path)
{
    TagsOnFile out{TagFormat::Wavpack, {}};
    for (const auto &[item, field] : kWavpackItems)
        out.tags.*field = joined(readWavpackValues(path, item));
    // Several comment values are joined with newlines, not with the value separator.
    out.tags.comment = readWavpackValues(path, WavpackComment).join(u'\n');
    out.tags.pictures = readWavpackPictures(path);
    return out;
}

bool saveWavpack(const QString &path, const EditableTags &t)
{
    WavpackEdit edit;
    for (const auto &[item, field] : kWavpackItems)
        edit.items.append({item, fieldValues(t, field)});
    edit.items.append({WavpackComment, commentValues(t.comment)});
    edit.pictures = t.pictures;
    return writeWavpackEdit(path, edit);
}

// ---- Ogg Vorbis and Opus

TagsOnFile fromOgg(const OggComments &ogg)
{
    return {ogg.codec == OggCodec::Opus ? TagFormat::Opus : TagFormat::Vorbis,
            fromComments(ogg.comments, ogg.comments.pictures())};
}

bool saveOgg(const QString &path, const EditableTags &t)
{
    // Starting from the file's own comments keeps every field that the editor does not set; a file
    // whose comments cannot be read is not saved.
    std::optional<OggComments> ogg = readOggComments(path);
    if (!ogg)
        return false;
    VorbisComments &c = ogg->comments;
    for (const NamedField &f : kVorbisNames)
        c.setValues(QLatin1String(f.name), fieldValues(t, f.field));
    c.setValues(QStringLiteral("COMMENT"), commentValues(t.comment));
    c.setPictures(t.pictures);
    return writeOggComments(path, c);
}

// ---- shown only

TagsOnFile loadReadOnly(const QString &path)
{
    TagsOnFile out;
    if (const auto f = probeWithFfmpeg(path)) {
        out.format = TagFormat::ReadOnly;
        // The format is set only when FFmpeg can probe the file; otherwise out stays
        // default-constructed. Pictures come from a trailing APE tag, if there is one.
        out.tags = {f->title, f->artist, f->album, f->year, f->genre, f->track, f->comment, {}};
        if (const auto ape = readTrailingApeTag(path))
            out.tags.pictures = apePictures(*ape);
    }
    return out;
}

enum class Family { Mp3, Flac, Wavpack, Ogg, Other };

Family familyOf(const QString &path)
{
    // The suffix is lowercased, so "Song.FLAC" counts as FLAC.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"mp3")
        return Family::Mp3;
    if (ext == u"flac" || ext == u"fla")
        return Family::Flac;
    if (ext == u"wv")
        return Family::Wavpack;
    if (ext == u"ogg" || ext == u"oga" || ext == u"opus")
        return Family::Ogg;
    return Family::Other;
}

} // namespace

QStringList splitValues(const QString &field)
{
    QStringList values;
    for (const QString &v : field.split(kValueSeparator.toString())) {
        // Each part is trimmed and empty parts are dropped, so an empty or blank field gives an
        // empty list.
        const QString value = v.trimmed();
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

TagsOnFile loadTags(const QString &path)
{
    // Paths that are not regular files, such as folders, give an empty TagsOnFile.
    if (!QFileInfo(path).isFile())
        return {};
    switch (familyOf(path)) {
    case Family::Mp3:
        return loadId3v2(path);
    case Family::Flac:
        return loadFlac(path);
    case Family::Wavpack:
        return loadWavpack(path);
    case Family::Ogg:
        // FLAC or Speex in Ogg: shown, not saved.
        if (const auto ogg = readOggComments(path))
            return fromOgg(*ogg);
        return loadReadOnly(path);
    case Family::Other:
        break;
    }
    return loadReadOnly(path);
}

bool saveTags(const QString &path, const EditableTags &tags)
{
    if (!QFileInfo(path).isFile())
        return false;
    switch (familyOf(path)) {
    case Family::Mp3:
        return saveId3v2(path, tags);
    case Family::Flac:
        return saveFlac(path, tags);
    case Family::Wavpack:
        return saveWavpack(path, tags);
    case Family::Ogg:
        return saveOgg(path, tags);
    case Family::Other:
        break;
    }
    // Files outside the four families can be loaded but not saved.
    return false;
}

} // namespace tavlo
