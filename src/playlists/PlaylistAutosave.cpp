/*
 * Keeps the playlist folder in step with a PlaylistSet through one slot per playlist, which the
 * set's signals hold in the set's order. An edit raises a slot's version and arms a single-shot
 * timer. begin() plans a save and runs the commit on the one-thread worker over shared copies.
 * collect() then records, on this thread, which version each slot's file holds. A restore reads
 * the stored files on the same worker and hands them to the set through deliver(), and nothing is
 * saved until every file is in.
 */
#include "PlaylistAutosave.h"

#include "PlaylistSet.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace tavlo {

// One save: the commit to run, and for each file the slot id and version it was planned from. The
// worker writes outcome before setting done, and collect() reads outcome only after seeing done.
struct PlaylistAutosave::Job {
    StoreCommit commit;
    // Beside commit.files: which slot each file is for, at which version.
    std::vector<std::pair<quint64, quint64>> taken;
    CommitOutcome outcome;
    std::atomic<bool> done{false};
};

// Shared by the worker and this object: the worker reads files in `order`, checks `cancel` between
// files and queues each result in `ready` under `mutex`.
struct PlaylistAutosave::RestoreJob {
    struct Item {
        quint64 token;
        QString path;
    };
    struct Read {
        quint64 token;
        std::optional<Playlist> playlist;
    };
    std::vector<Item> order;
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::deque<Read> ready;
};

PlaylistAutosave::PlaylistAutosave(PlaylistSet &set, const PlaylistStore &store, QObject *parent)
    : QObject(parent), m_set(set), m_store(store)
{
    // One thread, so a restore and a save never overlap, and saves run one after another.
    m_worker.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PlaylistAutosave::begin);
    for (int i = 0; i < set.count(); ++i)
        m_slots.push_back(newSlot());

    // After a reset every slot is new, with no file and version above savedVersion, so the next
    // plan writes every playlist unless startRestore() marks them saved.
    connect(&set, &PlaylistSet::playlistsReset, this, [this] {
        m_slots.clear();
        for (int i = 0; i < m_set.count(); ++i)
            m_slots.push_back(newSlot());
        structureChanged();
    });
    connect(&set, &PlaylistSet::playlistInserted, this, [this](int index) {
        m_slots.insert(m_slots.begin() + index, newSlot());
        structureChanged();
    });
    connect(&set, &PlaylistSet::playlistRemoved, this, [this](int index) {
        m_slots.erase(m_slots.begin() + index);
        structureChanged();
    });
    connect(&set, &PlaylistSet::playlistsSwapped, this, [this](int a, int b) {
        // Swapping the slots keeps each playlist's version and file beside it.
        std::swap(m_slots.at(size_t(a)), m_slots.at(size_t(b)));
        structureChanged();
    });
    // A rename or a new current tab can change only the index; no version moves.
    connect(&set, &PlaylistSet::playlistRenamed, this, &PlaylistAutosave::structureChanged);
    connect(&set, &PlaylistSet::currentChanged, this, &PlaylistAutosave::structureChanged);
    connect(&set, &PlaylistSet::entriesInserted, this, [this](int playlist) { changed(playlist); });
    connect(&set, &PlaylistSet::entriesRemoved, this, [this](int playlist) { changed(playlist); });
    connect(&set, &PlaylistSet::entryChanged, this, [this](int playlist) { changed(playlist); });
    connect(&set, &PlaylistSet::entriesReordered, this, [this](int playlist) { changed(playlist); });
    // The playing mark is not kept in the files.
}

PlaylistAutosave::~PlaylistAutosave()
{
    if (m_restore)
        m_restore->cancel = true;
    m_worker.waitForDone();
}

PlaylistAutosave::Slot PlaylistAutosave::newSlot()
{
    Slot slot;
    slot.id = m_nextId++;
    return slot;
}

void PlaylistAutosave::restore()
{
    startRestore();
    finishRestore();
}

