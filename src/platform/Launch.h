#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tavlo {

// Starts `program` on its own, reading nothing from us; false when it could
// not be started. What it does then is its own affair.
inline bool launchDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace tavlo
