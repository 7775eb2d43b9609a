#include "MediaKinds.h"

namespace tavlo {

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
    if (ext.isEmpty())
        return false;
    static const QStringList extra{"mka", "opus", "webm", "mid", "mod", "xm", "au", "m3u", "m3u8", "pls", "tvl"};
    return audioEngineExtensions().contains(ext) || defaultVideoExtensions().contains(ext) || extra.contains(ext);
}

bool extensionListContains(const QString &list, const QString &ext)
{
    const QStringList items = list.split(u';', Qt::SkipEmptyParts);
    for (QString item : items) {
        item = item.trimmed();
        if (item.startsWith(QLatin1String("*.")))
            item = item.mid(2);
        else if (item.startsWith(u'.'))
            item = item.mid(1);
        if (item.compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace tavlo
