#pragma once

#include <QHash>
#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

namespace tavlo {

class CommandActions;
struct MenuItem;

// The menus of the player, built from their description, found by id.
class MenuSet {
public:
    // Fills `bar` with the menu bar's menus and makes the context menus,
    // owned by `owner`.
    MenuSet(CommandActions &actions, QMenuBar *bar, QWidget *owner);

    // The menu with this id; null for an unknown one.
    QMenu *menu(const QString &id) const { return m_menus.value(id); }
    QMenu *menu(const char *id) const { return menu(QString::fromLatin1(id)); }

private:
    void fill(QMenu *menu, const MenuItem &item);

    CommandActions &m_actions;
    QHash<QString, QMenu *> m_menus;
};

} // namespace tavlo
