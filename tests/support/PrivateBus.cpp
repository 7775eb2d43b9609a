/*
 * Runs a dbus-daemon child process on a config written to a fresh sandbox folder, and reads the
 * address it prints. start must succeed before address() means anything; the destructor kills the
 * daemon if it is still running.
 */
#include "PrivateBus.h"

#include "TestUtil.h"

namespace tavlo::test {

PrivateBus::~PrivateBus()
{
    // Kills the daemon and waits, so it does not outlive the object.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

bool PrivateBus::start()
{
    const QString dir = freshDir(QStringLiteral("bus"));
    const QString config = dir + QStringLiteral("/bus.conf");
    writeAll(config, QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                         .arg(dir)
                         .toUtf8());
    // --nofork keeps the daemon as this QProcess's own child, and --print-address=1 writes the bus
    // address to its standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted()) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    // The address is the first full line; waitFor gives up after its default, scaled time.
    if (!waitFor([&] { return m_daemon.canReadLine(); })) {
        m_error = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return true;
}

} // namespace tavlo::test
