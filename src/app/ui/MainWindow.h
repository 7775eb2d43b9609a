#pragma once

#include "app/Commands.h"
#include "app/PlaylistSelection.h"
#include "playlists/PlaylistSet.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QSlider;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace tavlo {

class NewPlaylistDialog;
class CommandActions;
class CommandDispatcher;
class FileAdder;
class MenuSet;
class Options;
class PictureBox;
class SeekSlider;
class VideoPanel;
class PlaylistListModel;
class VolumeButtons;

// The player's main window: folder pane, cover and video panel on the left,
// playlist tabs over the list on the right, transport controls and the status
// line below. It shows the playlist set and turns the user's actions into
// commands; the state lives in the set and the options store.
class MainWindow : public QMainWindow, public PlaylistSelection {
    Q_OBJECT
public:
    static constexpr int kColumns = 12; // list columns with a stored layout (1..12)

    MainWindow(Options &options, PlaylistSet &playlists, FileAdder &adder, CommandDispatcher &commands,
               CommandActions &actions, QWidget *parent = nullptr);
    ~MainWindow() override;

    QAction *action(Command c) const;
    void perform(Command c);
    // Gives a command its handler and enables it; commands without one stay disabled.
    void bindCommand(Command c, std::function<void()> handler);
    MenuSet &menus() const { return *m_menus; }
    // The displayed playlist's row the transport should start from: the
    // current row of the list, else the first.
    int currentRow() const;
    bool isVideoMode() const { return m_videoMode; }
    bool isListStyle() const;

    // Writes the window's own keys (geometry, panes, columns, bars, view).
    void writeState();

    QTabBar *tabBar() const { return m_tabs; }
    QTreeView *listView() const { return m_list; }
    QTreeView *folderTree() const { return m_folderTree; }
    PlaylistListModel *listModel() const { return m_model; }
    QLineEdit *renameEditor() const { return m_renameEdit; }
    VideoPanel *videoPanel() const { return m_videoPanel; }
    SeekSlider *seekBar() const { return m_seek; }
    QLabel *statusLine() const { return m_statusLine; }

    // The displayed playlist's selection, as the commands see it.
    QList<int> selectedRows() const override;
    void selectAllRows() override;
    void selectRow(int row) override;
    void clearSelection() override;
    void scrollToRow(int row) override;
    void revealRow(int row) override;
    // The status line's totals: the whole playlist's, and the selection's.
    void setTotalText(const QString &text);
    void setSelectionText(const QString &text);

    // The playback clock's display: the time text, the item's length and how
    // far into it playback is (0..1). The seek bar holds still while dragged.
    void showClock(const QString &time, const QString &length, double fraction);
    void resetClock();
    // The elapsed-time label alone (the time under a dragged thumb).
    void showTime(const QString &time);
    void setSeekEnabled(bool on);
    // The tabs and the list, lent to the fullscreen window's side panel and
    // given back; visibility is restored as it was.
    QWidget *lendPlaylistArea();
    void returnPlaylistArea();
    QMenu *filtersMenu() const { return m_filtersMenu; }
    // The list's context menu (entry commands).
    QMenu *entryMenu() const { return m_entryMenu; }
    // The pause button's drop-down (the play modes).
    QMenu *pauseMenu() const { return m_pauseMenu; }
    VolumeButtons *volumeButtons() const { return m_volumeButtons; }

