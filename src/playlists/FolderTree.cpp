/*
 * Implements a folder tree as a Qt item model that lists each folder lazily. Each Node owns its
 * children and carries two numbers: an id registered in m_nodes, and the serial of the listing it
 * waits for. startListing runs the lister on a detached thread, which posts its result through the
 * shared Inbox back to the model's thread. There applyListing looks the node up by id, drops stale
 * results by serial, and merges the children in with row removes and inserts. Indexes carry Node
 * pointers, so a node is dropped from m_nodes before its owner frees it.
 */
#include "FolderTree.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <thread>

namespace tavlo {

// A late listing finds its node by id in m_nodes, or learns it is gone, without holding a pointer
// to it.
struct FolderTree::Node {
    quint64 id = 0;
    Node *parent = nullptr;
    // Position among the parent's children, or in m_roots. renumber keeps it current after every
    // insert or erase, since indexOf builds indexes from it.
    int row = 0;
    QString path;
    QString text;
    FolderNodeKind kind = FolderNodeKind::Folder;
    State state = State::Unlisted;
    quint64 serial = 0; // of the listing the node waits for
    std::vector<std::unique_ptr<Node>> children;

    // Only Audio and Video nodes are files; every other kind counts as a folder, roots included.
    bool isFolder() const { return kind != FolderNodeKind::Audio && kind != FolderNodeKind::Video; }
    bool isRoot() const { return parent == nullptr; }
};

namespace {

// The separator check keeps /music from matching /musical, and a folder of "/" takes every
// absolute path.
bool isUnder(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(u'/');
    return path == folder || path.startsWith(folder + u'/');
}

// Rewrites row from `from` to the end, after an insert or erase at `from` has shifted the later
// nodes.
template <class Nodes>
void renumber(Nodes &nodes, int from = 0)
{
    for (int r = from; r < int(nodes.size()); ++r)
        nodes[size_t(r)]->row = r;
}

} // namespace

// Where listings post what they found. The tree lets go of it when it goes,
// so a listing stuck on a dead mount outlives the tree (and the exit) harmlessly.
struct FolderTree::Inbox {
    std::mutex mutex;
    // The model, or null once it is destroyed; it is read and written only under mutex.
    FolderTree *tree = nullptr;

    void post(std::function<void(FolderTree &)> deliver)
    {
        const std::lock_guard lock(mutex);
        // Posted under the lock: the tree cannot go in between, and what is
        // still queued when it goes goes with it.
        if (FolderTree *t = tree)
            QMetaObject::invokeMethod(t, [t, deliver = std::move(deliver)] { deliver(*t); }, Qt::QueuedConnection);
    }
};

// Fills in the real sources for any left empty, then builds the roots at once; no folder is listed
// until list or a refresh asks.
FolderTree::FolderTree(Sources sources, QObject *parent) : QAbstractItemModel(parent), m_sources(std::move(sources))
{
    if (!m_sources.roots)
        m_sources.roots = [] { return folderRoots(currentRootPlaces()); };
    if (!m_sources.lister)
        m_sources.lister = listFolderOnDisk;
    m_inbox = std::make_shared<Inbox>();
    m_inbox->tree = this;
    buildRoots(m_sources.roots());
}

FolderTree::~FolderTree()
{
    // Cuts the inbox off under its lock, so a listing that ends later posts nothing; the inbox
    // lives on while any thread still holds it.
    const std::lock_guard lock(m_inbox->mutex);
    m_inbox->tree = nullptr;
}

FolderTree::Node *FolderTree::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTree::indexOf(const Node *node) const
{
    // A null node stands for the invisible top, whose index is invalid.
    return node ? createIndex(node->row, 0, const_cast<Node *>(node)) : QModelIndex();
}

QModelIndex FolderTree::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const Node *owner = nodeOf(parent);
    // An invalid parent means the top level, whose rows are the roots.
    const auto &list = owner ? owner->children : m_roots;
    if (row >= int(list.size()))
        return {};
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex FolderTree::parent(const QModelIndex &child) const
{
    const Node *node = nodeOf(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int FolderTree::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const Node *node = nodeOf(parent);
    return int(node ? node->children.size() : m_roots.size());
}

int FolderTree::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FolderTree::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (!node)
        return !m_roots.empty();
    if (!node->isFolder())
        return false;
    if (node->isRoot())
        return true; // every root keeps its button, even empty or unreadable
    // Unlisted and Listing nodes show an expander so they can be opened; a Failed one shows none.
    switch (node->state) {
    case State::Unlisted:
    case State::Listing:
        return true;
    case State::Listed:
        return !node->children.empty();
    case State::Failed:
        return false;
    }
    return false;
}

QVariant FolderTree::data(const QModelIndex &index, int role) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->text;
    case Qt::ToolTipRole:
    case PathRole:
        return node->path;
    case KindRole:
        return int(node->kind);
    case RootRole:
        return node->isRoot();
    case FolderRole:
        return node->isFolder();
    case ListingRole:
        return node->state == State::Listing;
    default:
        return {};
    }
}

