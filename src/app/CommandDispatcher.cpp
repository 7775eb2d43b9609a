/*
 * Keeps one Slot per command in a fixed array indexed by the enum value. A command counts as
 * enabled only while it has a handler and is not disabled. So setHandler and setEnabled both
 * compare the state before and after, and emit enabledChanged only on a real change. Checks go
 * through storeCheck, which emits checkedChanged only when the value differs.
 */
#include "app/CommandDispatcher.h"

namespace tavlo {

CommandDispatcher::CommandDispatcher(QObject *parent) : QObject(parent) {}

void CommandDispatcher::setHandler(Command c, Handler handler)
{
    // For example, a command with no handler and disabled false is disabled; giving it a handler
    // emits enabledChanged(c, true).
    const bool was = isEnabled(c);
    m_slots[size_t(c)].handler = std::move(handler);
    announceEnabled(c, was);
}

void CommandDispatcher::setEnabled(Command c, bool on)
{
    const bool was = isEnabled(c);
    m_slots[size_t(c)].disabled = !on;
    announceEnabled(c, was);
}

bool CommandDispatcher::isEnabled(Command c) const
{
    const Slot &slot = m_slots[size_t(c)];
    return slot.handler && !slot.disabled;
}

void CommandDispatcher::announceEnabled(Command c, bool wasEnabled)
{
    if (isEnabled(c) != wasEnabled)
        emit enabledChanged(c, !wasEnabled);
}

void CommandDispatcher::storeCheck(Command c, bool on)
{
    Slot &slot = m_slots[size_t(c)];
    if (slot.checked == on)
        return;
    slot.checked = on;
    emit checkedChanged(c, on);
}

void CommandDispatcher::setChecked(Command c, bool on)
{
    // Checks on non-checkable commands are ignored.
    if (!commandInfo(c).checkable)
        return;
    const CommandGroup group = commandGroup(c);
    if (group.members.empty()) {
        storeCheck(c, on);
        return;
    }
    // A radio group never goes empty.
    if (!on && !group.optional)
        return;
    // The others go off before this one comes on, so a listener never sees two.
    if (on)
        for (Command other : group.members)
            if (other != c)
                storeCheck(other, false);
    storeCheck(c, on);
}

bool CommandDispatcher::perform(Command c)
{
    if (!isEnabled(c))
        return false;
    if (commandInfo(c).checkable) {
        const CommandGroup group = commandGroup(c);
        const bool radio = !group.members.empty() && !group.optional;
        // A radio member always turns on, so clicking the checked one keeps it. In an optional
        // group or outside any group the check toggles, so clicking the checked member clears it.
        setChecked(c, radio ? true : !isChecked(c));
    }
    return run(c);
}

bool CommandDispatcher::run(Command c)
{
    // Checked again because callers may use run directly, not only through perform.
    if (!isEnabled(c))
        return false;
    // A copy: the handler may replace itself.
    const Handler handler = m_slots[size_t(c)].handler;
    handler();
    return true;
}

} // namespace tavlo
