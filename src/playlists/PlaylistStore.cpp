/*
 * Keeps the playlists on disk as one file per non-empty playlist plus an index that lists them,
 * and puts a whole save in place at once. commit writes each new or carried-over file and the
 * index into a staging folder inside the playlists folder. It flushes that folder and renames it
 * to the pending folder. finishPending then moves each file out, the index last, and deletes the
 * files the new index no longer lists. loadIndex and commit both call finishPending first, so a
 * save stopped after its rename is completed on the next use. load reads the index, then each
 * listed file, and keeps the selected tab on the same playlist when some files cannot be read.
 */
#include "PlaylistStore.h"

#include "PlaylistSet.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlo {

namespace {
const QString kIndexName = QStringLiteral("_indextvl");
const QString kSuffix = QStringLiteral(".tvl");
const QString kPendingName = QStringLiteral(".saving");
const QString kStagingPrefix = QStringLiteral(".staging-");
// fileNameFor keeps the escaped base 12 bytes under this limit, which leaves room for "%~N" and
// the ".tvl" suffix.
constexpr int kMaxFileNameBytes = 255;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString errnoText(const QString &what, const QString &path)
{
    // errno is read here, so this must be called straight after the failing system call, before
    // anything else can change errno.
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A rename or removal in a folder lasts through a power loss only once the
// folder itself is flushed.
bool syncFolder(const QString &path)
{
    // Closes the folder on every return path, including a failed fsync; a failed open leaves -1,
    // which is skipped.
    struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } folder{::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    return folder.fd >= 0 && ::fsync(folder.fd) == 0;
}

bool moveInto(const QString &from, const QString &to, QString *error)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    setError(error, errnoText(QStringLiteral("Cannot put in place"), to));
    return false;
}

// A playlist kept as it is under another name shares the file's data rather
// than writing it again.
bool linkOrCopy(const QString &from, const QString &to, QString *error)
{
    // link fails, for instance, when the file system has no hard links; the copy then reads the
    // whole source into memory and writes it atomically.
    if (::link(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        setError(error, source.errorString());
        return false;
    }
    return writeFileAtomic(to, source.readAll(), error);
}

QStringList tvlFilesIn(const QString &folder)
{
    // Hidden and System are included so that every regular ".tvl" file is found, even one whose
    // name starts with a dot.
    return QDir(folder).entryList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Hidden | QDir::System);
}
} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat st {};
    FileStamp stamp;
    // A missing path or a non-regular file leaves the default stamp, whose size of -1 makes
    // exists() false.
    if (::stat(encoded(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    // Seconds and nanoseconds become one count; for example, 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

PlaylistStore::PlaylistStore(QString folder) : m_folder(std::move(folder)) {}

QString PlaylistStore::indexPath() const
{
    return m_folder + u'/' + kIndexName;
}

QString PlaylistStore::pendingPath() const
{
    return m_folder + u'/' + kPendingName;
}

QString PlaylistStore::fileNameFor(const QString &caption, QSet<QString> &used)
{
    QString base;
    base.reserve(caption.size());
    for (const QChar c : caption) {
        // "%" is escaped as well as "/", so a caption that holds "%2F" is stored as "%252F" and
        // reads back unchanged.
        if (c == u'%')
            base += QLatin1String("%25");
        else if (c == u'/')
            base += QLatin1String("%2F");
        else if (c == QChar(0))
            continue;
        else
            base += c;
    }
    // Leave room for a "%~N" suffix within the file system's name limit.
    while (base.toUtf8().size() > kMaxFileNameBytes - 12)
        base.chop(1);
    QString name = base + kSuffix;
    // For example, three tabs named "Mix" become "Mix.tvl", "Mix%~2.tvl" and "Mix%~3.tvl". `used`
    // must span one whole index for the names to stay distinct.
    for (int n = 2; used.contains(name); ++n)
        name = base + QStringLiteral("%~%1").arg(n) + kSuffix;
    used.insert(name);
    return name;
}

QString PlaylistStore::captionFor(const QString &fileName)
{
    QString base = fileName.endsWith(kSuffix) ? fileName.chopped(kSuffix.size()) : fileName;
    // A caption that ends in "%~5" was stored as "%25~5", so only the suffix that fileNameFor
    // added matches here.
    static const QRegularExpression duplicate(QStringLiteral("%~\\d+$"));
    base.remove(duplicate);
    QString caption;
    caption.reserve(base.size());
    for (qsizetype i = 0; i < base.size(); ++i) {
        // Unknown escapes, and a "%" too near the end to have two characters after it, are kept as
        // they stand.
        if (base.at(i) == u'%' && i + 2 < base.size()) {
            const QStringView code = QStringView(base).mid(i + 1, 2);
            if (code == QLatin1String("25")) {
                caption += u'%';
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("2F"), Qt::CaseInsensitive) == 0) {
                caption += u'/';
                i += 2;
                continue;
            }
        }
        caption += base.at(i);
    }
    return caption;
}

std::optional<Playlist> PlaylistStore::readPlaylistFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Playlist::fromFileBytes(file.readAll());
}

bool PlaylistStore::writePlaylistFile(const QString &path, const Playlist &playlist, QString *error)
{
    return writeFileAtomic(path, playlist.toFileBytes(), error);
}

StoredIndex PlaylistStore::loadIndex() const
{
    StoredIndex result;
    QDir().mkpath(m_folder);
    // A save that got past its point of no return is finished first; one that
    // did not is forgotten.
    finishPending(nullptr);
    // A staging folder left behind never became the pending save, so its contents are dropped.
    const QStringList stale = QDir(m_folder).entryList({kStagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden);
    for (const QString &name : stale)
        QDir(m_folder + u'/' + name).removeRecursively();

    const auto index = readTextFile(indexPath());
    // No readable index means nothing is restored.
    if (!index)
        return result;
    result.index = index->lines;
    result.indexStamp = FileStamp::of(indexPath());
    QStringList names = index->lines;
    int selected = 0;
    if (!names.isEmpty()) {
        bool ok = false;
        // Every file name ends in ".tvl", so only a number line can parse here.
        const int stored = names.last().trimmed().toInt(&ok);
        if (ok) {
            names.removeLast();
            selected = stored;
        }
        // An index without its number line still lists playlists.
    }
    for (const QString &name : std::as_const(names)) {
        // Names with "/" are skipped so that pathOf stays inside the folder.
        if (name.isEmpty() || name.contains(u'/'))
            continue;
        const FileStamp stamp = FileStamp::of(pathOf(name));
        if (!stamp.exists())
            continue; // a listed file that is gone is skipped silently
        result.files.push_back({name, stamp});
    }
    const int listed = int(result.files.size());
    result.selected = (selected >= 0 && selected < listed) ? selected : 0;
    return result;
}

StoredSet PlaylistStore::load() const
{
    StoredIndex index = loadIndex();
    StoredSet result;
    result.index = std::move(index.index);
    result.indexStamp = index.indexStamp;
    result.selected = index.selected;
    for (int i = 0; i < int(index.files.size()); ++i) {
        const KeptFile &file = index.files[size_t(i)];
        auto playlist = readPlaylistFile(pathOf(file.name));
        if (!playlist) {
            // For example, if the selected tab is 2 and file 0 cannot be read, selected becomes 1,
            // the same playlist. If the selected file itself fails, the first tab is chosen.
            if (i < index.selected)
                --result.selected; // the selected tab stays the one it was
            else if (i == index.selected)
                result.selected = 0;
            continue;
        }
        // The caption comes from the file name, not from the file's contents.
        playlist->name = captionFor(file.name);
        result.playlists.push_back(std::move(*playlist));
        result.files.push_back(file);
    }
    return result;
}

IndexPlan PlaylistStore::indexFor(const PlaylistSet &set)
{
    IndexPlan plan;
    QSet<QString> used;
    int selectedAmongSaved = 0;
    for (int i = 0; i < set.count(); ++i) {
        const Playlist &p = set.at(i);
        if (p.isEmpty())
            continue;
        // The selection becomes the last saved tab at or before the current one. For tabs 0
        // (saved), 1 (empty) and 2 (saved), a current tab of 1 gives 0 and a current tab of 2
        // gives 1.
        if (i <= set.current())
            selectedAmongSaved = int(plan.lines.size());
        plan.lines << fileNameFor(p.name, used);
        plan.playlists.push_back(i);
    }
    if (!plan.lines.isEmpty())
        plan.lines << QString::number(selectedAmongSaved);
    return plan;
}

bool PlaylistStore::save(const PlaylistSet &set, bool autosave, QString *error) const
{
    const IndexPlan plan = indexFor(set);
    if (!autosave || plan.lines.isEmpty())
        return removeAll(error);
    StoreCommit all;
    all.index = plan.lines;
    for (size_t k = 0; k < plan.playlists.size(); ++k)
        all.files.push_back({plan.lines.at(qsizetype(k)), set.at(plan.playlists[k]), {}});
    const CommitOutcome outcome = commit(all);
    setError(error, outcome.error);
    return outcome.ok;
}

CommitOutcome PlaylistStore::commit(const StoreCommit &commit) const
{
    CommitOutcome out;
    if (commit.index.isEmpty()) {
        out.ok = removeAll(&out.error);
        return out;
    }
    if (!QDir().mkpath(m_folder)) {
        out.error = QStringLiteral("Cannot create the folder %1").arg(m_folder);
        return out;
    }
    // A pending save left earlier must be finished first, or the later rename would meet an
    // existing pending folder.
    if (!finishPending(&out.error))
        return out;
    // What cannot be replaced later must fail the save now, while the
    // previous set is still whole.
    for (const StoreCommit::File &file : commit.files) {
        const QFileInfo target(m_folder + u'/' + file.name);
        if (target.exists() && !target.isFile()) {
            out.error = QStringLiteral("Cannot replace %1").arg(target.filePath());
            return out;
        }
    }

    // Staging inside the folder keeps the later rename on one file system. Every early return
    // below lets QTemporaryDir delete the staging folder.
    QTemporaryDir staging(m_folder + u'/' + kStagingPrefix + QStringLiteral("XXXXXX"));
    if (!staging.isValid()) {
        out.error = QStringLiteral("Cannot write in %1: %2").arg(m_folder, staging.errorString());
        return out;
    }
    for (const StoreCommit::File &file : commit.files) {
        const QString path = staging.path() + u'/' + file.name;
        if (file.content) {
            if (!writePlaylistFile(path, *file.content, &out.error))
                return out;
        } else if (!file.from.isEmpty() && file.from != file.name) {
            if (!linkOrCopy(m_folder + u'/' + file.from, path, &out.error))
                return out;
        }
    }
    // Without a staged index, finishPending keeps the folder's current index, and removeUnlisted
    // goes by that index.
    if (commit.writeIndex
        && !writeFileAtomic(staging.path() + u'/' + kIndexName, encodeLines(commit.index, TextEncoding::System),
                            &out.error))
        return out;
    // The staged files' entries must be durable before the rename makes them the kept set.
    if (!syncFolder(staging.path())) {
        out.error = errnoText(QStringLiteral("Cannot flush"), staging.path());
        return out;
    }
    // The point of no return: from here on the new set is the one kept.
    if (!moveInto(staging.path(), pendingPath(), &out.error))
        return out;
    // The staging folder now lives at pendingPath, so it must not be removed from its old path.
    staging.setAutoRemove(false);
    syncFolder(m_folder);
    // If this fails, the pending folder stays and the next load or commit completes it, though
    // this call still reports failure.
    if (!finishPending(&out.error))
        return out;

    out.stamps.reserve(commit.files.size());
    // The stamps are taken once everything is in place, one for each commit file in the same
    // order.
    for (const StoreCommit::File &file : commit.files)
        out.stamps.push_back(FileStamp::of(m_folder + u'/' + file.name));
    out.indexStamp = FileStamp::of(indexPath());
    out.ok = true;
    return out;
}

bool PlaylistStore::finishPending(QString *error) const
{
    const QString pending = pendingPath();
    if (!QFileInfo(pending).isDir())
        return true;
    // The index last: until it moves, the files it lists are all in place.
    QStringList names = QDir(pending).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // removeAll returns how many entries it took out, so the index is appended only when it was
    // staged.
    if (names.removeAll(kIndexName) > 0)
        names << kIndexName;
    for (const QString &name : std::as_const(names)) {
        const QString from = pending + u'/' + name;
        // rename replaces any file of the same name in the folder.
        if (::rename(encoded(from).constData(), encoded(m_folder + u'/' + name).constData()) != 0
            && errno != ENOENT) { // someone else finishing the same save may have moved it already
            setError(error, errnoText(QStringLiteral("Cannot put in place"), m_folder + u'/' + name));
            return false;
        }
    }
    syncFolder(m_folder);
    QDir(pending).removeRecursively();
    // This runs against the index just moved in, so old files go only after the new set is
    // complete.
    removeUnlisted();
    syncFolder(m_folder);
    return true;
}

void PlaylistStore::removeUnlisted() const
{
    const auto index = readTextFile(indexPath());
    if (!index)
        return;
    // The number line is in the set too; it never matches a ".tvl" name.
    const QSet<QString> listed(index->lines.begin(), index->lines.end());
    for (const QString &name : tvlFilesIn(m_folder))
        if (!listed.contains(name))
            QFile::remove(m_folder + u'/' + name);
}

bool PlaylistStore::removeAll(QString *error) const
{
    if (!QDir().mkpath(m_folder)) {
        setError(error, QStringLiteral("Cannot create the folder %1").arg(m_folder));
        return false;
    }
    // The pending folder goes first so that a later load cannot finish an old save and bring back
    // its index.
    QDir(pendingPath()).removeRecursively();
    // Without an index nothing is restored, whatever files are left.
    if (::unlink(encoded(indexPath()).constData()) != 0 && errno != ENOENT) {
        setError(error, errnoText(QStringLiteral("Cannot remove"), indexPath()));
        return false;
    }
    syncFolder(m_folder);
    // Playlist files are deleted only after the index is gone and flushed; a failed QFile::remove
    // is ignored.
    for (const QString &name : tvlFilesIn(m_folder))
        QFile::remove(m_folder + u'/' + name);
    return true;
}

} // namespace tavlo
