#include "metadata/FolderScanner.h"

#include "metadata/MediaKinds.h"
#include "metadata/TrackInfoReader.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace tavlo {

namespace {

constexpr int kMaxDepth = 64;

bool isRecycleBin(const QString &name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("$recycle.bin") || lower == QLatin1String("recycler");
}

struct Walk {
    const ScanRequest &request;
    TrackInfoReader &reader;
    const std::function<void(TrackInfo)> &found;
    const std::function<void(const QString &)> &entered;
    QSet<QString> *known;
    const std::atomic_bool *abort;
    QSet<QString> visited;
    int added = 0;

    bool aborted() const { return abort && abort->load(std::memory_order_relaxed); }

    // The entry for one file by the request's mode; nothing when it is filtered out.
    std::optional<TrackInfo> read(const QFileInfo &file)
    {
        const QString path = file.absoluteFilePath();
        const int mode = request.mode;
        if (mode != ScanRequest::AllSupported && file.size() < request.minimumSize)
            return std::nullopt;
        switch (mode) {
        case ScanRequest::Video:
            return reader.measureVideo(path);
        case ScanRequest::Audio: {
            TrackInfoReader::ChainResult chain = reader.readWithTagReader(path, ReadRules::Scanning);
            return chain.matched ? chain.info : reader.measureAudio(path);
        }
        case ScanRequest::Custom: {
            if (!extensionListContains(request.customList, extensionText(path)))
                return std::nullopt;
            TrackInfoReader::ChainResult chain = reader.readWithTagReader(path, ReadRules::Scanning);
            if (chain.matched)
                return chain.info;
            const ExtensionLists &lists = reader.lists();
            const QString ext = extensionText(path);
            if (extensionListContains(lists.video, ext))
                return reader.measureVideo(path);
            if (extensionListContains(lists.audio, ext))
                return reader.measureAudio(path);
            TrackInfo plain = plainEntry(path);
            plain.bitrateKbps = 0;
            return plain;
        }
        default: {
            TrackInfoReader::ChainResult chain = reader.readWithTagReader(path, ReadRules::Scanning);
            if (chain.matched)
                return chain.info;
            const QString ext = extensionText(path);
            if (extensionListContains(reader.lists().video, ext))
                return reader.measureVideo(path);
            return reader.measureAudio(path);
        }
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
        for (const QFileInfo &item : items) {
            if (aborted())
                return;
            if (item.isDir()) {
                if (isRecycleBin(item.fileName()))
                    continue;
                if (entered)
                    entered(item.absoluteFilePath());
                if (request.includeSubfolders)
                    folder(item.absoluteFilePath(), depth + 1);
                continue;
            }
            if (!item.isFile())
                continue;
            const QString filePath = item.absoluteFilePath();
            if (known && known->contains(filePath))
                continue;
            std::optional<TrackInfo> info = read(item);
            if (!info)
                continue;
            if (known)
                known->insert(filePath);
            ++added;
            found(std::move(*info));
        }
    }
};

} // namespace

int scanFolder(const ScanRequest &request, TrackInfoReader &reader, const std::function<void(TrackInfo)> &found,
               const std::function<void(const QString &)> &entered, QSet<QString> *known,
               const std::atomic_bool *abort)
{
    Walk walk{request, reader, found, entered, known, abort, {}, 0};
    if (entered)
        entered(QFileInfo(request.folder).absoluteFilePath());
    walk.folder(request.folder, 0);
    return walk.added;
}

FolderScanner::FolderScanner(PlaylistSet &playlists, const Options &options, QObject *parent)
    : QObject(parent), m_playlists(playlists), m_options(options)
{
    trackPlaylists();
}

FolderScanner::~FolderScanner()
{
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
        if (m_target >= index)
            ++m_target;
    });
    connect(&m_playlists, &PlaylistSet::playlistRemoved, this, [this](int index) {
        if (m_target == index)
            m_target = -1;
        else if (m_target > index)
            --m_target;
    });
    connect(&m_playlists, &PlaylistSet::playlistsReset, this, [this] { m_target = -1; });
}

void FolderScanner::start(ScanRequest request, int playlist)
{
    m_queue.push_back({std::move(request), playlist < 0 ? m_playlists.current() : playlist});
    if (!m_running)
        runNext();
}

void FolderScanner::abort()
{
    m_queue.clear();
    if (m_abort)
        m_abort->store(true);
}

void FolderScanner::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void FolderScanner::runNext()
{
    joinWorker();
    if (m_queue.empty())
        return;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();

    m_running = true;
    m_wasBusy = m_playlists.isBusy();
    m_playlists.setBusy(true);
    m_target = job.playlist;
    m_count = 0;
    m_abort = std::make_shared<std::atomic_bool>(false);
    const quint64 scan = ++m_scan;
    emit started(job.request.folder);
    emit countChanged(0);

    auto known = std::make_shared<QSet<QString>>();
    if (job.request.skipKnownFiles && m_target >= 0 && m_target < m_playlists.count())
        known->unite(m_playlists.at(m_target).pathSet());
    const ExtensionLists lists = ExtensionLists::from(m_options);
    m_worker = std::thread([this, scan, request = job.request, lists, known, abort = m_abort] {
        TrackInfoReader reader(lists);
        std::vector<TrackInfo> batch;
        QDeadlineTimer flushAt(50);
        // Entries reach the window in small batches: one repaint for many files.
        auto flush = [&](bool done) {
            QMetaObject::invokeMethod(
                this, [this, scan, b = std::move(batch), done]() mutable { deliver(scan, std::move(b), done); },
                Qt::QueuedConnection);
            batch = {};
            flushAt.setRemainingTime(50);
        };
        scanFolder(
            request, reader,
            [&](TrackInfo info) {
                batch.push_back(std::move(info));
                if (flushAt.hasExpired() || batch.size() >= 256)
                    flush(false);
            },
            [this](const QString &folder) {
                QMetaObject::invokeMethod(this, [this, folder] { emit folderEntered(folder); }, Qt::QueuedConnection);
            },
            request.skipKnownFiles ? known.get() : nullptr, abort.get());
        flush(true);
    });
}

void FolderScanner::deliver(quint64 scan, std::vector<TrackInfo> batch, bool done)
{
    if (scan != m_scan)
        return;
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
    joinWorker();
    emit finished(m_count, aborted);
    runNext();
}

} // namespace tavlo
