/*
 * Installs the dispatcher handlers for sorting, shuffling, the entry clipboard, Send to, clearing
 * above the selection, dead-item and duplicate removal, and inverting the selection, each acting
 * on the displayed playlist. Work that needs a playlist's entries goes through
 * PlaylistSet::whenLoaded, and the callbacks hold a QPointer so that a destroyed controller is
 * skipped. Remove Dead Items, and Remove Duplicates on lists of kBackgroundFrom entries or more,
 * run a Check on a detached thread: startCheck or startDuplicates fill it, launch stores it in
 * m_check and starts the thread, the thread queues progress and finishCheck back through tell, and
 * finishCheck applies the result. A new Check is started only when m_check is empty, and the
 * playlist signals keep its playlist index current or drop it.
 */
#include "app/PlaylistEditCommands.h"

#include "app/CommandDispatcher.h"
#include "app/PlaylistCommands.h"
#include "app/PlaylistSelection.h"
#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

namespace tavlo {

namespace {

using C = Command;

// The playing mark and "#" columns have no field to sort by, and nothing lies past kLastColumn.
// sortByColumn refuses all three cases.
constexpr int kMarkColumn = 0;
constexpr int kNumberColumn = 2;
constexpr int kLastColumn = 12;

// The Sort menu's items and the list columns they stand for.
constexpr struct {
    // sortByColumn turns column c into Field(c - 1), so each item's column number decides its
    // field.
    Command command;
    int column;
} kSortItems[] = {{C::SortTitle, 1},    {C::SortArtist, 3},    {C::SortAlbum, 4},     {C::SortTrack, 5},
                  {C::SortYear, 6},     {C::SortDuration, 7},  {C::SortGenre, 8},     {C::SortFileName, 10},
                  {C::SortFilePath, 11}, {C::SortExt, 12}};

// Any stat failure counts as unreachable, including a permission error on a folder along the path.
bool reachable(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// One look at a playlist's files or one search for its repeated paths,
// shared with the thread that does it. The
// thread reaches the controller only through `receiver`, under the lock, so
// a controller that is gone or has given up on it hears nothing.
struct PlaylistEditCommands::Check {
    // Chooses which half of run() works: the path look fills `dead`, and the duplicate search
    // fills `later`.
    enum class Kind { DeadItems, Duplicates } kind = Kind::DeadItems;
    std::vector<std::string> paths; // set before the thread starts, then only read
    std::unordered_set<std::string> dead; // the thread's, until it reports the end
    EntryStore entries; // Duplicates: the playlist when asked
    QList<int> later; // Duplicates: the thread's answer
    bool changed = false; // the user-interface thread's: the entries changed meanwhile
    int playlist = -1; // the user-interface thread's: follows the tab as it moves
    // Atomic, so the user-interface thread can cancel without the lock while run() polls it.
    std::atomic<bool> cancelled{false};
    // Guards `receiver`. tell posts under it, and dropCheck and the destructor clear `receiver`
    // under it.
    std::mutex lock;
    PlaylistEditCommands *receiver = nullptr;
    // finishCheck compares this with the current Check, so a report from a dropped Check does
    // nothing.
    quint64 serial = 0; // tells this look from a later one

    void run();
    // Runs `f` with the controller on its own thread, if it still listens.
    void tell(std::function<void(PlaylistEditCommands &)> f)
    {
        // Holding the lock across the test and the post means `receiver` cannot be cleared between
        // them.
        std::lock_guard guard(lock);
        if (PlaylistEditCommands *r = receiver)
            QMetaObject::invokeMethod(r, [r, f = std::move(f)] { f(*r); }, Qt::QueuedConnection);
    }
};

void PlaylistEditCommands::Check::run()
{
    using Clock = std::chrono::steady_clock;
    if (kind == Kind::Duplicates) {
        const int total = entries.size();
        // Each progress call posts a count to the controller and hands back whether the Check is
        // still wanted.
        later = PlaylistSet::duplicateRows(entries, [this, total](int done) {
            tell([done, total](PlaylistEditCommands &r) { emit r.progress(done, total); });
            return !cancelled;
        });
        // A cancelled search reports no end, so its result is never applied.
        if (!cancelled)
            tell([serial = serial](PlaylistEditCommands &r) { r.finishCheck(serial); });
        return;
    }
    const int total = int(paths.size());
    // A folder that is not there takes its files with it: one look each,
    // which matters on a mount that answers slowly or not at all.
    std::unordered_map<std::string, bool> folders;
    auto last = Clock::now();
    for (int i = 0; i < total && !cancelled; ++i) {
        const std::string &path = paths[size_t(i)];
        const size_t slash = path.rfind('/');
        bool alive = true;
        // "/music/a/b.mp3" gives the folder "/music/a", which is looked at once and reused for
        // every later file in it. A path with no slash, or one whose only slash is the first
        // character, skips the folder look.
        if (slash != std::string::npos && slash > 0) {
            const auto [it, fresh] = folders.try_emplace(path.substr(0, slash), true);
            if (fresh)
                it->second = reachable(it->first);
            alive = it->second;
        }
        // A missing folder short-circuits, so its files are not looked at one by one.
        if (!alive || !reachable(path))
            dead.insert(path);
        // Progress is considered only every 64 paths (i = 63 is the 64th), and is posted only if
        // 100 ms have passed since the last report. This keeps a fast scan from flooding the event
        // queue.
        if ((i & 63) == 63 && Clock::now() - last > std::chrono::milliseconds(100)) {
            last = Clock::now();
            tell([done = i + 1, total](PlaylistEditCommands &r) { emit r.progress(done, total); });
        }
    }
    if (!cancelled)
        tell([serial = serial](PlaylistEditCommands &r) { r.finishCheck(serial); });
}

PlaylistEditCommands::PlaylistEditCommands(Parts parts, QObject *parent) : QObject(parent), m_(parts)
{
    CommandDispatcher &d = m_.commands;
    PlaylistSet &set = m_.playlists;
    for (const auto &item : kSortItems)
        d.setHandler(item.command, [this, column = item.column] { sortByColumn(column); });
    d.setHandler(C::Randomize, [this, &set] {
        if (set.current() < 0)
            return;
        // Randomize runs only once the playlist is loaded, and is skipped if the controller is
        // gone by then.
        set.whenLoaded(set.current(), [self = QPointer(this)](int playlist) {
            if (self)
                self->m_.playlists.shuffleEntries(playlist);
        });
    });
    d.setHandler(C::SortTabs, [&set] { set.sortPlaylists(); });
    d.setHandler(C::Cut, [this] { cut(); });
    d.setHandler(C::Copy, [this] { copy(); });
    d.setHandler(C::Paste, [this] { paste(); });
    // Paste starts disabled. setClipboard enables it whenever the clipboard holds entries.
    d.setEnabled(C::Paste, false);
    d.setHandler(C::SendToNewPlaylist, [this] { sendToNewPlaylist(); });
    d.setHandler(C::ClearListBeforeSelected, [this] { clearBeforeSelected(); });
    d.setHandler(C::RemoveDeadItems, [this] { removeDeadItems(); });
    d.setHandler(C::RemoveDuplicates, [this] { removeDuplicates(); });
    d.setHandler(C::InvertSelection, [this] { invertSelection(); });

    // A running look at the files follows its playlist's tab.
    connect(&set, &PlaylistSet::playlistInserted, this, [this](int index) {
        // An insertion at or before the checked playlist shifts it one place right.
        if (m_check && index <= m_check->playlist)
            ++m_check->playlist;
    });
    connect(&set, &PlaylistSet::playlistRemoved, this, [this](int index) {
        if (!m_check)
            return;
        // Removing the checked playlist cancels the Check, since there is nothing left to apply it
        // to.
        if (index == m_check->playlist)
            dropCheck();
        else if (index < m_check->playlist)
            --m_check->playlist;
    });
    connect(&set, &PlaylistSet::playlistsSwapped, this, [this](int a, int b) {
        if (m_check && m_check->playlist == a)
            m_check->playlist = b;
        else if (m_check && m_check->playlist == b)
            m_check->playlist = a;
    });
    connect(&set, &PlaylistSet::playlistsReset, this, [this] {
        if (m_check)
            dropCheck();
    });
    // A search for repeated paths answers in row numbers, which an edit
    // meanwhile makes stale.
    auto edited = [this](int playlist) {
        // Only Duplicates reads `changed`, in finishCheck. Dead items are removed by path, so
        // edits do not disturb them.
        if (m_check && m_check->playlist == playlist)
            m_check->changed = true;
    };
    connect(&set, &PlaylistSet::entriesInserted, this, edited);
    connect(&set, &PlaylistSet::entriesRemoved, this, edited);
    connect(&set, &PlaylistSet::entriesReordered, this, edited);
    connect(&set, &PlaylistSet::entryChanged, this, edited);
}

PlaylistEditCommands::~PlaylistEditCommands()
{
    // The thread's own shared_ptr keeps the Check alive after this object is gone. Clearing
    // `receiver` under the lock stops any further tell.
    if (m_check) {
        // The thread may be stuck on a dead mount: it is left to end alone.
        std::lock_guard guard(m_check->lock);
        m_check->receiver = nullptr;
        m_check->cancelled = true;
    }
}

bool PlaylistEditCommands::refused(int playlist)
{
    const EditResult r = m_.playlists.editable(playlist);
    // Only Blocked refuses. Other results return false, so callers still make their own current <
    // 0 tests.
    if (r != EditResult::Blocked)
        return false;
    m_.playlistCommands.refuse(r);
    return true;
}

void PlaylistEditCommands::sortByColumn(int column)
{
    PlaylistSet &set = m_.playlists;
    if (column <= kMarkColumn || column == kNumberColumn || column > kLastColumn || set.current() < 0)
        return;
    // The flip comes before each sort. Starting from false, the first sort is ascending, and any
    // later click reverses the last direction whatever the column.
    m_ascending = !m_ascending;
    const Field field = Field(column - 1);
    // Leading-article handling applies only to the Artist field, and only with the option set.
    const bool ignoreThe = field == Field::Artist && m_.options.flag(opt::Playlist_Pref);
    // The field and direction are captured now, so a click made while the playlist loads keeps its
    // own direction.
    set.whenLoaded(set.current(), [self = QPointer(this), field, ascending = m_ascending, ignoreThe](int playlist) {
        if (self)
            self->m_.playlists.sortEntries(playlist, field, ascending, ignoreThe);
    });
}

void PlaylistEditCommands::setClipboard(EntryStore entries)
{
    m_clipboard = std::move(entries);
    m_.commands.setEnabled(C::Paste, !m_clipboard.isEmpty());
}

void PlaylistEditCommands::cut()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    if (refused(current))
        return;
    // A Cut with no displayed playlist empties the clipboard and disables Paste. A refused Cut
    // returns above and keeps it.
    setClipboard({});
    if (current < 0)
        return;
    const QList<int> rows = m_.selection->selectedRows();
    // The selection is cleared before the rows go, so it never names rows that no longer exist.
    m_.selection->clearSelection();
    EntryStore taken;
    set.takeRows(current, rows, &taken);
    setClipboard(std::move(taken));
}

void PlaylistEditCommands::copy()
{
    const PlaylistSet &set = m_.playlists;
    const int current = set.current();
    // Copying from an empty playlist leaves the clipboard as it was.
    if (current < 0 || set.entryCount(current) == 0)
        return;
    setClipboard(set.at(current).copyEntries(m_.selection->selectedRows()));
}

void PlaylistEditCommands::paste()
{
    if (!m_clipboard.isEmpty() && m_.playlists.current() >= 0)
        m_.playlists.appendEntries(m_.playlists.current(), m_clipboard);
}

void PlaylistEditCommands::sendTo(int playlist)
{
    if (playlist < 0 || playlist >= m_.playlists.count())
        return;
    // The copy must read the selection before selectPlaylist changes the displayed playlist.
    // paste() then appends to the new one.
    copy();
    m_.playlists.selectPlaylist(playlist);
    paste();
}

void PlaylistEditCommands::sendToNewPlaylist()
{
    copy();
    // New Playlist may ask for the name first; declined, nothing is pasted.
    const int before = m_.playlists.count();
    m_.commands.perform(C::NewPlaylist);
    // The count comparison tells whether NewPlaylist actually made a tab.
    if (m_.playlists.count() > before)
        paste();
}

void PlaylistEditCommands::clearBeforeSelected()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    const QList<int> selected = m_.selection->selectedRows();
    // The selection is in order, so first() is the smallest row. If it is 0, nothing lies above
    // it.
    if (current < 0 || selected.isEmpty() || selected.first() <= 0)
        return;
    const int first = selected.first();
    // QList(first) holds `first` zeros, and iota turns them into 0 to first-1. With {3, 5}
    // selected, rows 0 to 2 go and the selection becomes {0, 2}.
    QList<int> above(first);
    std::iota(above.begin(), above.end(), 0);
    if (set.takeRows(current, above) != EditResult::Done)
        return;
    QList<int> shifted;
    for (int row : selected)
        shifted << row - first;
    m_.selection->selectRows(shifted);
}

void PlaylistEditCommands::removeDuplicates()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    if (current < 0 || refused(current))
        return;
    set.whenLoaded(current, [self = QPointer(this)](int playlist) {
        if (!self)
            return;
        // Short lists, or any list while a Check is already running, are thinned at once on this
        // thread.
        if (self->m_.playlists.entryCount(playlist) >= kBackgroundFrom && !self->m_check)
            self->startDuplicates(playlist);
        else
            self->m_.playlists.removeDuplicates(playlist);
    });
}