void PlaylistAutosave::startRestore()
{
    StoredIndex stored = m_store.loadIndex();
    auto job = std::make_shared<RestoreJob>();
    std::vector<Playlist> tabs;
    tabs.reserve(stored.files.size());
    for (const KeptFile &file : stored.files) {
        const quint64 token = m_nextId++;
        tabs.push_back(Playlist::loading(PlaylistStore::captionFor(file.name), token));
        job->order.push_back({token, m_store.pathOf(file.name)});
    }
    // The one the user sees first.
    if (stored.selected > 0 && size_t(stored.selected) < job->order.size())
        std::rotate(job->order.begin(), job->order.begin() + stored.selected,
                    job->order.begin() + stored.selected + 1);
    // Set before the reset: the reset's signals arm the timer, and begin() must then find a
    // restore under way.
    m_restore = job;
    m_set.reset(std::move(tabs), stored.selected);
    // The reset has just rebuilt the slots in stored order, so slot i gets stored file i and
    // counts as saved until it changes or its file does.
    for (size_t i = 0; i < m_slots.size() && i < stored.files.size(); ++i) {
        m_slots[i].file = stored.files[i];
        m_slots[i].savedVersion = m_slots[i].version;
    }
    m_index = stored.index;
    m_indexStamp = stored.indexStamp;
    if (job->order.empty()) {
        m_restore.reset();
        emit restored();
        return;
    }
    m_worker.start([this, job] {
        for (const RestoreJob::Item &item : job->order) {
            if (job->cancel)
                return;
            std::optional<Playlist> read = PlaylistStore::readPlaylistFile(item.path);
            {
                const std::lock_guard lock(job->mutex);
                job->ready.push_back({item.token, std::move(read)});
            }
            // Queued, so deliver() runs on this object's thread; a call that comes after an
            // earlier one emptied the queue hands nothing over.
            QMetaObject::invokeMethod(this, &PlaylistAutosave::deliver, Qt::QueuedConnection);
        }
    });
}

void PlaylistAutosave::deliver()
{
    const std::shared_ptr<RestoreJob> job = m_restore;
    if (!job)
        return;
    std::deque<RestoreJob::Read> ready;
    {
        const std::lock_guard lock(job->mutex);
        ready.swap(job->ready);
    }
    for (RestoreJob::Read &read : ready)
        m_set.finishLoading(read.token, std::move(read.playlist));
    // Done only when no tab is still loading and no later restore replaced this one; changes made
    // meanwhile are then saved.
    if (m_set.loadingCount() > 0 || m_restore != job)
        return;
    m_restore.reset();
    emit restored();
    if (m_pending)
        start();
}

void PlaylistAutosave::finishRestore()
{
    if (!m_restore)
        return;
    // Every read is queued by now, so this one deliver() hands them all over.
    m_worker.waitForDone();
    deliver();
}

void PlaylistAutosave::setEnabled(bool on)
{
    m_enabled = on;
    // Turning off keeps m_pending, so turning on again saves what changed meanwhile.
    if (!on)
        m_timer.stop();
    else if (m_pending)
        start();
}

void PlaylistAutosave::changed(int playlist)
{
    if (playlist >= 0 && size_t(playlist) < m_slots.size())
        ++m_slots[size_t(playlist)].version;
    structureChanged();
}

void PlaylistAutosave::structureChanged()
{
    m_pending = true;
    start();
}

void PlaylistAutosave::start()
{
    // Not restarted by later changes: a steady stream of edits is still saved
    // every delay.
    if (m_enabled && !m_timer.isActive())
        m_timer.start(m_delayMs);
}

