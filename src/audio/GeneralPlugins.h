#pragma once

#include "GeneralPluginApi.h"
#include "PluginLibrary.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tavlo {

// The Winamp general-purpose plug-ins: libraries in one folder exporting
// winampGetGeneralPurposePlugin. Loaded once, never unloaded before
// shutdown(). Used from the user interface thread only.
class GeneralPlugins {
public:
    GeneralPlugins() = default;
    // Shuts down what is still loaded.
    ~GeneralPlugins();

    GeneralPlugins(const GeneralPlugins &) = delete;
    GeneralPlugins &operator=(const GeneralPlugins &) = delete;

    // Loads every `*.so` of `folder` (relative: inside the program folder) in
    // file name order and keeps those exporting the entry point with a
    // record: sets the record's parent window and library instance, then
    // calls init. Adds to what is loaded already.
    void loadFolder(const QString &folder, void *parentWindow);

    int count() const { return int(m_plugins.size()); }
    // "description | file name" for each kept plug-in, in load order.
    QStringList entries() const;
    // Calls the plug-in's config; false for a bad index or a record without one.
    bool config(int index);
    // Calls every quit in load order, then unloads the libraries.
    void shutdown();

private:
    struct Plugin {
        std::shared_ptr<PluginLibrary> library;
        GeneralPurposePlugin *record;
    };
    std::vector<Plugin> m_plugins;
};

} // namespace tavlo
