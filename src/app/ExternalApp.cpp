#include "app/ExternalApp.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tavlo {

QString openInExternalApp(const QString &program, const QString &file)
{
    const QString wanted = program.trimmed();
    QString found;
    if (wanted.contains(QLatin1Char('/'))) {
        const QFileInfo info(wanted);
        if (info.isFile() && info.isExecutable())
            found = info.absoluteFilePath();
    } else if (!wanted.isEmpty()) {
        found = QStandardPaths::findExecutable(wanted);
    }
    if (found.isEmpty())
        return QStringLiteral("The external application \"%1\" was not found. Choose another one in Settings ▸ "
                              "Playback (\"External application to open:\").")
            .arg(wanted);
    QProcess process;
    process.setProgram(found);
    process.setArguments({file});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return QStringLiteral("The external application \"%1\" could not be started.").arg(found);
    return {};
}

} // namespace tavlo
