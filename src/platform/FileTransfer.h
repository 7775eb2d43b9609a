#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace tavlo {

enum class TransferKind { Copy, Move };

// What became of the files given to transferFiles.
struct TransferResult {
    struct Done {
        QString source;
        QString target;
    };
    std::vector<Done> done;
    // Files left where they were because the folder already holds a file of
    // that name: nothing is ever overwritten.
    QStringList clashes;
    // "path: reason" for each file that could not be copied or moved.
    QStringList failures;
    // The user stopped it; files not reached yet are in no list.
    bool cancelled = false;
};

// Copies or moves each file into `folder` under its own name. A move within
// one file system is a rename; across file systems the file is copied and
// then removed. A copy is written under a hidden name and given its real name
// only when complete, so a cancelled or failed copy leaves nothing behind.
// Blocks; meant for a worker thread. `progress` (may be empty) hears the
// bytes done so far and the total, from the calling thread; `cancel` is read
// between blocks.
TransferResult transferFiles(TransferKind kind, const QStringList &sources, const QString &folder,
                             const std::atomic<bool> &cancel,
                             const std::function<void(qint64 done, qint64 total)> &progress = {});

// Copies or moves a file or a whole folder into `folder` under its own name,
// never replacing anything there: a name already taken is a clash. A folder
// moves by a rename on one file system; elsewhere it is copied and then
// removed once every file of it arrived. Blocks; meant for a worker thread.
TransferResult transferItem(TransferKind kind, const QString &source, const QString &folder,
                            const std::atomic<bool> &cancel);

} // namespace tavlo
