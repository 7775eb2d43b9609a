#pragma once

#include "settings/Options.h"
#include "support/TestUtil.h"

#include <memory>

namespace tavlo::test {

// An options store of its own, loaded with every default, on a 1920x1080 screen.
inline std::unique_ptr<Options> freshOptions(const QString &name)
{
    auto o = std::make_unique<Options>(freshDir(name) + QStringLiteral("/options.ini"),
                                       OptionsContext{QStringLiteral("/opt/tavlo"), sandbox(), 1920, 1080});
    o->load();
    return o;
}

} // namespace tavlo::test
