#pragma once

#include "playlists/PlaylistEntry.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tavlo {

class Options;
class PlaylistSet;
struct ExtensionLists;

// What a folder scan adds.
struct ScanRequest {
    enum Mode { AllSupported = -1, Video = 1, Audio = 2, Custom = 3 };
    QString folder;
    int mode = AllSupported;
    qint64 minimumSize = 0; // bytes; not tested for AllSupported
    QString customList;     // "mp3; flac" or "*.mp3; *.flac"
    bool includeSubfolders = true;
    // Leave out files the playlist already holds ("Search new files", or the
    // duplicate option).
    bool skipKnownFiles = false;
};

// As many readers as the machine has cores, up to four: reading is part
// waiting for the disk, part parsing.
int defaultScanReaders();

// Walks one folder and reads each file that passes the request's filters,
// in name order, each subfolder where it comes. The walk and the reading run
// on threads of their own (`readers` of them read files at once); `found`
// hears each entry, in walk order, on the calling thread, and `entered` the
// folder of each entry as the entries move on to a new one. Stops soon after
// `abort` is set. `known` holds the paths to leave out and gains what is
// found. `unnamable` hears of each file the scan would have read and each
// subfolder it would have entered whose name is no valid UTF-8 (true for a
// folder): no text names them, so they are left out. Returns the number of
// entries found.
int scanFolder(const ScanRequest &request, const ExtensionLists &lists, const std::function<void(TrackInfo)> &found,
               const std::function<void(const QString &)> &entered = {}, QSet<QString> *known = nullptr,
               const std::atomic_bool *abort = nullptr, int readers = defaultScanReaders(),
               const std::function<void(bool folder)> &unnamable = {});
// Runs folder scans one after another on a thread of their own and appends
// what they find, in order, to the playlist each was started for, while the
// window stays live. The playlists are marked busy meanwhile, so none can be
// deleted under a scan.
class FolderScanner : public QObject {
    Q_OBJECT
public:
    FolderScanner(PlaylistSet &playlists, const Options &options, QObject *parent = nullptr);
    // Stops the running scan and waits for its thread.
    ~FolderScanner() override;

    // Queues a scan that adds to `playlist` (the displayed one when -1).
    void start(ScanRequest request, int playlist = -1);
    // Ends the running scan after its current file, and drops the queued ones.
    void abort();
    // Runs the running and the queued scans to their end and takes in what
    // they find without the event loop (at exit, so that nothing is lost).
    void finish();
    bool isRunning() const { return m_running; }
    // Entries the running (or last) scan added.
    int count() const { return m_count; }
    // Files and folders it left out because their names are no valid UTF-8.
    int skippedFiles() const { return m_skippedFiles; }
    int skippedFolders() const { return m_skippedFolders; }

signals:
    void started(const QString &folder);
    void folderEntered(const QString &folder);
    void countChanged(int count);
    void skippedChanged(int files, int folders);
    void finished(int added, bool aborted);

private:
    struct Job {
        ScanRequest request;
        int playlist = -1;
    };
    void runNext();
    struct Skipped {
        int files = 0;
        int folders = 0;
    };
    void deliver(quint64 scan, std::vector<TrackInfo> batch, Skipped skipped, bool done);
    void joinWorker();
    void trackPlaylists();

    PlaylistSet &m_playlists;
    const Options &m_options;
    std::deque<Job> m_queue;
    std::thread m_worker;
    std::shared_ptr<std::atomic_bool> m_abort;
    quint64 m_scan = 0;
    int m_target = -1;
    int m_count = 0;
    int m_skippedFiles = 0;
    int m_skippedFolders = 0;
    bool m_running = false;
    bool m_wasBusy = false;
};

} // namespace tavlo
