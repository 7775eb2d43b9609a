#pragma once

#include "FeatureModule.h"

#include <QStringList>

#include <memory>

namespace tavlo {

class AdvancedSearchWindow;

// Finding tracks: the advanced search over the loaded playlists, whose hits
// play at once, join the displayed playlist or fill a new one.
class SearchModule : public FeatureModule {
public:
    SearchModule(Services &services, MainWindow &window);
    ~SearchModule() override;

    AdvancedSearchWindow &advancedSearch() const { return *m_advanced; }

private:
    void add(const QStringList &paths);

    std::unique_ptr<AdvancedSearchWindow> m_advanced;
};

} // namespace tavlo
