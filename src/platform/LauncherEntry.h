#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tavlo {

// The playing progress on the program's icon in the dock or task manager,
// through the launcher-entry D-Bus interface that KDE Plasma, Dash-to-Dock,
// Plank and others listen to. The desktop watches for an Update signal named
// after our desktop file; nothing has to be registered first, and without a
// session bus (or without a dock listening) every call quietly does nothing.
//
// The clock calls setProgress ten times a second; a signal goes out only when
// what the icon shows would change (progress in steps of 1/1000, or shown /
// hidden). Docks that start later may call Query on our object to fetch the
// state.
class LauncherEntry : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.Unity.LauncherEntry")
public:
    static constexpr int Steps = 1000;

    explicit LauncherEntry(const QString &desktopFileId, QDBusConnection bus = QDBusConnection::sessionBus(),
                           QObject *parent = nullptr);
    // Hides a progress still shown, for docks that do not notice we left.
    ~LauncherEntry() override;

    LauncherEntry(const LauncherEntry &) = delete;
    LauncherEntry &operator=(const LauncherEntry &) = delete;

    // "application://<desktop file id>", the name docks match the icon by.
    QString appUri() const { return m_appUri; }
    // Where our signals come from: the launcher-entry path the sandbox
    // profiles allow, ending in a number derived from the app uri.
    QString objectPath() const { return m_path; }

    // Shows the progress bar at `fraction` of the whole (clamped to 0..1).
    void setProgress(double fraction);
    // Position of length, in any one unit; a length of 0 or less shows nothing new.
    void setProgress(qint64 position, qint64 length);
    // Hides the progress bar.
    void clear();

    bool isShown() const { return m_shown; }
    // The progress last sent, in 1/Steps.
    int shownSteps() const { return m_steps; }

public slots:
    // Answers a dock asking for the current state: progress and whether it is shown.
    Q_SCRIPTABLE QVariantMap Query() const;

private:
    void send(const QVariantMap &properties);

    QDBusConnection m_bus;
    QString m_appUri;
    QString m_path;
    bool m_registered = false;
    bool m_shown = false;
    int m_steps = 0;
};

} // namespace tavlo
