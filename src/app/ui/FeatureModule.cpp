/*
 * Records each command a module handles, so its destructor can clear those handlers. The other
 * methods are shortcuts to the shared services.
 */
#include "FeatureModule.h"

#include "app/CommandDispatcher.h"
#include "app/Services.h"

namespace tavlo {

FeatureModule::~FeatureModule()
{
    // An empty handler clears the command, so the dispatcher no longer calls into this module.
    for (Command c : m_handled)
        m_services.commands().setHandler(c, {});
}

void FeatureModule::handle(Command c, std::function<void()> handler)
{
    m_services.commands().setHandler(c, std::move(handler));
    m_handled.push_back(c);
}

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
