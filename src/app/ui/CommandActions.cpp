/*
 * Creates one QAction per command in the command table and keeps each in step with the dispatcher.
 * An action's first check and enabled state come from the dispatcher, its toggles and clicks go to
 * it, and the dispatcher's change signals come back to every action made for that command.
 * placement builds extra actions in the same way, owned by the caller's parent.
 */
#include "CommandActions.h"

#include "app/CommandDispatcher.h"

#include <QAction>

namespace tavlo {

CommandActions::CommandActions(CommandDispatcher &commands, QObject *parent) : QObject(parent), m_commands(commands)
{
    // Command(i) for i in 0..Count_-1 fills every slot of m_actions. Those actions are parented to
    // this object.
    for (int i = 0; i < int(Command::Count_); ++i) {
        const CommandInfo &info = commandInfo(Command(i));
        m_actions[size_t(i)] =
            make(Command(i), QString::fromLatin1(info.objectName), QString::fromUtf8(info.caption), this);
    }
}

QAction *CommandActions::placement(Command c, const QString &objectName, const QString &caption, QObject *parent)
{
    return make(c, objectName, caption, parent);
}

QAction *CommandActions::make(Command c, const QString &objectName, const QString &caption, QObject *parent)
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(objectName);
    a->setCheckable(commandInfo(c).checkable);
    a->setChecked(m_commands.isChecked(c));
    a->setEnabled(m_commands.isEnabled(c));
    // The action's check and the dispatcher's move together, whoever moves
    // one; a radio item clicked while on stays on.
    connect(a, &QAction::toggled, &m_commands, [this, c, a](bool on) {
        m_commands.setChecked(c, on);
        // If the dispatcher refused the change, the action is set back. That fires toggled again,
        // this time matching the dispatcher, which ends the loop.
        if (m_commands.isChecked(c) != on)
            a->setChecked(m_commands.isChecked(c));
    });
    // By the time a click arrives here its check has moved.
    connect(a, &QAction::triggered, &m_commands, [this, c] { m_commands.run(c); });
    // Every action hears every command's change and keeps only its own.
    connect(&m_commands, &CommandDispatcher::enabledChanged, a, [a, c](Command changed, bool on) {
        if (changed == c)
            a->setEnabled(on);
    });
    connect(&m_commands, &CommandDispatcher::checkedChanged, a, [a, c](Command changed, bool on) {
        if (changed == c)
            a->setChecked(on);
    });
    return a;
}

} // namespace tavlo
