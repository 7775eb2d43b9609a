#pragma once

#include "FeatureModule.h"

namespace tavlo {

// Snapshots of the playing video: "Snapshot" of the Tools menu, the tool
// bar and its key, which want a playlist to exist, and the video menu's own,
// which does not.
class SnapshotModule : public FeatureModule {
public:
    SnapshotModule(Services &services, MainWindow &window);

    // "Create folders from file names": for this run only, off at each start.
    void setCreateFoldersFromFileNames(bool on) { m_createFolders = on; }
    bool createsFoldersFromFileNames() const { return m_createFolders; }

private:
    void take();

    bool m_createFolders = false;
};

} // namespace tavlo
