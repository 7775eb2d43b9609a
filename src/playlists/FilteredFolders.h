#pragma once

#include "playlists/FolderNodes.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace tavlo {

// The folders the folder pane's filter names, in the user's order, kept one
// path a line in `ffolder` in the data folder, and the pane's display mode
// (not kept: every run starts showing all folders).
//
// Paths compare exactly: two folders whose names differ only by letter case
// are two folders on Linux.
class FilteredFolders : public QObject {
    Q_OBJECT
public:
    // `file` is where the list is read from and written to.
    explicit FilteredFolders(QString file, QObject *parent = nullptr);

    // Reads the file; a missing one is an empty list. Lines that are no
    // valid UTF-8 are read as Latin-1, so a name written elsewhere still
    // comes back as some text.
    void load();
    // Writes the list (UTF-8, CR LF) in one piece: the old file or the new one.
    bool save(QString *error = nullptr) const;

    const QStringList &folders() const { return m_folders; }
    // Appends an absolute path of an existing folder, without a trailing
    // separator; the root, anything else and a folder already listed are
    // passed over. Returns whether it was added.
    bool add(const QString &path);
    // Removes the folders at these rows of the list.
    void remove(QList<int> rows);
    void clear();

    FolderDisplayMode mode() const { return m_mode; }
    void setMode(FolderDisplayMode mode);
    FolderFilter filter() const { return {m_mode, m_folders}; }

    // Parses the file's bytes; what load() uses.
    static QStringList parse(const QByteArray &bytes);
    static QByteArray serialize(const QStringList &folders);

signals:
    // The list or the mode changed: the tree shows another set of folders.
    void changed();

private:
    QString m_file;
    QStringList m_folders;
    FolderDisplayMode m_mode = FolderDisplayMode::All;
};

} // namespace tavlo