Qt::ItemFlags FolderTree::flags(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!node->isRoot())
        f |= Qt::ItemIsEditable;
    if (!node->isFolder())
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QStringList FolderTree::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *FolderTree::mimeData(const QModelIndexList &indexes) const
{
    // Each valid index becomes a file URL of its path; with none, no drag data is made.
    QList<QUrl> urls;
    for (const QModelIndex &index : indexes)
        if (const Node *node = nodeOf(index))
            urls.append(QUrl::fromLocalFile(node->path));
    if (urls.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions FolderTree::supportedDragActions() const
{
    return Qt::CopyAction;
}

FolderNode FolderTree::node(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    if (!node)
        return {};
    return FolderNode{node->path, node->isFolder(), node->isRoot(), false};
}

// Walks down from root one path component at a time, matching each child by the full path
// childPath builds. It adds a node only when every component is already shown. A path equal to
// root's path adds root itself. Example: root /home/a and path /home/a/Music/x.mp3 walk Music,
// then x.mp3.
void FolderTree::collectByPath(Node *root, const QString &path, std::vector<Node *> &out) const
{
    if (!isUnder(path, root->path))
        return;
    Node *node = root;
    const QStringList names = path.mid(root->path.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString wanted = childPath(node->path, name);
        auto it = std::find_if(node->children.begin(), node->children.end(),
                               [&](const auto &child) { return child->path == wanted; });
        if (it == node->children.end())
            return;
        node = it->get();
    }
    out.push_back(node);
}

QModelIndex FolderTree::indexOfPath(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    std::vector<Node *> roots;
    for (const auto &root : m_roots)
        roots.push_back(root.get());
    // The nearest root first: a file in Music is found under Music, not under home.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Node *a, const Node *b) { return a->path.size() > b->path.size(); });
    // The stable sort leaves roots of equal path length in row order, and the first root that
    // shows the path wins.
    std::vector<Node *> found;
    for (Node *root : roots) {
        collectByPath(root, clean, found);
        if (!found.empty())
            return indexOf(found.front());
    }
    return {};
}

QModelIndex FolderTree::homeIndex() const
{
    for (const auto &root : m_roots)
        if (root->kind == FolderNodeKind::Home)
            return indexOf(root.get());
    // With no Home root, the first row is returned, or an invalid index when there are no roots.
    return index(0, 0);
}

std::unique_ptr<FolderTree::Node> FolderTree::makeNode(Node *parent, const QString &path, const QString &text,
                                                       FolderNodeKind kind)
{
    // The caller places the node and sets its row; this only gives it a fresh id and registers it.
    auto node = std::make_unique<Node>();
    node->id = m_nextId++;
    node->parent = parent;
    node->path = path;
    node->text = text;
    node->kind = kind;
    m_nodes.insert(node->id, node.get());
    return node;
}

// Unregisters the node and its whole subtree, so listings still on their way for any of them are
// dropped.
void FolderTree::forget(Node *node)
{
    m_nodes.remove(node->id);
    for (const auto &child : node->children)
        forget(child.get());
}

// Replaces every root with a fresh unlisted node; apart from the constructor, callers wrap this in
// a model reset.
void FolderTree::buildRoots(const QList<FolderRoot> &roots)
{
    for (const auto &root : m_roots)
        forget(root.get());
    m_roots.clear();
    for (const FolderRoot &root : roots)
        m_roots.push_back(makeNode(nullptr, root.path, root.text, root.kind));
    renumber(m_roots);
}

void FolderTree::list(const QModelIndex &folder)
{
    Node *node = nodeOf(folder);
    if (node && node->isFolder())
        startListing(node);
}

void FolderTree::startListing(Node *node)
{
    // A new serial each time, so when listings of this node overlap only the latest is applied.
    node->serial = m_nextSerial++;
    const bool wasListing = node->state == State::Listing;
    node->state = State::Listing;
    // ListingRole changes only on the first start; relisting a node that is already listing shows
    // nothing new.
    if (!wasListing) {
        const QModelIndex at = indexOf(node);
        emit dataChanged(at, at, {ListingRole});
    }
    // A thread of its own: a folder on a stalled network share holds only it.
    std::thread([inbox = m_inbox, id = node->id, serial = node->serial, path = node->path,
                 lister = m_sources.lister, rules = m_rules] {
        // Runs on the worker. It uses only the copies captured above, so the model may change or
        // go meanwhile.
        const FolderContents contents = lister(path);
        QList<FolderChild> children;
        if (contents.ok)
            children = folderChildren(path, contents.entries, rules);
        // applyListing checks id and serial on the model's thread before anything is touched.
        inbox->post([id, serial, path, ok = contents.ok, children](FolderTree &tree) {
            tree.applyListing(id, serial, path, ok, children);
        });
    }).detach();
}

// Removes children first..last inclusive inside the row signals; their subtrees are forgotten
// before the erase frees them.
void FolderTree::removeChildren(Node *node, int first, int last)
{
    beginRemoveRows(indexOf(node), first, last);
    for (int r = first; r <= last; ++r)
        forget(node->children[size_t(r)].get());
    node->children.erase(node->children.begin() + first, node->children.begin() + last + 1);
    renumber(node->children, first);
    endRemoveRows();
}

// Children are matched by kind and name. Those that went are removed, those that stayed keep their
// rows and subtrees, and new ones are inserted around them. A failed listing counts as empty and
// removes every child.
void FolderTree::applyListing(quint64 id, quint64 serial, const QString &path, bool ok,
                              const QList<FolderChild> &children)
{
    Node *node = m_nodes.value(id);
    // The node went, or was listed again since; nothing changes.
    if (!node || node->serial != serial) {
        emit listingDropped(path);
        return;
    }
    const QModelIndex at = indexOf(node);
    // Kind is part of the key, so a file and a folder of one name stay apart: a Folder named Music
    // keys as 0/Music.
    auto keyOf = [](FolderNodeKind kind, const QString &name) { return QString::number(int(kind)) + u'/' + name; };
    const QList<FolderChild> wanted = ok ? children : QList<FolderChild>();
    QHash<QString, int> wantedAt;
    for (int i = 0; i < wanted.size(); ++i)
        wantedAt.insert(keyOf(wanted[i].kind, wanted[i].name), i);
    auto placeOf = [&](const Node &child) { return wantedAt.value(keyOf(child.kind, child.text), -1); };

    // Children that went, in runs from the end so the rows before stay put.
    for (int r = int(node->children.size()) - 1; r >= 0; --r) {
        // Example: with children A B C D and B, C gone, r=3 keeps D and r=2 finds C gone. first
        // backs up to 1, rows 1..2 go in one call, and r moves past them.
        if (placeOf(*node->children[size_t(r)]) >= 0)
            continue;
        int first = r;
        while (first > 0 && placeOf(*node->children[size_t(first - 1)]) < 0)
            --first;
        removeChildren(node, first, r);
        r = first;
    }
    // What stayed is in the new order already, unless names compare differently now.
    for (size_t r = 1; r < node->children.size(); ++r) {
        if (placeOf(*node->children[r]) < placeOf(*node->children[r - 1])) {
            // One inversion removes every remaining child, so the insert pass below rebuilds the
            // whole list in the new order.
            removeChildren(node, 0, int(node->children.size()) - 1);
            break;
        }
    }
    // New children, in runs, between those that stayed.
    for (int i = 0; i < wanted.size();) {
        const Node *next = i < int(node->children.size()) ? node->children[size_t(i)].get() : nullptr;
        const int nextAt = next ? placeOf(*next) : int(wanted.size());
        if (nextAt == i) {
            ++i;
            continue;
        }
        beginInsertRows(at, i, nextAt - 1);
        std::vector<std::unique_ptr<Node>> run;
        for (int k = i; k < nextAt; ++k)
            run.push_back(makeNode(node, childPath(node->path, wanted[k].name), wanted[k].name, wanted[k].kind));
        node->children.insert(node->children.begin() + i, std::make_move_iterator(run.begin()),
                              std::make_move_iterator(run.end()));
        renumber(node->children, i);
        endInsertRows();
        i = nextAt;
    }
    // The state is set only after the rows have changed, and the listeners see the final children.
    node->state = ok ? State::Listed : State::Failed;
    emit dataChanged(at, at, {ListingRole});
    emit listed(at, ok);
}

void FolderTree::refreshFolder(const QString &folder)
{
    // Every root that shows the folder is searched, since home and Music may both reach it. Only
    // files are skipped, and nodes never listed load when opened instead.
    const QString clean = QDir::cleanPath(folder);
    std::vector<Node *> found;
    for (const auto &root : m_roots)
        collectByPath(root.get(), clean, found);
    for (Node *node : found)
        if (node->isFolder() && node->state != State::Unlisted)
            startListing(node);
}

void FolderTree::relistAll(Node *node)
{
    // Walks the whole subtree; only nodes whose listing is shown or under way are listed again, so
    // Unlisted and Failed ones stay as they are.
    if (node->state == State::Listed || node->state == State::Listing)
        startListing(node);
    for (const auto &child : node->children)
        relistAll(child.get());
}

void FolderTree::refreshRoots()
{
    // Roots are matched by path only. The merge runs in three passes: remove roots whose path
    // went, reset if the survivors' order changed, then walk the new list updating kept roots and
    // inserting missing ones.
    const QList<FolderRoot> roots = m_sources.roots();
    auto wantedAt = [&](const QString &path) {
        for (int i = 0; i < roots.size(); ++i)
            if (roots[i].path == path)
                return i;
        return -1;
    };
    for (int r = int(m_roots.size()) - 1; r >= 0; --r) {
        if (wantedAt(m_roots[size_t(r)]->path) >= 0)
            continue;
        beginRemoveRows({}, r, r);
        forget(m_roots[size_t(r)].get());
        m_roots.erase(m_roots.begin() + r);
        renumber(m_roots, r);
        endRemoveRows();
    }
    // Roots that stayed keep their order, so the new ones slot in between them.
    int last = -1;
    for (const auto &root : m_roots) {
        const int at = wantedAt(root->path);
        // A changed order cannot be reached with inserts alone, so the model is reset and rebuilt
        // from the new list.
        if (at < last) {
            beginResetModel();
            buildRoots(roots);
            endResetModel();
            return;
        }
        last = at;
    }
    for (int i = 0; i < roots.size(); ++i) {
        const FolderRoot &root = roots[i];
        // The survivors are in the new order, so the root at row i either is roots[i] or comes
        // later, and roots[i] is new.
        if (i < int(m_roots.size()) && m_roots[size_t(i)]->path == root.path) {
            Node *node = m_roots[size_t(i)].get();
            if (node->text != root.text || node->kind != root.kind) {
                node->text = root.text;
                node->kind = root.kind;
                const QModelIndex at = indexOf(node);
                emit dataChanged(at, at);
            }
            continue;
        }
        beginInsertRows({}, i, i);
        m_roots.insert(m_roots.begin() + i, makeNode(nullptr, root.path, root.text, root.kind));
        renumber(m_roots, i);
        endInsertRows();
    }
}

void FolderTree::setFilter(const FolderFilter &filter)
{
    // The same roots are rebuilt fresh, so every listing starts over under the new filter. Nodes
    // forgotten here make listings under way arrive to no node and be dropped.
    m_rules.filter = filter;
    QList<FolderRoot> roots;
    for (const auto &root : m_roots)
        roots.append({root->path, root->text, root->kind});
    beginResetModel();
    buildRoots(roots);
    endResetModel();
}

void FolderTree::setExtensions(const QString &audio, const QString &video)
{
    // Unlike setFilter, this keeps the tree and relists what was shown, so expanded folders stay
    // open where their children survive the merge.
    m_rules.audio = extensionSet(audio);
    m_rules.video = extensionSet(video);
    for (const auto &root : m_roots)
        relistAll(root.get());
}

} // namespace tavlo
