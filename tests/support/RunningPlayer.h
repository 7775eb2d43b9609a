#pragma once

// The whole player in the test's process, on fresh options and playlists.
#include "app/Services.h"
#include "app/ui/Application.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavlo::test {

struct RunningPlayer {
    SingleInstance instance;
    std::unique_ptr<Application> app;

    // `name` keeps the instance apart from other tests'; `beforeStart` sets
    // what the start must already see.
    explicit RunningPlayer(const char *name, const std::function<void(Application &)> &beforeStart = {},
                           const QStringList &arguments = {})
        : instance(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid()))
    {
        QDir(paths::playlistsFolder()).removeRecursively();
        QFile::remove(paths::optionsFile());
        EXPECT_TRUE(instance.acquire());
        app = std::make_unique<Application>(instance, arguments);
        if (beforeStart)
            beforeStart(*app);
        app->start();
    }
    ~RunningPlayer()
    {
        app->shutdown();
        app.reset();
    }
    RunningPlayer(const RunningPlayer &) = delete;
    RunningPlayer &operator=(const RunningPlayer &) = delete;

    Options &options() { return app->services().options(); }
};

} // namespace tavlo::test
