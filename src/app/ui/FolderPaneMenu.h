#pragma once

#include "ActionLookup.h"
#include "playlists/FolderNodes.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QPoint;

namespace tavlo {

class FolderPaneCommands;
class PlaylistSet;

// The folder pane's menu (its items are the commands of the menu layout's
// FolderPaneMenu): fitted to the node it opens on each time it opens — the
// first item reads Expand or Collapse, "Add to" lists the tabs as they are
// now, and an optical disc's node gets "Eject" with its name.
class FolderPaneMenu : public QObject {
    Q_OBJECT
public:
    FolderPaneMenu(QMenu &menu, ActionLookup actions, PlaylistSet &playlists, FolderPaneCommands &commands,
                   QObject *parent = nullptr);

    // Makes the commands act on `node` and fits the items to it.
    void prepare(const FolderNode &node);
    // prepare() and shows the menu at `globalPos`; nothing without a node.
    void popup(const FolderNode &node, const QPoint &globalPos);

    QMenu &menu() const { return m_menu; }
    QMenu *addToMenu() const;
    // The Eject item of the last prepare(); null when the node is on no disc.
    QAction *ejectItem() const { return m_eject; }

private:
    void fillTabs(QMenu *addTo);

    QMenu &m_menu;
    ActionLookup m_actions;
    PlaylistSet &m_playlists;
    FolderPaneCommands &m_commands;
    QPointer<QAction> m_eject;
};

} // namespace tavlo
