/*
 * Shows a FolderTree model as a tree view and turns what the user does in it into signals. The
 * constructor wires the options to the tree's extension lists and to the single-click flag, wires
 * expansion to the tree's listing, and, for the real file system only, wires mount changes to
 * refreshing the roots. Clicks, double clicks and Return all go through activate(), which toggles
 * folders and reports files by path. The Delegate draws each node's kind icon and sends a finished
 * edit out as renameRequested instead of writing the model.
 */
#include "FolderPane.h"

#include "platform/MountWatch.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>

namespace tavlo {

namespace {

// Prefers the desktop theme's icon for the kind and falls back to the style's standard pixmap when
// the theme has none; a kind missing from the table gets the folder look.
QIcon iconFor(FolderNodeKind kind, const QStyle *style)
{
    struct Look {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    static const QHash<int, Look> looks{
        {int(FolderNodeKind::Folder), {"folder", QStyle::SP_DirIcon}},
        {int(FolderNodeKind::Audio), {"audio-x-generic", QStyle::SP_MediaVolume}},
        {int(FolderNodeKind::Video), {"video-x-generic", QStyle::SP_MediaPlay}},
        {int(FolderNodeKind::Home), {"user-home", QStyle::SP_DirHomeIcon}},
        {int(FolderNodeKind::Removable), {"drive-removable-media", QStyle::SP_DriveFDIcon}},
        {int(FolderNodeKind::Network), {"folder-remote", QStyle::SP_DriveNetIcon}},
        {int(FolderNodeKind::Drive), {"drive-harddisk", QStyle::SP_DriveHDIcon}},
    };
    const Look look = looks.value(int(kind), {"folder", QStyle::SP_DirIcon});
    return QIcon::fromTheme(QString::fromLatin1(look.theme), style->standardIcon(look.fallback));
}

} // namespace

// Draws each node with the icon of its kind, and turns a finished edit into
// a request instead of a change.
class FolderPane::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(FolderPane *pane) : QStyledItemDelegate(pane), m_pane(pane) {}

    // Never writes to the model, whatever the editor holds; an empty name or one equal to the
    // current edit text is dropped without a signal.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return;
        const QString name = edit->text();
        if (name.isEmpty() || name == index.data(Qt::EditRole).toString())
            return;
        emit m_pane->renameRequested(index.data(FolderTree::PathRole).toString(), name);
    }

protected:
    // Icons are cached per kind in m_icons, which is mutable because this override is const; the
    // first node of each kind builds its icon with the pane's style, and later ones reuse it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int kind = index.data(FolderTree::KindRole).toInt();
        auto it = m_icons.find(kind);
        if (it == m_icons.end())
            it = m_icons.insert(kind, iconFor(FolderNodeKind(kind), m_pane->style()));
        option->icon = *it;
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    FolderPane *m_pane;
    mutable QHash<int, QIcon> m_icons;
};

FolderPane::FolderPane(Options &options, FolderTree::Sources sources, QWidget *parent)
    : QTreeView(parent), m_options(options)
{
    setObjectName(QStringLiteral("ShellTreeView1"));
    // Read before `sources` is moved into the tree on the next line; an empty roots source means
    // the real file system, and only that gets a mount watch.
    const bool realRoots = !sources.roots;
    m_tree = std::make_unique<FolderTree>(std::move(sources));
    setModel(m_tree.get());
    setItemDelegate(new Delegate(this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers); // renaming starts from the menu
    // Files and folders drag onto the playlist; whatever takes them gets a copy.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);

    // Applied once now, then again whenever an association option or the single-click option
    // changes.
    applyExtensions();
    applySingleClick();
    connect(&m_options, &Options::changed, this, [this](OptionKey key) {
        if (key.inSection(opt::AssociationsSection))
            applyExtensions();
        else if (key == opt::Options_SingleClick)
            applySingleClick();
    });

    // Expanding a node asks the tree to list it; the listed() handler below may collapse it again.
    connect(this, &QTreeView::expanded, m_tree.get(), &FolderTree::list);
    connect(m_tree.get(), &FolderTree::listed, this, [this](const QModelIndex &folder, bool ok) {
        // A folder that turned out empty or unreadable loses its open state with its button.
        if (!ok || !m_tree->hasChildren(folder))
            collapse(folder);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_singleClick)
            activate(index);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Folders open on a double click by themselves.
        if (!m_singleClick && !index.data(FolderTree::FolderRole).toBool())
            activate(index);
    });

    if (realRoots) {
        m_mounts = std::make_unique<MountWatch>();
        connect(m_mounts.get(), &MountWatch::changed, m_tree.get(), &FolderTree::refreshRoots);
    }
    selectHome();
}

