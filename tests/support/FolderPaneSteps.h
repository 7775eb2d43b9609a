#pragma once

// Opening the folder pane down to a folder, as a user clicks their way there.
#include "playlists/FolderTree.h"
#include "support/TestUtil.h"

#include <QPersistentModelIndex>
#include <QTreeView>

namespace tavlo::test {

// Expands "/" (the last root) and each folder on the way to `folder`;
// invalid when some step is not shown.
inline QPersistentModelIndex openInPane(QTreeView *pane, const QString &folder)
{
    QAbstractItemModel *m = pane->model();
    QPersistentModelIndex at = m->index(m->rowCount() - 1, 0);
    if (at.data(FolderTree::PathRole).toString() != QLatin1String("/"))
        return {};
    for (const QString &name : folder.split(u'/', Qt::SkipEmptyParts)) {
        pane->expand(at);
        QPersistentModelIndex next;
        waitFor([&] {
            for (int r = 0; r < m->rowCount(at) && !next.isValid(); ++r)
                if (m->index(r, 0, at).data().toString() == name)
                    next = m->index(r, 0, at);
            return next.isValid();
        });
        if (!next.isValid())
            return {};
        at = next;
    }
    pane->expand(at);
    return at;
}

} // namespace tavlo::test
