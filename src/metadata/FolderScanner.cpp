/*
 * Scans a folder tree into playlist entries through a three-stage pipeline: one walker thread
 * lists folders in case-insensitive name order and appends items to a shared deque, several reader
 * threads claim unread items and fill in their entries, and the calling thread hands entries on
 * strictly in walk order as each item at the head becomes read. One mutex and condition variable
 * guard the deque, the cursors and the walk flag, and every change notifies all waiters.
 * FolderScanner runs one such scan at a time on a worker thread and posts batches back as queued
 * calls. There deliver appends them to the target playlist and, on the last batch, ends the scan
 * and starts the next queued job; a scan number makes it drop batches of any scan but the current
 * one.
 */
#include "metadata/FolderScanner.h"

#include "metadata/MediaKinds.h"
#include "metadata/TrackInfoReader.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace tavlo {

namespace {

// The root has depth 0, so folders down to depth 64 are walked and deeper ones are skipped without
// notice, which also bounds the recursion of Walker::folder.
constexpr int kMaxDepth = 64;

// Only the bare name is compared, lower-cased, so "$RECYCLE.BIN" and "Recycler" match as well.
bool isRecycleBin(const QString &name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("$recycle.bin") || lower == QLatin1String("recycler");
}

// The entry for one file by the request's mode; nothing when it gives none.
std::optional<TrackInfo> readForScan(const ScanRequest &request, TrackInfoReader &reader, const QString &path)
{
    switch (request.mode) {
    case ScanRequest::Video:
        return reader.measureVideo(path);
    case ScanRequest::Audio: {
        // When no reader in the tag chain matches, the file is still measured as audio.
        TrackInfoReader::ChainResult chain = reader.readWithTagReader(path, ReadRules::Scanning);
        return chain.matched ? chain.info : reader.measureAudio(path);
    }
    // AllSupported, Custom and any other mode value come here.
    default: {
        TrackInfoReader::ChainResult chain = reader.readWithTagReader(path, ReadRules::Scanning);
        if (chain.matched)
            return chain.info;
        const ExtensionLists &lists = reader.lists();
        const QString ext = extensionText(path);
        // A file on both lists without a picture is measured as audio.
        if (extensionListContains(lists.video, ext))
            if (auto video = reader.measureVideo(path))
                return video;
        if (extensionListContains(lists.audio, ext))
            return reader.measureAudio(path);
        // A video-listed file that measured as nothing is dropped, and so is a file on neither
        // list unless the mode is Custom.
        if (extensionListContains(lists.video, ext) || request.mode != ScanRequest::Custom)
            return std::nullopt;
        // A file of the user's own list that no reader knows: its name, nothing more.
        TrackInfo plain = plainEntry(path);
        // The entry always carries a bitrate of 0, whatever plainEntry set.
        plain.bitrateKbps = 0;
        return plain;
    }
    }
}

// The files of one scan in walk order, filled by the walker, read by the
// readers, handed on in order by the caller.
struct Pipeline {
    // Unnamable items carry no path and are created already read, so readers step over them and
    // only the consumer sees them.
    enum class Kind { File, UnnamableFile, UnnamableFolder };
    struct Item {
        QString path;
        QString folder;
        std::optional<TrackInfo> entry;
        bool read = false;
        Kind kind = Kind::File;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> items; // elements keep their address as the deque grows
    // Index of the first item no reader has claimed yet; only take advances it, under the mutex.
    size_t nextToRead = 0;
    // Set once by finishWalk; together with an exhausted deque it tells every waiter the scan has
    // no more work.
    bool walked = false;
    // Null when the caller gave no abort flag.
    const std::atomic_bool *abort = nullptr;

    bool aborted() const { return abort && abort->load(std::memory_order_relaxed); }

    void add(QString path, QString folder)
    {
        {
            std::lock_guard lock(mutex);
            items.push_back({std::move(path), std::move(folder), std::nullopt, false});
        }
        changed.notify_all();
    }
    // Nothing to read: it only keeps its place in the walk order.
    void addUnnamable(bool isFolder, QString folder)
    {
        {
            std::lock_guard lock(mutex);
            items.push_back(
                {QString(), std::move(folder), std::nullopt, true, isFolder ? Kind::UnnamableFolder : Kind::UnnamableFile});
        }
        changed.notify_all();
    }
    void finishWalk()
    {
        {
            std::lock_guard lock(mutex);
            walked = true;
        }
        changed.notify_all();
    }
    // The next file to read, or null when there is none left.
    Item *take()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return nextToRead < items.size() || walked || aborted(); });
            if (aborted())
                return nullptr;
            // Items created read (the unnamable ones) are stepped over; if only those remain, the
            // loop waits again or ends once the walk has finished.
            while (nextToRead < items.size() && items[nextToRead].read)
                ++nextToRead;
            if (nextToRead < items.size())
                return &items[nextToRead++];
            if (walked)
                return nullptr;
        }
    }
    void done(Item *item, std::optional<TrackInfo> entry)
    {
        {
            std::lock_guard lock(mutex);
            // Storing the result and the read flag under the lock, then notifying, wakes the
            // consumer when it waits on exactly this item.
            item->entry = std::move(entry);
            item->read = true;
        }
        changed.notify_all();
    }
};