    // Asks for the window as a hand-over with "Bring to front" does.
    void bringToFront();
    // "Mini Size", "0.3 X" ... "Window -": sizes the window on its screen's work area.
    void applyWindowSize(int command);
    // Layouts: 0 "Single" and 4 "T-Left" (the designed one: pane on the left
    // with the video under it), 1 "L-Dual" and 2 "R-Dual" (the pane left or
    // right, no video panel: the video is elsewhere), 3 "T-Right" (the pane on
    // the right with the video under it). `remember` keeps it as the stored layout.
    void applyLayout(int number, bool remember = true);
    int layoutNumber() const { return m_layout; }

signals:
    // The window was closed by the user, Exit, or a termination request.
    void closed();
    // A double-click or Enter on a row of the displayed playlist.
    void entryActivated(int row);
    // The user changed the selection with the left mouse button.
    void selectionChangedByMouse();
    // The seek thumb was let go (or the groove clicked) at `fraction` of the item.
    void seekRequested(double fraction);
    void seekDragging(bool dragging);
    // The thumb is being dragged to `fraction` of the item.
    void seekDragged(double fraction);
    void timeLabelClicked();
    // The rewind and fast-forward pictures at the ends of the control bar.
    void rewindClicked();
    void fastForwardClicked();
    // Ctrl+Alt+Up/Down (jump 1) and Shift+Alt+Up/Down (jump 2).
    void timeJumpRequested(int jump, bool forward);
    // Ctrl+Q: the volume pop-up on or off, its bottom-left corner at `bottomLeft`.
    void volumePopupToggled(QPoint bottomLeft);
    // A file of the folder pane was activated (double click, Enter).
    void folderFileActivated(const QString &path);
    // A wheel notch over the window but not over a list, the folder tree or the tabs.
    void wheelTurned(int angleDelta, Qt::KeyboardModifiers modifiers);

protected:
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildCentral();
    QWidget *buildControlBar();
    void buildToolbar();
    void buildStatusBar();
    void bindCommands();
    void applyCreateKeys();
    void applyShowKeys();

    void syncTabs();
    void onPlaylistSelected(int index);
    void updateCountLabel();
    void refuse(EditResult result);
    void startRename(int tab);
    void commitRename();
    void setVideoMode(bool on);
    void setListStyle(bool list);
    // The left pane's width, on whichever side the layout puts it.
    int paneWidth() const;
    void setPaneWidth(int width);
    void addFiles();
    void addFolder();
    void newPlaylist();
    void openTabMenu(const QPoint &pos);
    void ensurePlaylist();

    Options &m_options;
    PlaylistSet &m_set;
    FileAdder &m_adder;

    CommandDispatcher &m_commands;
    CommandActions &m_commandActions;
    std::unique_ptr<MenuSet> m_menus;
    std::array<QAction *, kColumns> m_columnActions{};
    std::array<int, kColumns + 1> m_columnWidths{};
    QMenu *m_tabMenu = nullptr;
    QMenu *m_layoutMenu = nullptr;
    QMenu *m_filtersMenu = nullptr;
    QMenu *m_entryMenu = nullptr;
    QMenu *m_pauseMenu = nullptr;
    QMenu *m_showMenu = nullptr;
    VolumeButtons *m_volumeButtons = nullptr;
    int m_tabMenuTab = -1;

    QSplitter *m_mainSplit = nullptr;
    QSplitter *m_leftSplit = nullptr;
    QWidget *m_leftPane = nullptr;
    QWidget *m_rightPane = nullptr;
    QTreeView *m_folderTree = nullptr;
    PictureBox *m_cover = nullptr;
    VideoPanel *m_videoPanel = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_views = nullptr;
    QTreeView *m_list = nullptr;
    QListView *m_listStyle = nullptr;
    PlaylistListModel *m_model = nullptr;
    QLineEdit *m_renameEdit = nullptr;
    int m_renameTab = -1;
    QToolBar *m_toolbar = nullptr;
    QAction *m_switcher = nullptr;
    SeekSlider *m_seek = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_statusLine = nullptr;
    NewPlaylistDialog *m_newPlaylistDialog = nullptr; // made when first asked for
    QLabel *m_countLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_selectionLabel = nullptr;

    bool m_shown = false;
    int m_wheelRest = 0; // wheel movement short of a whole notch
    bool m_areaLent = false;
    bool m_areaWasVisible = true;
    QList<int> m_lentSizes;
    bool m_syncingTabs = false;
    bool m_videoMode = false;
    int m_layout = 4;
    // Pane sizes remembered when Video Mode hides the normal layout.
    int m_rememberedLeftWidth = 100;
    int m_rememberedPanelHeight = 100;
    int m_rememberedPanelWidth = 100;
    int m_coverHeight = 100;
};

} // namespace tavlo
