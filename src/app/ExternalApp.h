#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// Starts `program` (a path, or a name looked up on PATH) with `arguments`,
// on its own and without a shell, so that spaces and quotes in any of them
// reach it unchanged. Returns what went wrong for the user to read (naming
// `setting`, the settings row where the program is chosen), or an empty
// string once it has started.
QString startExternalProgram(const QString &program, const QStringList &arguments, const QString &setting);

// "Open in an external App": the program with `file` as its one argument.
QString openInExternalApp(const QString &program, const QString &file);

} // namespace tavlo
