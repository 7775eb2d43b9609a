/*
 * Builds the status-line texts for file sizes and summed durations, and edits playlist tag fields.
 * SizeCalculator keeps one generation counter for each kind of total. Each start bumps the counter
 * and hands the new value to a task on the global thread pool. The task checks the value while
 * walking files and again on the main thread before emitting, so only the newest run of each kind
 * reports. rescanTags and collectMissingTags work on a PlaylistSet directly and synchronously.
 */
#include "metadata/PlaylistTotals.h"

#include "metadata/TrackInfoReader.h"
#include "playlists/PlaylistSet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace tavlo {

QString sizeText(quint64 bytes)
{
    // Always "1.50 KB": the status line's texts do not follow the locale.
    auto two = [](double value, const char *unit) {
        return QString::number(value, 'f', 2) + QLatin1Char(' ') + QLatin1String(unit);
    };
    // Integer division picks the unit: 1536 bytes is 1 KiB, under 1024, so "1.50 KB"; 5 MiB is
    // 5120 KiB, past it, but 5 MiB is under 1024, so "5.00 MB". Past 1024 GB the GB figure simply
    // grows.
    if (bytes / 1024 < 1024)
        return two(double(bytes) / 1024.0, "KB");
    if (bytes / 1024 / 1024 < 1024)
        return two(double(bytes) / 1048576.0, "MB");
    return two(double(bytes) / 1073741824.0, "GB");
}

QString durationTotalText(const QStringList &durations)
{
    qint64 minutes = 0, seconds = 0;
    for (const QString &d : durations) {
        // Only texts of up to seven characters pass. Minutes and the two characters after the
        // colon are summed apart and carried at the end: "3:45" and "62:30" add to 65 minutes and
        // 75 seconds, which become "0:01:06:15".
        if (d == QLatin1String("-") || d.size() >= 8)
            continue;
        const qsizetype colon = d.indexOf(u':');
        if (colon < 0)
            continue;
        bool okM = false, okS = false;
        const qint64 m = d.left(colon).toLongLong(&okM);
        const qint64 s = d.mid(colon + 1, 2).toLongLong(&okS);
        if (okM)
            minutes += m;
        if (okS)
            seconds += s;
    }
    minutes += seconds / 60;
    seconds %= 60;
    qint64 hours = minutes / 60;
    minutes %= 60;
    const qint64 days = hours / 24;
    hours %= 24;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(days)
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

namespace {

quint64 totalSize(const QStringList &paths, const std::atomic<quint64> &generation, quint64 mine)
{
    quint64 total = 0;
    for (const QString &p : paths) {
        // Checked before each file so a superseded run stops early; the zero it then returns is
        // never shown, because the generation no longer matches when it reaches the main thread.
        if (generation.load(std::memory_order_relaxed) != mine)
            return 0;
        const QFileInfo info(p);
        if (info.isFile())
            total += quint64(info.size());
    }
    return total;
}

} // namespace

SizeCalculator::SizeCalculator(QObject *parent)
    : QObject(parent), m_selection(std::make_shared<std::atomic<quint64>>(0)),
      m_playlist(std::make_shared<std::atomic<quint64>>(0))
{
}

SizeCalculator::~SizeCalculator()
{
    cancel();
}

void SizeCalculator::cancel()
{
    // Bumping both counters makes every pending task's number stale, so their results are dropped;
    // the destructor relies on this.
    ++*m_selection;
    ++*m_playlist;
}

void SizeCalculator::startSelection(const QStringList &paths)
{
    const quint64 mine = ++*m_selection;
    // The task holds its own shared_ptr to the counter, so the atomic outlives the calculator if
    // the calculator is deleted first.
    QThreadPool::globalInstance()->start([generation = m_selection, mine, paths, self = QPointer(this)] {
        const quint64 bytes = totalSize(paths, *generation, mine);
        // Reported on the window's thread, and only if nothing newer started.
        QMetaObject::invokeMethod(qApp, [generation, mine, self, text = sizeText(bytes)] {
            // With qApp as context the lambda is queued onto the application's thread; self is
            // null there once the calculator has been deleted.
            if (self && generation->load() == mine)
                emit self->selectionReady(text);
        });
    });
}

void SizeCalculator::startPlaylist(const QStringList &paths, const QStringList &durations)
{
    const quint64 mine = ++*m_playlist;
    QThreadPool::globalInstance()->start([generation = m_playlist, mine, paths, durations, self = QPointer(this)] {
        const quint64 bytes = totalSize(paths, *generation, mine);
        const QString text = durationTotalText(durations) + QStringLiteral("   [") + sizeText(bytes) + u']';
        QMetaObject::invokeMethod(qApp, [generation, mine, self, text] {
            if (self && generation->load() == mine)
                emit self->playlistReady(text);
        });
    });
}

int rescanTags(PlaylistSet &set, int playlist, const QList<int> &entries, TrackInfoReader &reader,
               const std::function<bool(int)> &progress)
{
    int updated = 0, done = 0;
    for (int entry : entries) {
        // Indexes are checked for each entry; out-of-range ones are skipped without counting
        // toward progress.
        if (playlist < 0 || playlist >= set.count() || entry < 0 || entry >= set.entryCount(playlist))
            continue;
        if (const auto tags = reader.readTags(set.field(playlist, entry, Field::Path))) {
            const std::pair<Field, QString> fields[] = {{Field::Title, tags->title}, {Field::Artist, tags->artist},
                                                        {Field::Album, tags->album}, {Field::Track, tags->track},
                                                        {Field::Year, tags->year},   {Field::Genre, tags->genre}};
            // Only fields that differ are written, yet every entry whose tags could be read counts
            // as updated.
            for (const auto &[field, text] : fields)
                if (set.field(playlist, entry, field) != text)
                    set.setField(playlist, entry, field, text);
            ++updated;
        }
        // done counts handled entries, so a false return stops the run after the current entry.
        if (progress && !progress(++done))
            break;
    }
    return updated;
}

int collectMissingTags(PlaylistSet &set, int playlist)
{
    if (playlist < 0 || playlist >= set.count())
        return -1;
    const Playlist &source = set.at(playlist);
    QStringList lines;
    for (int i = 0; i < source.entryCount(); ++i) {
        bool missing = false;
        for (Field f : {Field::Title, Field::Artist, Field::Album, Field::Track, Field::Year, Field::Genre})
            missing = missing || source.field(i, f).isEmpty();
        if (missing)
            lines += source.entryFields(i);
    }
    // The new playlist is created only once something is found, so a run with nothing missing
    // leaves the set unchanged.
    if (lines.isEmpty())
        return -1;
    const int created = set.createPlaylist();
    set.appendLines(created, lines);
    return created;
}

} // namespace tavlo
