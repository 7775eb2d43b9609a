#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace tavlo {

// "File Location": the desktop's file manager shows a file, selected in its
// folder. A file manager that offers org.freedesktop.FileManager1 on the
// session bus is asked to; otherwise the file's folder is opened with the
// desktop's opener (xdg-open), which cannot select the file.
class FileManager : public QObject {
    Q_OBJECT
public:
    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // Returns what went wrong for the user to read, or an empty string. A
    // file manager that refuses the request later has the folder opened instead.
    QString show(const QString &path);
    // The file manager's properties of a file or folder; where no file
    // manager takes the request, the item is opened with the desktop's opener.
    QString showProperties(const QString &path);

signals:
    // A late refusal that the opener could not make up for either.
    void failed(const QString &error);

private:
    QString openFolder(const QString &path);
    // Opens `folder` (or a file) with xdg-open; `item` is what the user asked to see.
    QString open(const QString &folder, const QString &item);
    // Calls `method` with the item's URL; `fallback` runs when that is refused.
    QString ask(const QString &method, const QString &absolute, std::function<QString()> fallback);

    QDBusConnection m_bus;
};

} // namespace tavlo
