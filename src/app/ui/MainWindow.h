#pragma once

#include "ListColumns.h"
#include "app/Commands.h"
#include "app/PlaylistSelection.h"
#include "playlists/PlaylistSet.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace tavlo {

class CommandActions;
class CommandDispatcher;
class DroppedFiles;
class ControlBar;
class MenuSet;
class FileAdder;
class FolderPane;
class NewPlaylistDialog;
class Options;
class PictureBox;
class PlaylistArea;
class PlaylistListModel;
class SeekSlider;
class StatusBar;
class VideoPanel;
class VolumeButtons;
class WindowState;

// The player's main window: folder pane, cover and video panel on the left,
// the playlist area (tabs over the list) on the right, the control bar and the
// status bar below. It puts those parts together, holds the commands' actions
// and menus, and passes the parts' requests on as commands and signals; the
// state lives in the set and the options store (through WindowState).
class MainWindow : public QMainWindow, public PlaylistSelection {
    Q_OBJECT
public:
    // Stands in for the file dialog of Add Files (tests drive it without one).
    void setFilePicker(std::function<QStringList()> picker) { m_filePicker = std::move(picker); }
    static constexpr int kColumns = kListColumns; // list columns with a stored layout (1..12)
    static constexpr int kNoticeMs = 15000;

    MainWindow(Options &options, PlaylistSet &playlists, FileAdder &adder, CommandDispatcher &commands,
               CommandActions &actions, QWidget *parent = nullptr);
    ~MainWindow() override;

    QAction *action(Command c) const;
    void perform(Command c);
    // Gives a command its handler and enables it; commands without one stay disabled.
    void bindCommand(Command c, std::function<void()> handler);
    MenuSet &menus() const { return *m_menus; }
    bool isVideoMode() const;
    void setVideoMode(bool on);

    // Writes the window's own keys (geometry, panes, columns, bars, view).
    void writeState();

    PlaylistListModel *listModel() const;
    VideoPanel *videoPanel() const { return m_videoPanel; }
    SeekSlider *seekBar() const;
    QLabel *statusLine() const;

    // The displayed playlist's selection, as the commands see it.
    QList<int> selectedRows() const override;
    void selectAllRows() override;
    void selectRows(const QList<int> &rows) override;
    void selectRow(int row) override;
    void clearSelection() override;
    void scrollToRow(int row) override;
    void revealRow(int row) override;
    // The status line's totals: the whole playlist's, and the selection's.
    void setTotalText(const QString &text);
    void setSelectionText(const QString &text);
    // A passing word on the status line (files that could not be added); the
    // now-playing text comes back after a while.
    void showNotice(const QString &text);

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
    // The folder pane, lent to the Explorer window and given back (hidden
    // there in video mode).
    FolderPane &folderPane() const { return *m_folderPane; }
    QWidget *lendFolderPane();
    void returnFolderPane();
    VolumeButtons *volumeButtons() const;
    // While a DVD plays the pause button drops down the disc's menus.
    void useDvdDropDown(bool on);

    // Asks for the window as a hand-over with "Bring to front" does.
    void bringToFront();
    // "Mini Size", "0.3 X" ... "Window -": sizes the window on its screen's work area.
    void applyWindowSize(int command);
    // Layouts: 0 "Single" and 4 "T-Left" (the designed one: pane on the left
    // with the video under it), 1 "L-Dual" and 2 "R-Dual" (the pane left or
    // right, no video panel: the video is elsewhere), 3 "T-Right" (the pane on
    // the right with the video under it). `remember` keeps it as the stored layout.
    void applyLayout(int number, bool remember = true);
    int layoutNumber() const;

    // The list's header marks `column` as the one sorted by.
    void showSortIndicator(int column, bool ascending);
    // Files and folders dropped on the window (local paths, in order), from
    // `source` when dragged from a widget of ours: added to the displayed
    // playlist, made first when there is none; a drop from the folder pane
    // asks first when set to.
    void dropFiles(const QStringList &paths, QObject *source = nullptr);

signals:
    // The window was closed by the user, Exit, or a termination request.
    void closed();
    // A double-click or Enter on a row of the displayed playlist.
    void entryActivated(int row);
    // The user changed the selection with the left mouse button.
    void selectionChangedByMouse();
    // The user turned to another tab of the playlist strip.
    void playlistTabChosen(int playlist);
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
    // The window was minimized (true) or came back from it (false).
    void minimizedChanged(bool minimized);
    // A click on the list header of a field's column (the model's column).
    void columnSortRequested(int column);

protected:
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildCentral();
    void buildToolbar();
    void buildStatusBar();
    void bindCommands();
    void connectParts();

    // The files the user picks to add; none when cancelled.
    QStringList askFiles();
    void addFiles();
    void addAndPlay();
    void addFolder();
    // The playlist menu's items that need a tab, or a tab beside the displayed one.
    void enablePlaylistMenu();
    void newPlaylist();
    void ensurePlaylist();

    Options &m_options;
    PlaylistSet &m_set;
    FileAdder &m_adder;

    CommandDispatcher &m_commands;
    CommandActions &m_commandActions;
    std::unique_ptr<MenuSet> m_menus;
    std::vector<Command> m_bound;
    std::array<QAction *, kColumns> m_columnActions{};
    QMenu *m_tabMenu = nullptr;
    QMenu *m_layoutMenu = nullptr;
    QMenu *m_filtersMenu = nullptr;
    QMenu *m_entryMenu = nullptr;
    QMenu *m_emptyMenu = nullptr;
    QMenu *m_showMenu = nullptr;

    QSplitter *m_mainSplit = nullptr;
    QSplitter *m_leftSplit = nullptr;
    FolderPane *m_folderPane = nullptr;
    PictureBox *m_cover = nullptr;
    VideoPanel *m_videoPanel = nullptr;
    PlaylistArea *m_area = nullptr;
    ControlBar *m_controlBar = nullptr;
    StatusBar *m_statusBar = nullptr;
    QToolBar *m_toolbar = nullptr;
    QAction *m_switcher = nullptr;
    WindowState *m_state = nullptr;
    NewPlaylistDialog *m_newPlaylistDialog = nullptr; // made when first asked for
    DroppedFiles *m_droppedFiles = nullptr;

    QList<int> m_leftSizes; // the left pane's parts while the folder pane is lent
    int m_wheelRest = 0; // wheel movement short of a whole notch
    bool m_minimized = false;
    std::function<QStringList()> m_filePicker;
};

} // namespace tavlo
