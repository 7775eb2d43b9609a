#include "FeatureModule.h"

#include "app/Services.h"

namespace tavlo {

CommandDispatcher &FeatureModule::commands() const
{
    return m_services.commands();
}

Options &FeatureModule::options() const
{
    return m_services.options();
}

Player &FeatureModule::player() const
{
    return m_services.player();
}

PlaylistSet &FeatureModule::playlists() const
{
    return m_services.playlists();
}

PlaybackClock &FeatureModule::clock() const
{
    return m_services.clock();
}

} // namespace tavlo
