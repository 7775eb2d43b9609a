/*
 * Lists a folder straight from the file system and turns such a listing into the children the
 * folder pane shows: sub-folders the filter lets through, then audio and video files chosen by
 * extension, each group in a natural, case-blind order.
 */
#include "FolderListing.h"

#include "metadata/MediaKinds.h"

#include <QCollator>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace tavlo {

namespace {

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

} // namespace

FolderContents listFolderOnDisk(const QString &folder)
{
    FolderContents out;
    const QByteArray path = QFile::encodeName(folder);
    // The deleter closes the directory on every return below.
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.constData()));
    if (!dir)
        return out;
    const int fd = ::dirfd(dir.get());
    while (const dirent *entry = ::readdir(dir.get())) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue; // ".", ".." and hidden entries
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            // Flags 0 follow a link, relative to the open directory, so a link to a folder lists
            // as a folder; DT_UNKNOWN comes from file systems that leave the type unset.
            if (::fstatat(fd, name, &info, 0) != 0)
                continue; // a dangling link
            isFolder = S_ISDIR(info.st_mode);
        }
        out.entries.append({QFile::decodeName(name), isFolder});
    }
    // A folder that could not be opened gives ok false; an empty one gives ok true with no
    // entries.
    out.ok = true;
    return out;
}

QSet<QString> extensionSet(const QString &list)
{
    QSet<QString> out;
    for (const QString &pattern : extensionPatterns(list))
        out.insert(pattern.mid(2).toLower());
    return out;
}

QString childPath(const QString &folder, const QString &child)
{
    // A folder "/" gives "/name", not "//name".
    return folder.endsWith(u'/') ? folder + child : folder + u'/' + child;
}

QList<FolderChild> folderChildren(const QString &folder, const QList<FolderEntry> &entries, const ChildRules &rules)
{
    QList<FolderChild> folders;
    QList<FolderChild> files;
    for (const FolderEntry &entry : entries) {
        if (entry.name.isEmpty() || entry.name.startsWith(u'.'))
            continue;
        if (entry.folder) {
            if (rules.filter.shows(childPath(folder, entry.name)))
                folders.append({entry.name, FolderNodeKind::Folder});
            continue;
        }
        const QString ext = extensionText(entry.name);
        // Files with no extension are never shown.
        if (ext.isEmpty())
            continue;
        // Audio is checked first, so an extension in both sets counts as audio.
        if (rules.audio.contains(ext))
            files.append({entry.name, FolderNodeKind::Audio});
        else if (rules.video.contains(ext))
            files.append({entry.name, FolderNodeKind::Video});
    }
    // The C locale compares code points and knows no numbers: take English there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    // Numeric mode puts "track 2" before "track 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names equal to the collator still need one order, or a re-listing would shuffle them.
    auto before = [&](const FolderChild &a, const FolderChild &b) {
        const int order = collator.compare(a.name, b.name);
        // Ties such as "Song" and "song" fall back to code-point order, "Song" first.
        return order != 0 ? order < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), before);
    std::sort(files.begin(), files.end(), before);
    return folders + files;
}

} // namespace tavlo
