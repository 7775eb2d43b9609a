/*
 * Resolves a program chosen in the settings and launches it detached with an argument list. It
 * returns a message for the user on failure and an empty string on success.
 */
#include "app/ExternalApp.h"

#include "platform/Launch.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tavlo {

QString startExternalProgram(const QString &program, const QStringList &arguments, const QString &setting)
{
    const QString wanted = program.trimmed();
    QString found;
    // A slash means a path, which must name an existing executable file; otherwise the name is
    // searched on PATH, and an empty name finds nothing.
    if (wanted.contains(QLatin1Char('/'))) {
        const QFileInfo info(wanted);
        if (info.isFile() && info.isExecutable())
            found = info.absoluteFilePath();
    } else if (!wanted.isEmpty()) {
        found = QStandardPaths::findExecutable(wanted);
    }
    if (found.isEmpty())
        return QStringLiteral("The external application \"%1\" was not found. Choose another one in Settings ▸ "
                              "Playback (\"%2\").")
            .arg(wanted, setting);
    if (!launchDetached(found, arguments))
        return QStringLiteral("The external application \"%1\" could not be started.").arg(found);
    return {};
}

QString openInExternalApp(const QString &program, const QString &file)
{
    // The setting text is what the not-found message names as the row to change.
    return startExternalProgram(program, {file}, QStringLiteral("External application to open:"));
}

} // namespace tavlo
