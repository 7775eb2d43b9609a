#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavlo::test {

void setSandbox(const QString &path);
// The test binary's private folder; XDG_DATA_HOME and XDG_RUNTIME_DIR are inside it.
QString sandbox();
// A fresh empty folder inside the sandbox.
QString freshDir(const QString &name);

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &data);

// Runs the event loop until `done` holds or the time runs out.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

} // namespace tavlo::test
