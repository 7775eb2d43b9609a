#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

namespace tavlo {

// Keeps the screen saver and the monitor's power saving off through
// org.freedesktop.ScreenSaver. Each holder (the fullscreen window, the main
// window's option) owns one: the service counts inhibitions per cookie.
//
// Where the service refuses Inhibit but takes SimulateUserActivity, that is
// sent at the keep-alive interval instead, as a user's key press would be.
// Without a bus or a service nothing happens and nothing is reported.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // True when the screen saver is now held off (also when it already was;
    // the service is asked only once). Sent with the application's name.
    bool inhibit(const QString &reason);
    // Lets the screen saver run again; does nothing when not inhibited.
    void uninhibit();
    bool isInhibited() const { return m_held; }

    // The period of SimulateUserActivity where Inhibit is refused; takes
    // effect at the next inhibit().
    void setKeepAliveInterval(int ms) { m_keepAliveMs = ms; }

private:
    bool callInhibit(const QString &reason);
    bool startKeepAlive();

    QDBusConnection m_bus;
    QString m_path;
    uint m_cookie = 0;
    bool m_held = false;
    int m_keepAliveMs = 30000;
    QTimer m_keepAlive;
};

} // namespace tavlo
