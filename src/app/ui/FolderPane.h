#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace tavlo {

class Options;

// The folder pane: the file system from its root, showing folders and the
// files of the audio and video extension lists, opened at the home folder.
class FolderPane : public QTreeView {
    Q_OBJECT
public:
    explicit FolderPane(Options &options, QWidget *parent = nullptr);

signals:
    // A file (not a folder) was activated: double click or Enter.
    void folderFileActivated(const QString &path);

private:
    void applyFilters();

    Options &m_options;
    QFileSystemModel *m_files = nullptr;
};

} // namespace tavlo
