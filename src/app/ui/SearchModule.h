#pragma once

#include "FeatureModule.h"

#include <QStringList>

#include <memory>

namespace tavlo {

class AdvancedSearchWindow;
class DiskSearchWindow;

// Finding tracks: the search for media files on disk, scanned into the
// displayed playlist or a new one, and the advanced search over the loaded
// playlists, whose hits play at once, join the displayed playlist or fill a
// new one.
class SearchModule : public FeatureModule {
public:
    SearchModule(Services &services, MainWindow &window);
    ~SearchModule() override;

    AdvancedSearchWindow &advancedSearch() const { return *m_advanced; }
    DiskSearchWindow &diskSearch() const { return *m_disk; }

private:
    void add(const QStringList &paths);
    void searchDisk();
    void diskSearchDone();

    std::unique_ptr<AdvancedSearchWindow> m_advanced;
    std::unique_ptr<DiskSearchWindow> m_disk;
    bool m_diskScanning = false;
};

} // namespace tavlo