void PlaylistEditCommands::invertSelection()
{
    const int current = m_.playlists.current();
    if (current < 0)
        return;
    QList<int> selected = m_.selection->selectedRows();
    std::sort(selected.begin(), selected.end());
    QList<int> others;
    auto next = selected.cbegin();
    // Walks the sorted selection alongside the rows. With 5 rows and {1, 3} selected, the result
    // is {0, 2, 4}.
    for (int row = 0, n = m_.playlists.entryCount(current); row < n; ++row) {
        while (next != selected.cend() && *next < row)
            ++next;
        if (next == selected.cend() || *next != row)
            others << row;
    }
    m_.selection->selectRows(others);
}

void PlaylistEditCommands::removeDeadItems()
{
    PlaylistSet &set = m_.playlists;
    const int current = set.current();
    // m_check is tested here and again in the callback, since a Check may start while the playlist
    // loads.
    if (current < 0 || refused(current) || m_check)
        return;
    set.whenLoaded(current, [self = QPointer(this)](int playlist) {
        if (self && !self->m_check)
            self->startCheck(playlist);
    });
}

void PlaylistEditCommands::startCheck(int playlist)
{
    auto check = std::make_shared<Check>();
    check->playlist = playlist;
    check->receiver = this;
    check->serial = ++m_checks;
    // Each path once; addresses (http://, cdda://, ...) are never dead.
    const EntryStore &store = m_.playlists.at(playlist).entries();
    std::unordered_set<std::string> unique;
    std::string path;
    for (int i = 0; i < store.size(); ++i) {
        const FieldText t = store.fieldText(i, Field::Path);
        // The two parts of FieldText are joined into one path string, reused across the loop.
        path.assign(t.first).append(t.second);
        if (path.empty())
            continue;
        // A path starting with '/' skips the address test, and an address is never looked at.
        if (path.front() != '/' && isAddress(QString::fromStdString(path)))
            continue;
        // Each path is added once, so repeated entries cost one look.
        if (unique.insert(path).second)
            check->paths.push_back(path);
    }
    const int total = int(check->paths.size());
    launch(std::move(check), total);
}