// Used by the walker thread alone; visited holds the canonical paths of folders already entered.
struct Walker {
    const ScanRequest &request;
    const ExtensionLists &lists;
    Pipeline &pipeline;
    // May be null; when set, the caller's set is read and extended during the walk.
    QSet<QString> *known;
    QSet<QString> visited;

    // Whether the filters would pass a file of this name and size on to be read.
    bool wouldRead(const QString &name, qint64 size) const
    {
        // Mirrors the filters folder applies, plus the reader check, for files that can only be
        // counted, never added by path.
        if (request.mode != ScanRequest::AllSupported && size < request.minimumSize)
            return false;
        switch (request.mode) {
        case ScanRequest::Custom:
            return extensionListContains(request.customList, extensionText(name));
        case ScanRequest::Video:
            return extensionListContains(lists.video, extensionText(name));
        default:
            return hasReaderFor(lists, name);
        }
    }

    // Qt's listing leaves out names that are no valid UTF-8 (no text could
    // name them again), so the folder is read once more to tell of them.
    void unnamable(const QString &path, const QString &here)
    {
        // The deleter closes the directory on every way out of this function.
        const std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(QFile::encodeName(path).constData()), closedir);
        if (!dir)
            return;
        while (const dirent *e = readdir(dir.get())) {
            const QByteArray name(e->d_name);
            // A name that survives decoding and re-encoding unchanged is one QDir already lists,
            // so only the others go on.
            if (name == "." || name == ".." || QFile::encodeName(QFile::decodeName(name)) == name)
                continue;
            struct stat st {};
            // With flags 0 the stat follows symbolic links, so a link to a folder counts as a
            // folder; an entry that cannot be stat'ed is left out.
            if (fstatat(dirfd(dir.get()), e->d_name, &st, 0) != 0)
                continue;
            // A folder counts only when subfolders would be walked, a regular file only when the
            // filters would read it.
            if (S_ISDIR(st.st_mode) ? request.includeSubfolders
                                    : S_ISREG(st.st_mode) && wouldRead(QFile::decodeName(name), st.st_size))
                pipeline.addUnnamable(S_ISDIR(st.st_mode), here);
        }
    }

    void folder(const QString &path, int depth)
    {
        // Symbolic links may lead back to a folder already walked.
        const QString real = QFileInfo(path).canonicalFilePath();
        if (real.isEmpty() || depth > kMaxDepth || visited.contains(real))
            return;
        visited.insert(real);
        const QDir dir(path);
        const QFileInfoList items = dir.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        const QString here = dir.absolutePath();
        // Unnamable items of this folder enter the walk order before its listed entries.
        unnamable(path, here);
        for (const QFileInfo &item : items) {
            // Each recursion level checks the flag, so an abort unwinds the whole walk quickly.
            if (pipeline.aborted())
                return;
            if (item.isDir()) {
                if (request.includeSubfolders && !isRecycleBin(item.fileName()))
                    folder(item.absoluteFilePath(), depth + 1);
                continue;
            }
            if (!item.isFile())
                continue;
            QString filePath = item.absoluteFilePath();
            // Names holding a line break are counted like unnamable files instead of being added.
            if (item.fileName().contains(u'\n') || item.fileName().contains(u'\r')) {
                if (wouldRead(item.fileName(), item.size()))
                    pipeline.addUnnamable(false, here);
                continue;
            }
            // Known paths are left out before the filters; a path enters the set only after
            // passing them, so the caller's set gains exactly what this scan adds.
            if (known && known->contains(filePath))
                continue;
            if (request.mode != ScanRequest::AllSupported && item.size() < request.minimumSize)
                continue;
            if (request.mode == ScanRequest::Custom &&
                !extensionListContains(request.customList, extensionText(filePath)))
                continue;
            if (known)
                known->insert(filePath);
            pipeline.add(std::move(filePath), here);
        }
    }
};

} // namespace

