#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// One node of the folder pane, as its menu and commands see it.
struct FolderNode {
    QString path;
    bool folder = false;
    bool root = false;
    bool expanded = false;
    bool isValid() const { return !path.isEmpty(); }
};

// Which folders the pane shows, against the filtered folders list.
enum class FolderDisplayMode { All, FilteredOnly, AllButFiltered };

struct FolderFilter {
    FolderDisplayMode mode = FolderDisplayMode::All;
    // Full paths, without a trailing separator. Compared exactly: Linux file
    // names differ by letter case.
    QStringList folders;

    bool shows(const QString &folder) const
    {
        switch (mode) {
        case FolderDisplayMode::All:
            return true;
        case FolderDisplayMode::FilteredOnly:
            return folders.contains(folder);
        case FolderDisplayMode::AllButFiltered:
            return !folders.contains(folder);
        }
        return true;
    }
};

} // namespace tavlo
