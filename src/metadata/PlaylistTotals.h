#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace tavlo {

class PlaylistSet;
class TrackInfoReader;

// "512.00 KB", "1.00 MB", "2.50 GB": two decimals, the largest unit under 1024.
QString sizeText(quint64 bytes);
// The sum of "mm:ss" duration fields as days:hh:mm:ss ("0:01:05:03"); fields
// that are "-", too long or not numbers add nothing.
QString durationTotalText(const QStringList &durations);

// Adds up file sizes (and, for a whole playlist, durations) on a worker
// thread, so the list stays live however long it is. A newer calculation of
// the same kind supersedes an older one, whose result is dropped.
class SizeCalculator : public QObject {
    Q_OBJECT
public:
    explicit SizeCalculator(QObject *parent = nullptr);
    ~SizeCalculator() override;

    // The selected entries' files.
    void startSelection(const QStringList &paths);
    // A whole playlist: its paths and duration fields, taken now.
    void startPlaylist(const QStringList &paths, const QStringList &durations);
    // Drops what is running: nothing is reported after.
    void cancel();

signals:
    void selectionReady(const QString &sizeText);
    // The duration total + "   [" + the size + "]".
    void playlistReady(const QString &text);

private:
    std::shared_ptr<std::atomic<quint64>> m_selection;
    std::shared_ptr<std::atomic<quint64>> m_playlist;
};

// Reads the six tag fields of the given entries again; entries whose file
// cannot be read, or whose format has no tags, keep theirs. `progress` hears
// each entry done and may stop the run by returning false. Returns the
// number of entries updated.
int rescanTags(PlaylistSet &set, int playlist, const QList<int> &entries, TrackInfoReader &reader,
               const std::function<bool(int done)> &progress = {});

// A new playlist with a copy of every entry of `playlist` that lacks a tag
// field ("-" counts as present). Returns its index, -1 when nothing lacks one.
int collectMissingTags(PlaylistSet &set, int playlist);

} // namespace tavlo
