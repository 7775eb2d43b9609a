#pragma once

#include "FeatureModule.h"

#include <functional>
#include <memory>

namespace tavlo {

class EntryEditorWindow;
class PlaylistEditorWindow;
class PlaylistWindow;
class QueueWindow;
class ScanProgressWindow;
class SizeCalculator;
class SleepTimerWindow;

// The windows around the playlists: the queue, the playlist editor, the entry
// editor, the playlist area in a window of its own, the scan progress, the
// status line's totals, tag rescans, the sleep timer and the folder pane's files.
class PlaylistWindowsModule : public FeatureModule {
public:
    // `releaseSidePanel` takes the playlist area back from the fullscreen window.
    PlaylistWindowsModule(Services &services, MainWindow &window, std::function<void()> releaseSidePanel);
    ~PlaylistWindowsModule() override;

private:
    void bindTotals();
    void rescanSelectedTags();
    void bindPlaylistWindows();
    void bindFolderPane();

    std::function<void()> m_releaseSidePanel;
    std::unique_ptr<SleepTimerWindow> m_sleepWindow;
    std::unique_ptr<QueueWindow> m_queueWindow;
    std::unique_ptr<PlaylistEditorWindow> m_playlistEditor;
    std::unique_ptr<EntryEditorWindow> m_entryEditor;
    std::unique_ptr<PlaylistWindow> m_playlistWindow;
    std::unique_ptr<ScanProgressWindow> m_scanProgress;
    std::unique_ptr<SizeCalculator> m_sizes;
};

} // namespace tavlo
