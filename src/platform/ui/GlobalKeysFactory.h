#pragma once

#include "platform/GlobalKeys.h"

#include <memory>

namespace tavlo {

// The keys this desktop can give: grabs on X11, the shortcuts portal on
// Wayland where there is one, nothing elsewhere.
std::unique_ptr<GlobalKeys> makeGlobalKeys(QObject *parent = nullptr);

} // namespace tavlo
