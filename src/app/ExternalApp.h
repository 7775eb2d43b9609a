#pragma once

#include <QString>

namespace tavlo {

// "Open in an external App": starts `program` (a path, or a name looked up
// on PATH) with `file` as its one argument, on its own and without a shell,
// so that spaces and quotes in either reach it unchanged. Returns what went
// wrong for the user to read, or an empty string once it has started.
QString openInExternalApp(const QString &program, const QString &file);

} // namespace tavlo
