/*
 * Finds cover art for a track, either as an image file in a folder or as a picture embedded in the
 * track's tags. findCoverFile lists the folder once, groups image files by extension in
 * coverExtensions order and then makes three passes of falling preference. embeddedCoverPicture
 * picks a tag reader from the file's first four bytes, falls back to a trailing APE tag, and
 * prefers a front cover.
 */
#include "metadata/CoverArt.h"

#include "metadata/ApeTag.h"
#include "metadata/FlacTags.h"
#include "metadata/Id3v2Tag.h"
#include "metadata/OggComments.h"
#include "metadata/WavpackTags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tavlo {

// The order is the preference among extensions: every jpg is tried before any png, and jpeg comes
// last.
const QStringList &coverExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
                                        QStringLiteral("bmp"), QStringLiteral("jpeg")};
    return extensions;
}

namespace {

// Any name containing "back" counts, e.g. "Backdrop.png".
bool namesBack(const QString &name)
{
    return name.contains(QLatin1String("back"), Qt::CaseInsensitive);
}

// E.g. "front_cover.jpg" matches, but "Front and Back.jpg" does not.
bool namesCover(const QString &name)
{
    return (name.contains(QLatin1String("cover"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("front"), Qt::CaseInsensitive))
        && !namesBack(name);
}

} // namespace

QString findCoverFile(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // One listing serves both passes; a folder on a slow share is read once.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The sort is by UTF-16 code units, so it is case-sensitive ("Z" before "a"). It fixes which
    // file wins within one extension group.
    std::sort(names.begin(), names.end());
    std::vector<QStringList> byExtension(size_t(coverExtensions().size()));
    for (const QString &name : names) {
        // The extension is what follows the last dot, so "cover.jpg.bak" is ignored, as are names
        // without a dot.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QStringView extension = QStringView(name).mid(dot + 1);
        for (qsizetype i = 0; i < coverExtensions().size(); ++i)
            if (extension.compare(coverExtensions()[i], Qt::CaseInsensitive) == 0)
                byExtension[size_t(i)] << name;
    }
    // First pass: a cover or front name, by extension order. E.g. Folder.jpg and Front.png give
    // Front.png.
    for (const QStringList &group : byExtension)
        for (const QString &name : group)
            if (namesCover(name))
                return dir.filePath(name);
    // A back cover only when the folder has no other picture: sorted names
    // would otherwise put Back.jpg before Folder.jpg.
    for (const QStringList &group : byExtension)
        for (const QString &name : group)
            if (!namesBack(name))
                return dir.filePath(name);
    // Only back covers are left by now; the first one in extension order is taken.
    for (const QStringList &group : byExtension)
        if (!group.isEmpty())
            return dir.filePath(group.first());
    return {};
}

namespace {

// Type 3 is the front cover; otherwise the first picture is taken. The result is empty when there
// are none.
QByteArray preferredPicture(const QList<TagPicture> &pictures)
{
    for (const TagPicture &picture : pictures)
        if (picture.type == 3)
            return picture.data;
    return pictures.isEmpty() ? QByteArray() : pictures.first().data;
}

QList<TagPicture> taggedPictures(const QString &trackFile)
{
    // The file is closed before the tag readers open it again by path.
    QByteArray head;
    {
        QFile file(trackFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        head = file.read(4);
    }
    // The file's own signature says which tag to read, whatever its name.
    if (head == "fLaC")
        return readFlacPictures(trackFile);
    if (head == "wvpk")
        return readWavpackPictures(trackFile);
    if (head == "OggS") {
        const std::optional<OggComments> ogg = readOggComments(trackFile);
        return ogg ? ogg->comments.pictures() : QList<TagPicture>();
    }
    // An ID3v2 tag that fails to load, or holds no picture, falls through to the trailing APE tag.
    if (head.startsWith("ID3")) {
        Id3v2Tag tag;
        if (tag.loadFromFile(trackFile) == Id3v2Tag::LoadResult::Loaded)
            if (QList<TagPicture> pictures = tag.pictures(); !pictures.isEmpty())
                return pictures;
    }
    // Monkey's Audio, Musepack and MP3 files may end with an APE tag.
    const std::optional<ApeTag> ape = readTrailingApeTag(trackFile);
    return ape ? apePictures(*ape) : QList<TagPicture>();
}

} // namespace

// Empty when the file has no picture that the readers find.
QByteArray embeddedCoverPicture(const QString &trackFile)
{
    // Regular files only: opening a FIFO would block.
    if (trackFile.isEmpty() || !QFileInfo(trackFile).isFile())
        return {};
    return preferredPicture(taggedPictures(trackFile));
}

} // namespace tavlo