void PlaylistAutosave::begin()
{
    // Until every playlist is in, the set does not say what the folder should hold.
    if (!m_enabled || m_restore)
        return;
    // collect() calls begin() again when this save ends, so the next save starts from the newest
    // state.
    if (m_job) {
        m_again = true;
        return;
    }
    auto job = std::make_shared<Job>();
    m_pending = false;
    if (!plan(*job))
        return;
    m_job = job;
    m_worker.start([this, job] {
        job->outcome = m_store.commit(job->commit);
        // Let go of the copies at once: an edit of a playlist still shared
        // with a copy has to copy its whole list first.
        for (StoreCommit::File &file : job->commit.files)
            file.content.reset();
        job->done = true;
        QMetaObject::invokeMethod(this, &PlaylistAutosave::collect, Qt::QueuedConnection);
    });
}

bool PlaylistAutosave::plan(Job &job)
{
    const IndexPlan index = PlaylistStore::indexFor(m_set);
    const QString folder = m_store.folder() + u'/';
    // Also rewritten when the index file's stamp no longer matches the one last written.
    job.commit.writeIndex = index.lines != m_index || FileStamp::of(m_store.indexPath()) != m_indexStamp;
    bool work = job.commit.writeIndex;
    for (size_t k = 0; k < index.playlists.size(); ++k) {
        const Slot &slot = m_slots.at(size_t(index.playlists[k]));
        StoreCommit::File file;
        file.name = index.lines.at(qsizetype(k));
        // A file changed or removed behind our back is written again too.
        const bool intact = slot.file.stamp.exists() && FileStamp::of(folder + slot.file.name) == slot.file.stamp;
        if (slot.version != slot.savedVersion || !intact) {
            // Copies share the entries' data until the set changes them.
            file.content = m_set.at(index.playlists[k]);
            work = true;
        } else {
            // Unchanged and intact: the file is kept, and it counts as work only when it is to be
            // kept under another name.
            file.from = slot.file.name;
            work = work || file.from != file.name;
        }
        job.commit.files.push_back(std::move(file));
        // The version at planning time: edits made while the worker writes leave version above
        // savedVersion, e.g. taken at 5 with edits up to 7, so they are saved next time.
        job.taken.emplace_back(slot.id, slot.version);
    }
    job.commit.index = index.lines;
    return work;
}

void PlaylistAutosave::apply(Job &job)
{
    const CommitOutcome &out = job.outcome;
    if (!out.ok)
        return; // what was not saved stays changed, for the next save
    QHash<quint64, size_t> written;
    for (size_t k = 0; k < job.taken.size(); ++k)
        written.insert(job.taken[k].first, k);
    for (Slot &slot : m_slots) {
        const auto it = written.constFind(slot.id);
        if (it == written.constEnd()) {
            slot.file = {}; // its file, if any, went with the save
            continue;
        }
        slot.file = {job.commit.files[*it].name, out.stamps.at(*it)};
        slot.savedVersion = job.taken[*it].second;
    }
    m_index = job.commit.index;
    m_indexStamp = out.indexStamp;
}

void PlaylistAutosave::collect()
{
    if (!m_job || !m_job->done)
        return;
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    apply(*job);
    if (job->outcome.ok)
        emit saved();
    else
        emit failed(job->outcome.error);
    // Set when begin() fired during this save: the next save starts now, without a new delay.
    if (std::exchange(m_again, false))
        begin();
}

bool PlaylistAutosave::finish(bool keep, QString *error)
{
    // The restore ends first, then timer and retries stop and the worker drains, so a save under
    // way is applied here without saved() or failed(); a queued collect() finds m_job empty.
    finishRestore();
    m_timer.stop();
    m_again = false;
    m_worker.waitForDone();
    if (m_job) {
        const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
        apply(*job);
    }
    m_pending = false;
    if (!keep) {
        for (Slot &slot : m_slots)
            slot.file = {};
        m_index.clear();
        m_indexStamp = {};
        return m_store.removeAll(error);
    }
    Job job;
    // Committed on the calling thread; true at once when the folder already matches.
    if (!plan(job))
        return true;
    job.outcome = m_store.commit(job.commit);
    apply(job);
    if (error)
        *error = job.outcome.error;
    return job.outcome.ok;
}

} // namespace tavlo
