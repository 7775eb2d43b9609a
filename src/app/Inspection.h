#pragma once

#include <QStringList>

#include <optional>

namespace tavlo {

// The command-line inspection modes, for scripts and benchmarks:
//   --print-info PATH...  the entries adding each path would make
//   --scan FOLDER...      the entries a scan of each folder would make
// One line per entry, its twelve fields separated by tabs. No window, no
// display, no other player is contacted and nothing is written.
// Returns the exit code, or nothing when the arguments ask for no inspection.
std::optional<int> runInspection(const QStringList &arguments);

} // namespace tavlo
