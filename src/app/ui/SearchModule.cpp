#include "SearchModule.h"

#include "MainWindow.h"
#include "app/Services.h"
#include "metadata/FileAdder.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/AdvancedSearchWindow.h"

namespace tavlo {

SearchModule::SearchModule(Services &services, MainWindow &window)
    : FeatureModule(services, window), m_advanced(std::make_unique<AdvancedSearchWindow>(services.playlists(), &window))
{
    handle(Command::AdvancedSearch, [this] {
        m_advanced->show();
        m_advanced->raise();
        m_advanced->activateWindow();
    });
    connect(m_advanced.get(), &AdvancedSearchWindow::playRequested, this,
            [this](const QString &path) { this->services().playFileNow(path); });
    connect(m_advanced.get(), &AdvancedSearchWindow::addRequested, this, &SearchModule::add);
    connect(m_advanced.get(), &AdvancedSearchWindow::sendToNewPlaylistRequested, this, [this](const QStringList &paths) {
        // Named "Playlist N" without asking: the hits are already chosen.
        playlists().createPlaylist();
        add(paths);
    });
}

SearchModule::~SearchModule() = default;

void SearchModule::add(const QStringList &paths)
{
    if (playlists().count() > 0)
        services().adder().addFiles(paths);
}

} // namespace tavlo
