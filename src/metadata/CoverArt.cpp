#include "metadata/CoverArt.h"

#include "metadata/Id3v2Tag.h"

#include <QDir>

#include <algorithm>

namespace tavlo {

const QStringList &coverExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
                                        QStringLiteral("bmp"), QStringLiteral("jpeg")};
    return extensions;
}

namespace {

bool namesBack(const QString &name)
{
    return name.contains(QLatin1String("back"), Qt::CaseInsensitive);
}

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
    std::sort(names.begin(), names.end());
    std::vector<QStringList> byExtension(size_t(coverExtensions().size()));
    for (const QString &name : names) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QStringView extension = QStringView(name).mid(dot + 1);
        for (qsizetype i = 0; i < coverExtensions().size(); ++i)
            if (extension.compare(coverExtensions()[i], Qt::CaseInsensitive) == 0)
                byExtension[size_t(i)] << name;
    }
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
    for (const QStringList &group : byExtension)
        if (!group.isEmpty())
            return dir.filePath(group.first());
    return {};
}

QByteArray embeddedCoverPicture(const QString &trackFile)
{
    Id3v2Tag tag;
    if (trackFile.isEmpty() || tag.loadFromFile(trackFile) != Id3v2Tag::LoadResult::Loaded)
        return {};
    const std::optional<Id3v2Picture> picture = tag.getUnicodeCoverPicture(tag.frameExists("APIC"));
    return picture ? picture->data : QByteArray();
}

} // namespace tavlo
