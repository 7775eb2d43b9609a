#pragma once

#include "app/Commands.h"

#include <QObject>

#include <array>
#include <functional>

namespace tavlo {

// The one way a command is performed, whoever asks: menus, tool buttons, the
// tray, keys, the media-player D-Bus service, tests. It holds, for every
// command, its handler, whether it is enabled and its check, and announces
// changes of the last two. It knows no widgets.
class CommandDispatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit CommandDispatcher(QObject *parent = nullptr);

    // Gives `c` its handler. A command without one stays disabled: that is
    // how a command not built yet shows.
    void setHandler(Command c, Handler handler);
    bool hasHandler(Command c) const { return bool(m_slots[size_t(c)].handler); }
    // Turns a command off and on again while it has a handler.
    void setEnabled(Command c, bool on);
    bool isEnabled(Command c) const;

    bool isChecked(Command c) const { return m_slots[size_t(c)].checked; }
    // Sets the check as the program does (restoring a stored mode, say): the
    // group rules apply and no handler runs.
    void setChecked(Command c, bool on);

    // As the user: a checkable command's check moves first (a radio item
    // turns on, any other check toggles), then the handler runs. False when
    // the command is disabled.
    bool perform(Command c);
    // The handler alone, the check left where it is: a menu item's click has
    // moved it already.
    bool run(Command c);

signals:
    void enabledChanged(tavlo::Command command, bool enabled);
    void checkedChanged(tavlo::Command command, bool checked);

private:
    struct Slot {
        Handler handler;
        bool disabled = false;
        bool checked = false;
    };
    void storeCheck(Command c, bool on);
    void announceEnabled(Command c, bool wasEnabled);

    std::array<Slot, size_t(Command::Count_)> m_slots;
};

} // namespace tavlo
