/*
 * Turns user-given paths into entries of one playlist of a PlaylistSet. addFiles aims at the
 * current playlist and defers through whenLoaded while it is loading. add sorts each path into CD
 * addresses, missing or unnamable files, cue sheets, playlist files and ordinary files. Playlist
 * files expand through addListed, guarded by a set of lists being expanded and a depth limit;
 * ordinary files are read by TrackInfoReader. Failures are collected only for the paths given
 * directly and reported as one notice per call, while folders and multi-file cue sheets go to the
 * FolderScanner, whose finished signal reports the names it skipped.
 */
#include "metadata/FileAdder.h"

#include "metadata/AudioCd.h"
#include "metadata/FfmpegProbe.h"
#include "metadata/FolderScanner.h"
#include "metadata/MediaKinds.h"
#include "metadata/TrackInfoReader.h"
#include "playlists/CueSheet.h"
#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tavlo {

namespace {
// Playlists that list playlists: deeper than this is a loop nobody meant.
constexpr int kMaxNesting = 16;
} // namespace

// e.g. one unsupported "a.xyz" and three missing files give "Not added: unsupported file type:
// a.xyz; 3 files not found"; an empty NotAdded gives an empty string.
QString notAddedText(const NotAdded &notAdded)
{
    // One file by its name, several by their number.
    auto part = [](const QStringList &files, const QString &one, const QString &several) {
        if (files.isEmpty())
            return QString();
        if (files.size() == 1)
            return one.arg(QFileInfo(files.first()).fileName());
        return several.arg(files.size());
    };
    auto count = [](int n, const QString &one, const QString &several) {
        return n <= 0 ? QString() : n == 1 ? one : several.arg(n);
    };
    QStringList parts{
        part(notAdded.unsupported, QStringLiteral("unsupported file type: %1"),
             QStringLiteral("%1 files of unsupported type")),
        part(notAdded.unreadable, QStringLiteral("could not read %1"), QStringLiteral("%1 files could not be read")),
        part(notAdded.missing, QStringLiteral("file not found: %1"), QStringLiteral("%1 files not found")),
        count(notAdded.badFileNames, QStringLiteral("1 file whose name is not valid UTF-8 or holds a line break"),
              QStringLiteral("%1 files whose names are not valid UTF-8 or hold a line break")),
        count(notAdded.badFolderNames, QStringLiteral("1 folder whose name is not valid UTF-8"),
              QStringLiteral("%1 folders whose names are not valid UTF-8")),
    };
    // Categories with nothing to say produced empty strings; dropping them keeps stray "; " out of
    // the text.
    parts.removeAll(QString());
    return parts.isEmpty() ? QString() : QStringLiteral("Not added: ") + parts.join(QStringLiteral("; "));
}

FileAdder::FileAdder(PlaylistSet &set, const Options &options, QObject *parent)
    : QObject(parent), m_set(set), m_options(options), m_scanner(std::make_unique<FolderScanner>(set, options))
{
    // The scanner reports only counts of bad names, so the other categories stay empty here.
    connect(m_scanner.get(), &FolderScanner::finished, this, [this] {
        NotAdded skipped;
        skipped.badFileNames = m_scanner->skippedFiles();
        skipped.badFolderNames = m_scanner->skippedFolders();
        if (!skipped.isEmpty())
            emit notice(notAddedText(skipped));
    });
}

FileAdder::~FileAdder() = default;

int FileAdder::addFile(const QString &path)
{
    return addFiles({path});
}

int FileAdder::addFiles(const QStringList &paths)
{
    // The target is fixed at the call: the playlist current now, even if another is displayed by
    // the time it has loaded.
    const int playlist = m_set.current();
    if (m_set.isLoading(playlist)) {
        // The paths are captured by value; the caller gets 0 although entries may follow once the
        // playlist is in.
        m_set.whenLoaded(playlist, [this, paths](int p) { addTo(p, paths); });
        return 0;
    }
    return addTo(playlist, paths);
}

int FileAdder::addTo(int playlist, const QStringList &paths)
{
    NotAdded notAdded;
    int added = 0;
    for (const QString &path : paths) {
        // A fresh guard set for each given path: the same list named twice at the top expands
        // twice; only nesting within one path is checked for loops.
        QSet<QString> expanding;
        added += add(playlist, path, expanding, 0, &notAdded);
    }
    if (!notAdded.isEmpty())
        emit notice(notAddedText(notAdded));
    return added;
}