void PlaylistEditCommands::startDuplicates(int playlist)
{
    auto check = std::make_shared<Check>();
    check->kind = Check::Kind::Duplicates;
    check->playlist = playlist;
    check->receiver = this;
    check->serial = ++m_checks;
    check->entries = m_.playlists.at(playlist).entries();
    const int total = check->entries.size();
    launch(std::move(check), total);
}

void PlaylistEditCommands::launch(std::shared_ptr<Check> check, int total)
{
    // m_check is set before the thread starts, so isWorking() is true at once and a second Check
    // is refused.
    m_check = check;
    emit busyChanged(true);
    emit progress(0, total);
    // The thread is detached and never joined. It holds its own shared_ptr, so the Check outlives
    // both m_check and this object.
    std::thread([check] { check->run(); }).detach();
}

void PlaylistEditCommands::finishCheck(quint64 serial)
{
    // A missing or newer Check means this report is stale and is ignored.
    if (!m_check || m_check->serial != serial)
        return;
    // m_check is emptied before the result is applied, so the signals the edit raises find no
    // Check to update.
    const std::shared_ptr<Check> done = std::move(m_check);
    EditResult r = EditResult::Done;
    // Dead items are removed by path, so edits made during the look do not shift them.
    if (done->kind == Check::Kind::DeadItems)
        r = m_.playlists.removePaths(done->playlist, done->dead);
    else if (done->changed)
        r = m_.playlists.removeDuplicates(done->playlist); // once more, on the entries as they are now
    else if (!done->later.isEmpty())
        r = m_.playlists.removeRows(done->playlist, done->later);
    emit busyChanged(false);
    // Only a Blocked result is told to the user. Other outcomes end silently.
    if (r == EditResult::Blocked)
        m_.playlistCommands.refuse(r);
}

void PlaylistEditCommands::dropCheck()
{
    {
        // Under the lock, the thread's tell either has already posted or sees no receiver. Callers
        // test m_check before calling.
        std::lock_guard guard(m_check->lock);
        m_check->receiver = nullptr;
        m_check->cancelled = true;
    }
    m_check.reset();
    emit busyChanged(false);
}

} // namespace tavlo
