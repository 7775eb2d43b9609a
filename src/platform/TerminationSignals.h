#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavlo {

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C) into a Qt signal
// on the main thread, so the program can close the way its close button does.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether a signal arrived.
    bool received() const { return m_received; }

signals:
    void requested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_received = false;
};

} // namespace tavlo