int FileAdder::add(int playlist, const QString &path, QSet<QString> &expanding, int depth, NotAdded *notAdded)
{
    if (playlist < 0 || playlist >= m_set.count())
        return 0;
    if (isCdAddress(path)) {
        // One track of a drive's disc or of a CD image.
        const std::optional<TrackInfo> track = discTrackEntry(path);
        if (!track) {
            if (notAdded)
                notAdded->unreadable << path;
            return 0;
        }
        // addEntries is treated as failed when it returns a negative value.
        return m_set.addEntries(playlist, {*track}) >= 0 ? 1 : 0;
    }
    const Playlist *current = &m_set.at(playlist);
    const QFileInfo info(path);
    // One file, one Path text: "a/../b" and "a//b" are written the way the scanner writes them.
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // The playlist file holds one field a line: such a name cannot be kept.
    if (notAdded && (absolute.contains(u'\n') || absolute.contains(u'\r')) && info.isFile()) {
        ++notAdded->badFileNames;
        return 0;
    }
    if (!info.isFile()) {
        // Something that exists but is no regular file, such as a folder, is dropped without
        // notice, as is any failure inside a nested list.
        if (notAdded && !info.exists()) {
            // A name that was no UTF-8 reaches us with replacement characters,
            // which lead nowhere on the disk.
            if (absolute.contains(QChar::ReplacementCharacter))
                ++notAdded->badFileNames;
            else
                notAdded->missing << absolute;
        }
        return 0;
    }
    // With the duplicate option on, a file the playlist already holds is skipped silently, not
    // counted as not added.
    if (m_options.flag(opt::Playlist_DotAD) && current->containsPath(absolute))
        return 0;

    const QString ext = extensionText(absolute);
    if (ext == QLatin1String("cue"))
        return addCueSheet(playlist, absolute);
    if (isPlaylistFile(ext)) {
        // A list that names itself, or two that name each other, end here.
        const QString key = info.canonicalFilePath();
        // e.g. a.m3u lists b.m3u, which lists a.m3u: a and b are in the set when a comes up again,
        // so that entry adds 0. Top-level paths run at depth 0, so lists nested 16 deep are not
        // opened.
        if (key.isEmpty() || expanding.contains(key) || depth >= kMaxNesting)
            return 0;
        expanding.insert(key);
        int added = 0;
        if (ext == QLatin1String("tvl"))
            added = addListed(playlist, readNativePlaylistPaths(absolute), true, expanding, depth);
        else if (ext == QLatin1String("pls"))
            added = addListed(playlist, readPls(absolute), false, expanding, depth);
        else
            added = addListed(playlist, readM3u(absolute), false, expanding, depth);
        // Removed on the way out, so a list named twice side by side, which is no loop, expands
        // both times.
        expanding.remove(key);
        return added;
    }

    TrackInfoReader reader(ExtensionLists::from(m_options));
    const std::optional<TrackInfo> entry = reader.read(absolute);
    if (!entry) {
        if (notAdded)
            (reader.hasReaderFor(absolute) ? notAdded->unreadable : notAdded->unsupported) << absolute;
        return 0;
    }
    return m_set.addEntries(playlist, {*entry}) >= 0 ? 1 : 0;
}

int FileAdder::addListed(int playlist, const QStringList &paths, bool onlyExisting, QSet<QString> &expanding,
                         int depth)
{
    int added = 0;
    for (const QString &p : paths) {
        // Native lists skip entries that are no regular file before add sees them; .pls and .m3u
        // entries go through add, which drops them silently.
        if (onlyExisting && !QFileInfo(p).isFile())
            continue;
        // Nested entries pass no NotAdded, so their failures never reach the notice.
        added += add(playlist, p, expanding, depth + 1, nullptr);
        // Long lists keep the window live.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return added;
}

int FileAdder::addCueSheet(int playlist, const QString &path)
{
    if (isCdImageSheet(path)) {
        // A CD image is a disc: its tracks play through the CD source.
        const std::optional<DiscToc> toc = readDiscToc(path);
        if (!toc)
            return 0;
        int added = 0;
        for (const TrackInfo &entry : discEntries(*toc))
            added += m_set.addEntries(playlist, {entry}) >= 0 ? 1 : 0;
        return added;
    }
    const std::optional<CueSheet> sheet = readCueSheet(path, {m_options.flag(opt::System_NormCue)});
    if (!sheet)
        return 0;
    // Two or more FILE entries: the folder is scanned instead, and 0 is returned because the
    // entries arrive later from the scanner.
    if (sheet->fileCount >= 2) {
        // A sheet over several files: its folder's files instead of its tracks.
        ScanRequest request;
        request.folder = QFileInfo(path).absolutePath();
        scan(request);
        return 0;
    }
    const std::optional<FfmpegTags> audio = probeWithFfmpeg(sheet->firstFile);
    // Whole seconds, truncated (183.9 becomes 183); 0 when FFmpeg cannot read the file.
    const qint64 length = audio ? qint64(audio->seconds) : 0;
    int added = 0;
    for (const TrackInfo &entry : cueEntries(*sheet, path, length))
        added += m_set.addEntries(playlist, {entry}) >= 0 ? 1 : 0;
    return added;
}

void FileAdder::addFolder(const QString &folder)
{
    ScanRequest request;
    request.folder = folder;
    scan(request);
}

void FileAdder::scan(const ScanRequest &request)
{
    if (const int playlist = m_set.current(); m_set.isLoading(playlist)) {
        // The scan's entries go to the displayed playlist, once it is in.
        m_set.whenLoaded(playlist, [this, request](int) { scan(request); });
        return;
    }
    ScanRequest r = request;
    // Subfolders only when both the request and the defaults allow them; known files skipped when
    // any of the three asks for it.
    r.includeSubfolders = r.includeSubfolders && m_defaults.includeSubfolders;
    r.skipKnownFiles = r.skipKnownFiles || m_defaults.skipKnownFiles || m_options.flag(opt::Playlist_DotAD);
    m_scanner->start(r);
}

} // namespace tavlo
