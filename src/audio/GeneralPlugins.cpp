/*
 * Loads general-purpose plug-in libraries, gives each record its parent window and library handle,
 * and calls init, keeping each library beside its record so the record stays valid. Later calls
 * reach the kept records by load-order index. shutdown runs every quit before clearing the list,
 * which drops the libraries.
 */
#include "GeneralPlugins.h"

namespace tavlo {

GeneralPlugins::~GeneralPlugins()
{
    // If shutdown already ran, the list is empty, so no quit runs a second time.
    shutdown();
}

void GeneralPlugins::loadFolder(const QString &folder, void *parentWindow)
{
    for (const QString &path : pluginLibraryFiles(folder)) {
        std::shared_ptr<PluginLibrary> library = PluginLibrary::open(path);
        if (!library)
            continue;
        auto entry = reinterpret_cast<GetGeneralPurposePluginFunction>(library->symbol(GENERAL_PURPOSE_PLUGIN_ENTRY));
        // A library without the entry point, or whose entry returns null, is dropped, and its
        // shared pointer is released at the end of this pass.
        GeneralPurposePlugin *record = entry ? entry() : nullptr;
        if (!record)
            continue;
        record->parentWindow = parentWindow;
        record->libraryInstance = library->handle();
        // The plug-in stays whatever init answers, as the classic host kept it.
        if (record->init)
            record->init();
        // The library moves in with its record, so it stays loaded for as long as the record is
        // listed.
        m_plugins.push_back({std::move(library), record});
    }
}

QStringList GeneralPlugins::entries() const
{
    QStringList list;
    for (const Plugin &plugin : m_plugins) {
        const QString description = plugin.record->description ? QString::fromUtf8(plugin.record->description)
                                                                : QString();
        list << description + QLatin1String(" | ") + plugin.library->fileName();
    }
    return list;
}

bool GeneralPlugins::config(int index)
{
    if (index < 0 || index >= count() || !m_plugins[index].record->config)
        return false;
    m_plugins[index].record->config();
    return true;
}

void GeneralPlugins::shutdown()
{
    // Every quit runs before any library goes: one plug-in's quit may still
    // talk to another.
    for (const Plugin &plugin : m_plugins) {
        if (plugin.record->quit)
            plugin.record->quit();
    }
    m_plugins.clear();
}

} // namespace tavlo
