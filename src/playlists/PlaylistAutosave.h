#pragma once

#include "PlaylistStore.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <vector>

namespace tavlo {

class PlaylistSet;

// Keeps the playlist folder in step with the set while the player runs: a
// change starts a short delay, after which every playlist that changed (and
// only those) is written, together with the index when the tabs changed.
// Files that did not change are left alone. The writing runs on a worker
// over copies of the changed playlists, so the user goes on meanwhile.
class PlaylistAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultDelayMs = 2000;

    PlaylistAutosave(PlaylistSet &set, const PlaylistStore &store, QObject *parent = nullptr);
    ~PlaylistAutosave() override;

    // Restores the stored set into the playlists; what it restored counts as
    // saved. In the background, the tabs are there at once and each playlist
    // (the selected one first) is read on the worker and filled in when it
    // arrives; finishRestore() waits for the rest. Nothing is saved meanwhile.
    void restore();
    void startRestore();
    void finishRestore();
    bool isRestoring() const { return m_restore != nullptr; }
    // Off: nothing is written while the player runs; changes are still
    // followed, so turning it on again saves them.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void setDelay(int ms) { m_delayMs = ms; }
    bool isSaving() const { return m_job != nullptr; }

    // At exit (and before a power action): waits for a save under way, then
    // writes what is left, or with `keep` off removes every kept playlist.
    bool finish(bool keep, QString *error = nullptr);

signals:
    // Every restored playlist is in.
    void restored();
    // A save during the run ended.
    void saved();
    void failed(const QString &error);

private:
    // What the folder holds for one playlist, beside it in the set.
    struct Slot {
        quint64 id = 0;
        quint64 version = 1; // counts changes; the file holds savedVersion
        quint64 savedVersion = 0;
        KeptFile file;
    };
    struct Job;
    struct RestoreJob;

    void changed(int playlist);
    void structureChanged();
    void start();
    void begin();
    // Builds the next save; false when the folder already matches the set.
    bool plan(Job &job);
    void apply(Job &job);
    void collect();
    void deliver();
    Slot newSlot();

    PlaylistSet &m_set;
    const PlaylistStore &m_store;
    std::vector<Slot> m_slots;
    quint64 m_nextId = 1;
    QStringList m_index;
    FileStamp m_indexStamp;
    bool m_enabled = true;
    bool m_pending = false;
    bool m_again = false;
    int m_delayMs = DefaultDelayMs;
    QTimer m_timer;
    std::shared_ptr<Job> m_job;
    std::shared_ptr<RestoreJob> m_restore;
    // Last: gone first, waiting for a save under way.
    QThreadPool m_worker;
};

} // namespace tavlo
