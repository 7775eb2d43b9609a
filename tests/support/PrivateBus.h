#pragma once

#include <QProcess>
#include <QString>

namespace tavlo::test {

// A D-Bus daemon of the test's own, with nothing on it that could be
// activated and eavesdropping allowed; it ends with the object.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Starts the daemon; false (with the reason in error()) when it would not.
    bool start();
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace tavlo::test
