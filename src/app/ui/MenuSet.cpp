/*
 * Builds the menus from the layout descriptions: first the menu bar's top-level menus, then the
 * context menus owned by `owner`. Each menu is filled recursively with separators, command actions
 * and submenus, and every menu and submenu is indexed by its object name for lookup.
 */
#include "MenuSet.h"

#include "CommandActions.h"
#include "app/MenuLayout.h"

#include <QMenu>
#include <QMenuBar>

namespace tavlo {

MenuSet::MenuSet(CommandActions &actions, QMenuBar *bar, QWidget *owner) : m_actions(actions)
{
    for (const MenuItem &item : menuBarLayout()) {
        QMenu *m = bar->addMenu(QString::fromUtf8(item.caption));
        m->setObjectName(QString::fromLatin1(item.objectName));
        m_menus.insert(m->objectName(), m);
        fill(m, item);
    }
    for (const MenuItem &item : contextMenuLayout()) {
        auto *m = new QMenu(owner);
        m->setObjectName(QString::fromLatin1(item.objectName));
        m_menus.insert(m->objectName(), m);
        fill(m, item);
    }
}

void MenuSet::fill(QMenu *menu, const MenuItem &parent)
{
    for (const MenuItem &item : parent.items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuItem::Kind::Command:
            // An item with its own object name gets a separate placement of its command's action,
            // with that name and caption; otherwise the command's shared action is added as is.
            menu->addAction(item.objectName ? m_actions.placement(item.command, QString::fromLatin1(item.objectName),
                                                                  QString::fromUtf8(item.caption), menu)
                                            : m_actions.action(item.command));
            break;
        case MenuItem::Kind::Submenu: {
            QMenu *sub = menu->addMenu(QString::fromUtf8(item.caption));
            sub->setObjectName(QString::fromLatin1(item.objectName));
            // QHash::insert replaces an earlier menu registered under the same object name.
            m_menus.insert(sub->objectName(), sub);
            fill(sub, item);
            break;
        }
        }
    }
}

} // namespace tavlo
