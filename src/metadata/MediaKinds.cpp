/*
 * Decides which file extensions count as media. It holds fixed audio and video lists, a test for
 * folder walks, and a parser for user-written lists such as "*.avi; .mkv; mp4" that yields bare
 * extensions or "*." patterns. The file dialog filter is built from those patterns plus a fixed
 * playlist group.
 */
#include "MediaKinds.h"

#include <algorithm>

namespace tavlo {

QString extensionText(const QString &path)
{
    // Only the last '/' component is searched, so "a.b/c" has no extension.
    const QString name = path.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // "Song.MP3" gives "mp3"; a name ending in a dot gives "".
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

const QStringList &audioEngineExtensions()
{
    static const QStringList list{"aiff", "aif", "mp3", "mp2", "mp1", "ogg", "oga", "wav", "aac", "m4a", "ac3",
                                  "ape",  "flac", "fla", "mpc", "spx", "tta", "wma", "wv",  "cue", ""};
    return list;
}

const QStringList &defaultVideoExtensions()
{
    static const QStringList list{"asf", "avi",    "divx",   "dv",   "flv",    "gxf", "m1v", "m2v", "m2ts", "m4v",
                                  "mkv", "mov",    "mp2",    "mp4",  "mpeg",   "mpeg1", "mpeg2", "mpeg4", "mpg",
                                  "mts", "mxf",    "ogg",    "ogm",  "ps",     "ts",  "vob", "wmv"};
    return list;
}

bool isMediaExtension(const QString &ext)
{
    // Checked first because audioEngineExtensions holds "", which would otherwise let a dotless
    // name count.
    if (ext.isEmpty())
        return false;
    static const QStringList extra{"mka", "opus", "webm", "mid", "mod", "xm", "au", "m3u", "m3u8", "pls", "tvl"};
    return audioEngineExtensions().contains(ext) || defaultVideoExtensions().contains(ext) || extra.contains(ext);
}

namespace {
// The bare extensions of a list written as "*.avi; .mkv; mp4".
QStringList listExtensions(const QString &list)
{
    QStringList out;
    // SkipEmptyParts drops only items that are empty before trimming, so " " becomes an empty item
    // here; extensionPatterns filters those out.
    for (QString item : list.split(u';', Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.startsWith(QLatin1String("*.")))
            item = item.mid(2);
        else if (item.startsWith(u'.'))
            item = item.mid(1);
        out << item;
    }
    return out;
}
} // namespace

bool extensionListContains(const QString &list, const QString &ext)
{
    const QStringList items = listExtensions(list);
    // Case-insensitive, so "AVI" matches "*.avi".
    return std::any_of(items.begin(), items.end(),
                       [&](const QString &item) { return item.compare(ext, Qt::CaseInsensitive) == 0; });
}

QStringList extensionPatterns(const QString &list)
{
    QStringList out;
    for (const QString &ext : listExtensions(list))
        if (!ext.isEmpty())
            out << QStringLiteral("*.") + ext;
    return out;
}

QString fileDialogFilter(const QString &videoList, const QString &audioList)
{
    const QStringList audio = extensionPatterns(audioList);
    const QStringList video = extensionPatterns(videoList);
    QStringList media = audio + video;
    // "mp2" and "ogg" are in both default lists; each should be named once in the groups below.
    media.removeDuplicates();
    const QStringList lists{QStringLiteral("*.tvl"), QStringLiteral("*.m3u"), QStringLiteral("*.m3u8"),
                            QStringLiteral("*.pls"), QStringLiteral("*.cue")};
    const QChar space(u' ');
    QStringList groups;
    groups << QStringLiteral("All Supported Types (%1)").arg((media + lists).join(space));
    if (!audio.isEmpty())
        groups << QStringLiteral("Audio files (%1)").arg(audio.join(space));
    if (!video.isEmpty())
        groups << QStringLiteral("Video files (%1)").arg(video.join(space));
    // One per format, by its extension.
    for (const QString &pattern : media)
        groups << QStringLiteral("%1 (%2)").arg(pattern.mid(2).toUpper(), pattern);
    groups << QStringLiteral("Playlists (%1)").arg(lists.join(space));
    // A file of a kind the lists do not name can still be tried.
    groups << QStringLiteral("All files (*)");
    // Qt file dialogs separate filter groups with ";;".
    return groups.join(QStringLiteral(";;"));
}

} // namespace tavlo
