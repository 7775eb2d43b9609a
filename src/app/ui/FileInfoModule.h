#pragma once

#include "FeatureModule.h"
#include "metadata/TagEditing.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavlo {

class FileDetailsReader;
class FileInfoWindow;
class FileManager;
class TrayIcon;
struct TagsOnFile;

// "File Info": the window with one file's properties and tags, opened on the
// displayed playlist's selected entry (and stepping through that playlist),
// on the file the video player plays, from the tray, or on a file of the
// folder pane. A saved tag refreshes the playlist entries of that file.
class FileInfoModule : public FeatureModule {
public:
    FileInfoModule(Services &services, MainWindow &window, TrayIcon &tray);
    ~FileInfoModule() override;

    FileInfoWindow &infoWindow() const { return *m_window; }
    // Shows the window on `path`; `entry` is its row in the displayed
    // playlist, or -1 when it comes from elsewhere (no stepping then).
    void open(const QString &path, int entry);
    int entry() const { return m_entry; }
    // Who shows a file in its folder (the session bus's file manager by default).
    void setFileManager(std::unique_ptr<FileManager> manager);

private:
    void openFromPlaylist();
    void step(int delta);
    void fill();
    void shown(const QString &path, const QStringList &properties, const TagsOnFile &tags);
    void save();
    void refreshEntries(const QString &path);
    void openFolder();
    void placeOverMainWindow();

    std::unique_ptr<FileInfoWindow> m_window;
    std::unique_ptr<FileDetailsReader> m_reader;
    // What the last save wrote, until the read that follows it arrives.
    struct SavedTags {
        QString path;
        EditableTags tags;
    };
    std::optional<SavedTags> m_saved;
    std::unique_ptr<FileManager> m_fileManager;
    int m_entry = -1;
};

} // namespace tavlo