FolderPane::~FolderPane()
{
    // The view lets go of the model before the model goes.
    setModel(nullptr);
}

void FolderPane::applyExtensions()
{
    m_tree->setExtensions(m_options.text(opt::Associations_aExt), m_options.text(opt::Associations_vExt));
}

void FolderPane::applySingleClick()
{
    m_singleClick = m_options.flag(opt::Options_SingleClick);
    // With single clicks a folder opens on the first click; a double click would close it again.
    setExpandsOnDoubleClick(!m_singleClick);
}

// Invalid indexes do nothing; folders toggle, and anything else is reported as a file by its path.
void FolderPane::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.data(FolderTree::FolderRole).toBool())
        toggle(index);
    else
        emit folderFileActivated(index.data(FolderTree::PathRole).toString());
}

void FolderPane::toggle(const QModelIndex &index)
{
    if (index.isValid() && index.data(FolderTree::FolderRole).toBool())
        setExpanded(index, !isExpanded(index));
}

void FolderPane::selectHome()
{
    const QModelIndex home = m_tree->homeIndex();
    if (home.isValid())
        setCurrentIndex(home);
}

void FolderPane::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter activate the current node like a click; while a name is being edited the key
    // goes to the base class so the edit is committed, and with no current node it falls through
    // as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState
        && currentIndex().isValid()) {
        activate(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FolderPane::contextMenuEvent(QContextMenuEvent *event)
{
    QModelIndex index;
    QPoint at = event->globalPos();
    // A mouse menu opens on the node under the pointer; a keyboard menu opens on the current node,
    // placed at the centre of its row. Over empty space no menu opens and the event stays
    // unaccepted.
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        index = currentIndex();
        at = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (!index.isValid())
        return;
    // Selecting first makes currentNode(), and the commands it feeds, match the node the menu was
    // opened on.
    setCurrentIndex(index);
    emit menuRequested(currentNode(), at);
    event->accept();
}

FolderNode FolderPane::currentNode() const
{
    FolderNode node = m_tree->node(currentIndex());
    // The model holds no expansion state, so the view adds it; an invalid node always reads as
    // collapsed.
    node.expanded = node.isValid() && isExpanded(currentIndex());
    return node;
}

void FolderPane::toggleCurrent()
{
    toggle(currentIndex());
}

void FolderPane::renameCurrent()
{
    const QModelIndex index = currentIndex();
    // edit() starts the editor even though the edit triggers are off, so the menu's rename is the
    // only way in.
    if (index.isValid() && !index.data(FolderTree::RootRole).toBool())
        edit(index);
}

void FolderPane::refreshFolder(const QString &folder)
{
    m_tree->refreshFolder(folder);
}

void FolderPane::selectPath(const QString &path)
{
    const QModelIndex index = m_tree->indexOfPath(path);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

void FolderPane::setFilter(const FolderFilter &filter)
{
    // The filter rebuilds the tree from its roots, so the old current node may be gone; selection
    // returns to home.
    m_tree->setFilter(filter);
    selectHome();
}

} // namespace tavlo
