#pragma once

#include "FolderListing.h"
#include "FolderNodes.h"
#include "FolderRoots.h"

#include <QAbstractItemModel>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace tavlo {

// The folder pane's tree: a few roots (home, the user's folders, the mounted
// volumes, "/"), each folder listed on a worker when it is expanded, showing
// its sub-folders and the files of the audio and video extension lists.
// Listing never blocks the thread the model lives on; the model renames,
// moves or deletes nothing.
class FolderTree : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        KindRole, // FolderNodeKind as int
        RootRole,
        FolderRole,
        ListingRole, // a listing is under way
    };

    struct Sources {
        std::function<QList<FolderRoot>()> roots;
        FolderLister lister;
    };
    // Sources left empty are the real ones.
    explicit FolderTree(Sources sources = {}, QObject *parent = nullptr);
    ~FolderTree() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    FolderNode node(const QModelIndex &index) const;
    // The shown node of a path, looked for first under the root nearest to it.
    QModelIndex indexOfPath(const QString &path) const;
    QModelIndex homeIndex() const;

    // Lists a folder again (each expansion does); the children follow when
    // the worker is done. Rows of entries that stay are kept.
    void list(const QModelIndex &folder);
    // Lists again every shown node of `folder` that was listed before.
    void refreshFolder(const QString &folder);
    // Asks for the roots again, keeping the rows of those that stayed.
    void refreshRoots();
    // Starts again from the roots; listings under way are dropped.
    void setFilter(const FolderFilter &filter);
    // The audio and video lists, as "*.mp3; *.flac"; listed folders follow.
    void setExtensions(const QString &audio, const QString &video);

signals:
    // A folder's listing came back (and was applied); ok false when it failed.
    void listed(const QModelIndex &folder, bool ok);
    // A listing came back for a node that went or was listed again since; nothing changed.
    void listingDropped(const QString &folder);

private:
    struct Node;
    enum class State { Unlisted, Listing, Listed, Failed };

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    std::unique_ptr<Node> makeNode(Node *parent, const QString &path, const QString &text, FolderNodeKind kind);
    void forget(Node *node);
    void buildRoots(const QList<FolderRoot> &roots);
    void startListing(Node *node);
    void applyListing(quint64 id, quint64 serial, const QString &path, bool ok, const QList<FolderChild> &children);
    void removeChildren(Node *node, int first, int last);
    void relistAll(Node *node);
    void collectByPath(Node *node, const QString &path, std::vector<Node *> &out) const;

    Sources m_sources;
    ChildRules m_rules;
    std::vector<std::unique_ptr<Node>> m_roots;
    QHash<quint64, Node *> m_nodes;
    quint64 m_nextId = 1;
    quint64 m_nextSerial = 1;
    struct Inbox;
    std::shared_ptr<Inbox> m_inbox;
};

} // namespace tavlo
