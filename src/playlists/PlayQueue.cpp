/*
 * Keeps the queue as a vector of self-contained QueuedItem copies and reports every change through
 * row signals, inserted, removed or swapped, that a view can mirror. Each signal is sent after the
 * vector has changed. takeNext is how playback consumes the queue, and it honours the suspended
 * flag.
 */
#include "PlayQueue.h"

#include "PlaylistSet.h"

#include <algorithm>

namespace tavlo {

std::optional<QueuedItem> QueuedItem::fromEntry(const PlaylistSet &set, int playlist, int entry)
{
    // Bad indexes give nullopt rather than reaching into the set.
    if (playlist < 0 || playlist >= set.count() || entry < 0 || entry >= set.entryCount(playlist))
        return std::nullopt;
    const Playlist &p = set.at(playlist);
    QueuedItem item;
    item.caption = p.field(entry, Field::Title);
    if (item.caption.isEmpty())
        item.caption = p.field(entry, Field::FileName);
    item.playlist = p.name;
    item.path = p.field(entry, Field::Path);
    item.duration = p.field(entry, Field::Duration);
    item.fields = p.entryFields(entry);
    return item;
}

PlayQueue::PlayQueue(QObject *parent) : QObject(parent) {}

void PlayQueue::append(const QueuedItem &item)
{
    m_items.push_back(item);
    emit itemsInserted(count() - 1, 1);
}

int PlayQueue::appendEntries(const PlaylistSet &set, int playlist, const QList<int> &entries)
{
    // One signal covers the whole batch, and skipped entries leave no gap: three entries with one
    // bad give rows first and first+1, and 2 is returned.
    const int first = count();
    for (int entry : entries)
        if (auto item = QueuedItem::fromEntry(set, playlist, entry))
            m_items.push_back(std::move(*item));
    const int added = count() - first;
    if (added > 0)
        emit itemsInserted(first, added);
    return added;
}

void PlayQueue::remove(const QList<int> &rows)
{
    std::vector<int> sorted;
    for (int r : rows)
        if (r >= 0 && r < count())
            sorted.push_back(r);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // From the bottom up, one contiguous run at a time, so every signal's rows
    // are still valid when it is sent.
    while (!sorted.empty()) {
        const int last = sorted.back();
        int first = last;
        sorted.pop_back();
        // Example: rows 1, 2, 3 and 7 remove row 7 first, then rows 1..3 as one run with first 1
        // and count 3.
        while (!sorted.empty() && sorted.back() == first - 1) {
            first = sorted.back();
            sorted.pop_back();
        }
        m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
        emit itemsRemoved(first, last - first + 1);
    }
}

void PlayQueue::clear()
{
    if (m_items.empty())
        return;
    const int n = count();
    m_items.clear();
    emit itemsRemoved(0, n);
}

bool PlayQueue::moveUp(int row)
{
    if (row <= 0 || row >= count())
        return false;
    std::swap(m_items[size_t(row - 1)], m_items[size_t(row)]);
    emit itemsSwapped(row - 1, row);
    return true;
}

bool PlayQueue::moveDown(int row)
{
    // Swaps row with row+1 by moving the lower one up; a row+1 past the end makes moveUp refuse.
    return row >= 0 && moveUp(row + 1);
}

void PlayQueue::setSuspended(bool on)
{
    if (m_suspended == on)
        return;
    m_suspended = on;
    emit suspendedChanged(on);
}

std::optional<QueuedItem> PlayQueue::takeNext()
{
    if (m_suspended || m_items.empty())
        return std::nullopt;
    // Moved out before the erase, so the caller gets the row without a copy.
    QueuedItem head = std::move(m_items.front());
    m_items.erase(m_items.begin());
    emit itemsRemoved(0, 1);
    return head;
}

} // namespace tavlo
