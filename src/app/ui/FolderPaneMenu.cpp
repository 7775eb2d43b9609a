/*
 * Fits one shared QMenu to a folder node just before it opens. prepare() points the commands at
 * the node, shows Expand or Collapse, rebuilds the playlist items of the Add to submenu and
 * replaces the per-node Eject item. popup() is prepare() followed by showing the menu.
 */
#include "FolderPaneMenu.h"

#include "app/FolderPaneCommands.h"
#include "app/MenuLayout.h"
#include "playlists/PlaylistSet.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace tavlo {

namespace {
// "New Playlist", "Favorites" and the separator under them stay; the tabs follow.
constexpr int kFixedAddToItems = 3;
} // namespace

FolderPaneMenu::FolderPaneMenu(QMenu &menu, ActionLookup actions, PlaylistSet &playlists,
                               FolderPaneCommands &commands, QObject *parent)
    : QObject(parent), m_menu(menu), m_actions(std::move(actions)), m_playlists(playlists), m_commands(commands)
{
    // Its translated text is the word the Eject item starts with; the item
    // itself is made for each disc.
    m_actions(Command::PaneEject)->setVisible(false);
}

QMenu *FolderPaneMenu::addToMenu() const
{
    // Found by object name among the menu's children; when it is null, prepare() leaves the tabs
    // alone.
    return m_menu.findChild<QMenu *>(QLatin1String(menu_id::FolderPaneAddTo));
}

void FolderPaneMenu::prepare(const FolderNode &node)
{
    m_commands.setNode(node);
    m_actions(Command::PaneExpand)->setVisible(!node.expanded);
    m_actions(Command::PaneCollapse)->setVisible(node.expanded);
    if (QMenu *addTo = addToMenu())
        fillTabs(addTo);

    // m_eject is a QPointer, so this does nothing on the first prepare or after the menu has
    // already deleted the item.
    delete m_eject;
    QAction *eject = m_actions(Command::PaneEject);
    if (eject->isEnabled()) {
        const QString name = QFileInfo(node.path).fileName();
        // For /media/cdrom the item reads the Eject text plus "cdrom"; for "/" fileName() is
        // empty, so the whole path is used. The new item sits just before the hidden action and
        // only forwards its trigger.
        auto *item = new QAction(eject->text() + u' ' + (name.isEmpty() ? node.path : name), &m_menu);
        connect(item, &QAction::triggered, eject, &QAction::trigger);
        m_menu.insertAction(eject, item);
        m_eject = item;
    }
}

void FolderPaneMenu::fillTabs(QMenu *addTo)
{
    const QList<QAction *> items = addTo->actions();
    // Everything after the fixed items is deleted and rebuilt on each prepare, so the names, order
    // and count follow the current tabs.
    for (qsizetype i = kFixedAddToItems; i < items.size(); ++i) {
        addTo->removeAction(items[i]);
        delete items[i];
    }
    for (int i = 0; i < m_playlists.count(); ++i) {
        QString caption = m_playlists.at(i).name;
        // "Rock & Roll" becomes "Rock && Roll", which the menu shows as a single ampersand.
        QAction *item = addTo->addAction(caption.replace(u'&', QStringLiteral("&&"))); // a name, not a shortcut
        connect(item, &QAction::triggered, this, [this, i] { m_commands.addToPlaylist(i); });
    }
}

void FolderPaneMenu::popup(const FolderNode &node, const QPoint &globalPos)
{
    if (!node.isValid())
        return;
    prepare(node);
    m_menu.popup(globalPos);
}

} // namespace tavlo