int defaultScanReaders()
{
    // hardware_concurrency may return 0, which the clamp turns into 1; 8 cores give 4 readers.
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
}

int scanFolder(const ScanRequest &request, const ExtensionLists &lists, const std::function<void(TrackInfo)> &found,
               const std::function<void(const QString &)> &entered, QSet<QString> *known,
               const std::atomic_bool *abort, int readers, const std::function<void(bool folder)> &unnamable)
{
    // The pipeline and everything the thread lambdas capture by reference live on this stack;
    // every thread is joined before returning.
    Pipeline pipeline;
    pipeline.abort = abort;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        Walker{request, lists, pipeline, known, {}}.folder(request.folder, 0);
        // Called even after an abort, so readers blocked in take can return.
        pipeline.finishWalk();
    });
    // At least one reader runs even when readers is 0 or negative.
    for (int i = 0; i < std::max(1, readers); ++i) {
        threads.emplace_back([&] {
            // Each reader thread has a TrackInfoReader of its own.
            TrackInfoReader reader(lists);
            while (Pipeline::Item *item = pipeline.take())
                pipeline.done(item, readForScan(request, reader, item->path));
        });
    }

    int added = 0;
    // Index of the next item to hand on; an item read out of order waits until every item before
    // it is handed on.
    size_t next = 0;
    QString lastFolder;
    if (entered)
        entered(QFileInfo(request.folder).absoluteFilePath());
    for (;;) {
        std::optional<TrackInfo> entry;
        QString folder;
        Pipeline::Kind kind = Pipeline::Kind::File;
        {
            std::unique_lock lock(pipeline.mutex);
            // Wakes for an abort, for the head item becoming read, or for a finished walk with
            // everything handed on.
            pipeline.changed.wait(lock, [&] {
                return pipeline.aborted() || (next < pipeline.items.size() && pipeline.items[next].read) ||
                       (pipeline.walked && next >= pipeline.items.size());
            });
            if (pipeline.aborted() || next >= pipeline.items.size())
                break;
            Pipeline::Item &item = pipeline.items[next++];
            // The entry is moved out under the lock and the callbacks run after it is released, so
            // a slow callback does not stall the walker and the readers.
            entry = std::move(item.entry);
            folder = item.folder;
            kind = item.kind;
            item.path.clear(); // done with: long scans keep no more than they must
        }
        if (entered && folder != lastFolder) {
            lastFolder = folder;
            entered(folder);
        }
        if (kind != Pipeline::Kind::File) {
            if (unnamable)
                unnamable(kind == Pipeline::Kind::UnnamableFolder);
        } else if (entry) {
            ++added;
            found(std::move(*entry));
        }
    }
    // On abort, this wakes walker-blocked readers so take returns null and the joins below can
    // finish.
    pipeline.changed.notify_all();
    for (std::thread &t : threads)
        t.join();
    return added;
}

FolderScanner::FolderScanner(PlaylistSet &playlists, const Options &options, QObject *parent)
    : QObject(parent), m_playlists(playlists), m_options(options)
{
    trackPlaylists();
}

FolderScanner::~FolderScanner()
{
    // Clearing the queue and setting the flag before the join makes the running scan stop soon
    // instead of running to its end.
    m_queue.clear();
    if (m_abort)
        m_abort->store(true);
    joinWorker();
}

void FolderScanner::trackPlaylists()
{
    // The playlist a scan adds to keeps its identity while tabs move around it.
    connect(&m_playlists, &PlaylistSet::playlistsSwapped, this, [this](int a, int b) {
        if (m_target == a)
            m_target = b;
        else if (m_target == b)
            m_target = a;
    });
    connect(&m_playlists, &PlaylistSet::playlistInserted, this, [this](int index) {
        // An insertion at or before the target shifts it: target 2 and an insertion at 2 give 3.
        if (m_target >= index)
            ++m_target;
    });
    connect(&m_playlists, &PlaylistSet::playlistRemoved, this, [this](int index) {
        // When the target is removed, the scan goes on but deliver drops its entries.
        if (m_target == index)
            m_target = -1;
        else if (m_target > index)
            --m_target;
    });
    connect(&m_playlists, &PlaylistSet::playlistsReset, this, [this] { m_target = -1; });
}

