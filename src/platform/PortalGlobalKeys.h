#pragma once

#include "platform/GlobalKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>

class QDBusArgument;

namespace tavlo {

// A shortcut as the portal's BindShortcuts takes it: an id and its
// properties (description, preferred_trigger).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
QDBusArgument &operator<<(QDBusArgument &arg, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &arg, PortalShortcut &shortcut);

// "Ctrl+Alt+P" as the portal writes a trigger ("CTRL+ALT+p"); empty for a
// text that names no key.
QString portalTrigger(const QString &keyText);

// Keys asked of the desktop's org.freedesktop.portal.GlobalShortcuts, where
// no program may grab keys itself (Wayland). The portal asks the user and
// answers later, so grab() and grabMediaKeys() tell only what was asked for:
// a key the user turns down never comes.
class PortalGlobalKeys final : public GlobalKeys {
    Q_OBJECT
public:
    explicit PortalGlobalKeys(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~PortalGlobalKeys() override;

    bool isAvailable() const override { return m_available; }
    bool grab(int row, const QString &keyText) override;
    void release(int row) override;
    int grabMediaKeys() override;
    void releaseMediaKeys() override;

private slots:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onActivated(const QDBusMessage &message);

private:
    // A portal session binds once: each change closes it and binds the whole set anew.
    void scheduleBind();
    void bind();
    void closeSession();
    QString requestPath(const QString &token) const;

    QDBusConnection m_bus;
    bool m_available = false;
    bool m_bindPending = false;
    QMap<int, QString> m_rows;
    bool m_media = false;
    QString m_session;
    QString m_waitingRequest;
    int m_serial = 0;
};

} // namespace tavlo

Q_DECLARE_METATYPE(tavlo::PortalShortcut)
