/*
 * Shows a file, or its properties, through a file manager that owns the FileManager1 name on the
 * given bus, or else through xdg-open. The bus call is asynchronous, so show and showProperties
 * return an empty string at once. A refusal that arrives later runs the same fallback and reports
 * that fallback's error through the failed signal.
 */
#include "platform/FileManager.h"

#include "platform/Launch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace tavlo {

namespace {
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

FileManager::FileManager(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

QString FileManager::show(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return ask(QStringLiteral("ShowItems"), absolute, [this, absolute] { return openFolder(absolute); });
}

QString FileManager::showProperties(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return ask(QStringLiteral("ShowItemProperties"), absolute, [this, absolute] { return open(absolute, absolute); });
}

QString FileManager::ask(const QString &method, const QString &absolute, std::function<QString()> fallback)
{
    // With no registered owner, the fallback runs now and its error goes straight back to the
    // caller.
    const bool owned = m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kService);
    if (!owned)
        return fallback();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    // The method takes a list of URIs and a startup id; the empty string passes no startup id.
    call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded())} << QString();
    // A file manager that starts up slowly must not hold the player up.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, fallback = std::move(fallback)] {
        // deleteLater, not delete, because the watcher is still emitting this signal.
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        const QString error = fallback();
        if (!error.isEmpty())
            emit failed(error);
    });
    return {};
}

QString FileManager::openFolder(const QString &path)
{
    // The folder holding the file is opened, so the file itself is not selected; `path` is only
    // named in messages.
    return open(QFileInfo(path).absolutePath(), path);
}

QString FileManager::open(const QString &folder, const QString &item)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QStringLiteral("No file manager could be asked to show %1, and xdg-open is not installed.").arg(item);
    if (!launchDetached(opener, {folder}))
        return QStringLiteral("The folder %1 could not be opened.").arg(folder);
    return {};
}

} // namespace tavlo
