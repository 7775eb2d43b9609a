#pragma once

#include "app/Commands.h"

#include <QObject>

#include <array>

class QAction;

namespace tavlo {

class CommandDispatcher;

// The QActions of the command table: one per command, captioned and named as
// the table says, enabled and checked as the dispatcher says, performing
// through it. Menus, tool buttons, the tray and the other windows show these
// (or a placement of them) and never run a command any other way.
class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(CommandDispatcher &commands, QObject *parent = nullptr);

    QAction *action(Command c) const { return m_actions[size_t(c)]; }
    // Another item for the same command where a menu shows it under its own
    // component name and caption (the pause button's "Shuffle", say). It
    // follows the command's check and enabled state; `parent` owns it.
    QAction *placement(Command c, const QString &objectName, const QString &caption, QObject *parent);

private:
    QAction *make(Command c, const QString &objectName, const QString &caption, QObject *parent);

    CommandDispatcher &m_commands;
    std::array<QAction *, size_t(Command::Count_)> m_actions{};
};

} // namespace tavlo
