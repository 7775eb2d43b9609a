#pragma once

#include "app/Commands.h"

#include <functional>

class QAction;

namespace tavlo {

// How a part of the main window reaches a command's action (its checked
// state, its enabled state) without knowing who made it.
using ActionLookup = std::function<QAction *(Command)>;

} // namespace tavlo