void FolderScanner::start(ScanRequest request, int playlist)
{
    // Any negative playlist resolves to the displayed one when queued, not when the scan runs.
    m_queue.push_back({std::move(request), playlist < 0 ? m_playlists.current() : playlist});
    // A job queued while another runs is started by deliver's runNext.
    if (!m_running)
        runNext();
}

void FolderScanner::abort()
{
    // The queue is emptied first, so the aborted scan's final deliver finds nothing to start.
    m_queue.clear();
    if (m_abort)
        m_abort->store(true);
}

void FolderScanner::finish()
{
    while (m_running) {
        // Sampled before the join: without a worker, no posted final batch can end the scan, so
        // the loop must stop.
        const bool working = m_worker.joinable();
        joinWorker();
        // The worker's batches wait as posted calls; the last one ends the scan
        // and starts the next queued one.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!working)
            break; // nothing left that could end it
    }
}

void FolderScanner::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void FolderScanner::runNext()
{
    // The previous worker has already posted its final batch, so this join does not block for
    // long.
    joinWorker();
    if (m_queue.empty())
        return;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();

    m_running = true;
    // Kept so the end of the scan restores the busy state the playlists had, rather than clearing
    // it.
    m_wasBusy = m_playlists.isBusy();
    m_playlists.setBusy(true);
    m_target = job.playlist;
    m_count = 0;
    m_skippedFiles = m_skippedFolders = 0;
    // A fresh flag per scan; the worker holds its own shared pointer, so replacing this one later
    // does not touch it.
    m_abort = std::make_shared<std::atomic_bool>(false);
    const quint64 scan = ++m_scan;
    emit started(job.request.folder);
    emit countChanged(0);

    auto known = std::make_shared<QSet<QString>>();
    // Paths come from the target only when known files are to be skipped and the target index is
    // valid.
    if (job.request.skipKnownFiles && m_target >= 0 && m_target < m_playlists.count())
        known->unite(m_playlists.at(m_target).pathSet());
    const ExtensionLists lists = ExtensionLists::from(m_options);
    m_worker = std::thread([this, scan, request = job.request, lists, known, abort = m_abort] {
        std::vector<TrackInfo> batch;
        Skipped skipped;
        QDeadlineTimer flushAt(50);
        // Entries reach the window in small batches: one repaint for many files.
        auto flush = [&](bool done) {
            QMetaObject::invokeMethod(
                this,
                [this, scan, b = std::move(batch), skipped, done]() mutable {
                    deliver(scan, std::move(b), skipped, done);
                },
                Qt::QueuedConnection);
            // A moved-from vector is reset to a known empty state before it fills again.
            batch = {};
            flushAt.setRemainingTime(50);
        };
        scanFolder(
            request, lists,
            [&](TrackInfo info) {
                batch.push_back(std::move(info));
                // A batch goes out once 50 ms have passed since the last flush or 256 entries
                // wait; skipped counts travel with the next batch or the final one.
                if (flushAt.hasExpired() || batch.size() >= 256)
                    flush(false);
            },
            [this](const QString &folder) {
                QMetaObject::invokeMethod(this, [this, folder] { emit folderEntered(folder); }, Qt::QueuedConnection);
            },
            request.skipKnownFiles ? known.get() : nullptr, abort.get(), defaultScanReaders(),
            [&](bool folder) { ++(folder ? skipped.folders : skipped.files); });
        // The final flush is always sent, even empty, because done=true is what ends the scan in
        // deliver.
        flush(true);
    });
}

void FolderScanner::deliver(quint64 scan, std::vector<TrackInfo> batch, Skipped skipped, bool done)
{
    // Batches of an older scan carry a smaller number and are ignored.
    if (scan != m_scan)
        return;
    // The worker sends running totals, so they are compared and replaced, never added.
    if (skipped.files != m_skippedFiles || skipped.folders != m_skippedFolders) {
        m_skippedFiles = skipped.files;
        m_skippedFolders = skipped.folders;
        emit skippedChanged(m_skippedFiles, m_skippedFolders);
    }
    // With no valid target, the entries are dropped and the count stays as it was.
    if (!batch.empty() && m_target >= 0 && m_target < m_playlists.count()) {
        m_playlists.addEntries(m_target, batch);
        m_count += int(batch.size());
        emit countChanged(m_count);
    }
    if (!done)
        return;
    const bool aborted = m_abort && m_abort->load();
    m_running = false;
    m_playlists.setBusy(m_wasBusy);
    // The worker posted this call as its last act, so it has ended or is about to.
    joinWorker();
    emit finished(m_count, aborted);
    // Chains straight into the next queued scan, if any.
    runNext();
}

} // namespace tavlo
