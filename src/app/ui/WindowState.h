#pragma once

#include "ActionLookup.h"
#include "ListColumns.h"

#include <QObject>

#include <array>

class QAction;
class QMainWindow;
class QSplitter;
class QToolBar;
class QTreeView;
class QWidget;

namespace tavlo {

class Options;

// The main window's keys in the options store: geometry, pane sizes, the
// list's columns, the bars, the layout and video mode. It applies them as
// the window is made and first shown, writes them back, and carries out the
// commands that change them.
class WindowState : public QObject {
    Q_OBJECT
public:
    // The widgets the keys describe.
    struct Widgets {
        QMainWindow *window = nullptr;
        QSplitter *mainSplit = nullptr; // the left pane and the playlist area, either way round
        QSplitter *leftPane = nullptr;  // folder pane over the cover over the video panel
        QWidget *playlistArea = nullptr;
        QWidget *folderPane = nullptr;
        QWidget *cover = nullptr;
        QWidget *videoPanel = nullptr;
        QTreeView *reportView = nullptr;
        QToolBar *toolbar = nullptr;
        QAction *switcher = nullptr;
        std::array<QAction *, kListColumns> columnActions{};
    };

    WindowState(Options &options, const Widgets &widgets, ActionLookup action, QObject *parent = nullptr);

    // What the window takes as it is made: geometry, play modes, columns
    // shown, tool and status bars.
    void applyCreateKeys();
    // The first show, once the window has its size: column widths and order,
    // pane sizes, video mode or layout, and the smallest size allowed.
    void windowShown();
    // Writes the window's own keys (geometry, panes, columns, bars, view).
    void writeState();

    bool isVideoMode() const { return m_videoMode; }
    void setVideoMode(bool on);
    // Layouts: 0 "Single" and 4 "T-Left" (the designed one: pane on the left
    // with the video under it), 1 "L-Dual" and 2 "R-Dual" (the pane left or
    // right, no video panel: the video is elsewhere), 3 "T-Right" (the pane on
    // the right with the video under it). `remember` keeps it as the stored layout.
    void applyLayout(int number, bool remember = true);
    int layoutNumber() const { return m_layout; }
    // "Mini Size", "0.3 X" ... "Window -": sizes the window on its screen's work area.
    void applyWindowSize(int command);
    // Keeps `window` above the others or lets it go; a shown window stays
    // shown where it was.
    static void setStaysOnTop(QWidget &window, bool on);

signals:
    void videoModeChanged(bool on);

private:
    void applyShowKeys();
    // The left pane's width, on whichever side the layout puts it.
    int paneWidth() const;
    void setPaneWidth(int width);

    Options &m_options;
    Widgets m_w;
    ActionLookup m_action;
    std::array<int, kListColumns + 1> m_columnWidths{};
    bool m_shown = false;
    bool m_videoMode = false;
    int m_layout = 4;
    // Pane sizes remembered when Video Mode hides the normal layout.
    int m_rememberedLeftWidth = 100;
    int m_rememberedPanelHeight = 100;
    int m_rememberedPanelWidth = 100;
    int m_coverHeight = 100;
};

} // namespace tavlo
