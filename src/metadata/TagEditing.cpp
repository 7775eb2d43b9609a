#include "TagEditing.h"

#include "metadata/FfmpegProbe.h"
#include "metadata/FlacTags.h"
#include "metadata/Id3v2Tag.h"
#include "metadata/WavpackTags.h"

#include <QFileInfo>

namespace tavlo {

namespace {

TagFormat formatByExtension(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"mp3")
        return TagFormat::Id3v2;
    if (ext == u"flac" || ext == u"fla")
        return TagFormat::Flac;
    if (ext == u"wv")
        return TagFormat::Wavpack;
    return TagFormat::ReadOnly;
}

// ---- MP3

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
    if (const auto picture = tag.getUnicodeCoverPicture(tag.frameExists("APIC")))
        t.pictures.append({picture->data, picture->mimeType, picture->pictureType, picture->description});
    return out;
}

bool saveId3v2(const QString &path, const EditableTags &t)
{
    Id3v2Tag tag;
    const auto loaded = tag.loadFromFile(path);
    if (loaded != Id3v2Tag::LoadResult::Loaded && loaded != Id3v2Tag::LoadResult::NoTag)
        return false;
    // Version 2.4 dates a recording with TDRC; TYER is 2.3's.
    const QByteArray yearFrame = tag.isLoaded() && tag.majorVersion() == 4 ? "TDRC" : "TYER";
    const std::pair<const char *, const QString *> texts[] = {
        {"TIT2", &t.title}, {"TPE1", &t.artist}, {"TALB", &t.album},
        {yearFrame.constData(), &t.year}, {"TCON", &t.genre}, {"TRCK", &t.track},
    };
    for (const auto &[id, text] : texts)
        tag.setUnicodeText(id, *text);
    if (!t.comment.isEmpty()) {
        const auto old = tag.getUnicodeComment();
        const QByteArray language = old && old->language.size() == 3 ? old->language : QByteArrayLiteral("eng");
        tag.setUnicodeComment("COMM", t.comment, {}, language);
    }
    if (!t.pictures.isEmpty()) {
        const TagPicture &p = t.pictures.first();
        tag.setUnicodeCoverPicture({p.data, quint8(p.type), p.description, p.mimeType});
    }
    return tag.saveToFile(path) == Id3v2Tag::SaveResult::Written;
}

// ---- FLAC

TagsOnFile loadFlac(const QString &path)
{
    const FlacTag f = readFlacTags(path);
    return {TagFormat::Flac, {f.title, f.artist, f.album, f.date, f.genre, f.trackNumber, f.comment, {}}};
}

bool saveFlac(const QString &path, const EditableTags &t)
{
    return writeFlacFields(path, {{"TITLE", t.title}, {"ARTIST", t.artist}, {"ALBUM", t.album}, {"DATE", t.year},
                                  {"GENRE", t.genre}, {"TRACKNUMBER", t.track}, {"COMMENT", t.comment}});
}

// ---- WavPack

TagsOnFile loadWavpack(const QString &path)
{
    const WavpackTag w = readWavpackTags(path);
    return {TagFormat::Wavpack, {w.title, w.artist, w.album, w.year, w.genre, w.track, w.comment, {}}};
}

bool saveWavpack(const QString &path, const EditableTags &t)
{
    return writeWavpackItems(path, {{WavpackTitle, t.title}, {WavpackArtist, t.artist}, {WavpackAlbum, t.album},
                                    {WavpackYear, t.year}, {WavpackGenre, t.genre}, {WavpackTrack, t.track},
                                    {WavpackComment, t.comment}});
}

// ---- shown only

TagsOnFile loadReadOnly(const QString &path)
{
    TagsOnFile out;
    if (const auto f = probeWithFfmpeg(path)) {
        out.format = TagFormat::ReadOnly;
        out.tags = {f->title, f->artist, f->album, f->year, f->genre, f->track, f->comment, {}};
    }
    return out;
}

} // namespace

QStringList splitValues(const QString &field)
{
    QStringList values;
    for (const QString &v : field.split(kValueSeparator.toString())) {
        const QString value = v.trimmed();
        if (!value.isEmpty())
            values.append(value);
    }
    return values;
}

TagsOnFile loadTags(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    switch (formatByExtension(path)) {
    case TagFormat::Id3v2:
        return loadId3v2(path);
    case TagFormat::Flac:
        return loadFlac(path);
    case TagFormat::Wavpack:
        return loadWavpack(path);
    default:
        return loadReadOnly(path);
    }
}

bool saveTags(const QString &path, const EditableTags &tags)
{
    if (!QFileInfo(path).isFile())
        return false;
    switch (formatByExtension(path)) {
    case TagFormat::Id3v2:
        return saveId3v2(path, tags);
    case TagFormat::Flac:
        return saveFlac(path, tags);
    case TagFormat::Wavpack:
        return saveWavpack(path, tags);
    default:
        return false;
    }
}

} // namespace tavlo
