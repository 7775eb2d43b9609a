#pragma once

#include <QAction>
#include <QMenu>

#include <utility>
#include <vector>

namespace tavlo {

// While `menu` is open each action is enabled only when its condition holds
// (and it was enabled before); closing the menu gives them back their states,
// since the same actions serve other menus, buttons and keys.
inline void enableWhileOpen(QMenu *menu, const std::vector<std::pair<QAction *, bool>> &conditions)
{
    std::vector<std::pair<QAction *, bool>> before;
    for (const auto &[action, allowed] : conditions) {
        before.emplace_back(action, action->isEnabled());
        action->setEnabled(action->isEnabled() && allowed);
    }
    QObject::connect(
        menu, &QMenu::aboutToHide, menu,
        [before] {
            for (const auto &[action, enabled] : before)
                action->setEnabled(enabled);
        },
        Qt::SingleShotConnection);
}

} // namespace tavlo
