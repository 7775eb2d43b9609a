/*
 * Builds the player's main window and passes work on to its parts. It sets up the command actions'
 * icons, the menus, a central area, a toolbar and a status bar. The central area holds a left
 * splitter with the folder tree, cover and video panel, the playlist area to its right, and the
 * control bar below. It binds commands in the shared dispatcher and clears them again when
 * destroyed. Most public methods forward to PlaylistArea, ControlBar, StatusBar or WindowState.
 * Files dropped from outside are added through a queued call, and wheel turns over parts that do
 * not scroll become whole-notch wheelTurned signals.
 */
#include "MainWindow.h"

#include "CommandActions.h"
#include "MenuSet.h"
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/PlaylistDrops.h"
#include "i18n/ui/WindowMessages.h"
#include "MenuEnabling.h"
#include "ControlBar.h"
#include "FolderPane.h"
#include "platform/ui/MessageBoxes.h"
#include "PictureBox.h"
#include "PlaylistArea.h"
#include "StatusBar.h"
#include "WindowState.h"
#include "metadata/FileAdder.h"
#include "metadata/MediaKinds.h"
#include "playlists/ui/NewPlaylistDialog.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/VideoGeometry.h"
#include "video/ui/SeekSlider.h"
#include "video/ui/VideoPanel.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QPointer>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

namespace tavlo {

namespace {
using C = Command;

// The question before adding what was dragged from the folder pane.
constexpr int kDropQuestionMessage = 0;
// Both ids are registered with their English text in the constructor and read back through
// lng::message when dropFiles asks.
constexpr int kDropQuestionCaption = 1;

// Files from outside: our own rows and tabs land only where they are dragged.
bool carriesFiles(const QMimeData *data)
{
    // Rows and tabs dragged inside the player are left to the playlist area, so the window accepts
    // a drag only when it carries at least one local path and neither of those.
    return !draggedEntries(data) && !draggedTab(data) && !droppedLocalPaths(data).isEmpty();
}
} // namespace

MainWindow::MainWindow(Options &options, PlaylistSet &playlists, FileAdder &adder, CommandDispatcher &commands,
                       CommandActions &actions, QWidget *parent)
    : QMainWindow(parent), m_options(options), m_set(playlists), m_adder(adder), m_commands(commands),
      m_commandActions(actions)
{
    // The name begins with "TForm", which KeysModule's event filter requires before it applies the
    // hot-key table to this window.
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Tavlo Media Player"));
    setWindowIcon(QIcon(QStringLiteral(":/tavlo/tavlo.png")));
    setAcceptDrops(true);
    lng::useMessage(this, kDropQuestionMessage, QStringLiteral("Add the dropped files to the playlist?"));
    lng::useMessage(this, kDropQuestionCaption, QStringLiteral("Drag and Drop"));
    m_droppedFiles = new DroppedFiles(m_adder, this);

    // The order matters: buildMenus puts m_columnActions into the Columns menu, buildCentral hands
    // the PauseDropDown menu to the control bar, and the playlist area must exist before it
    // receives its menus.
    buildActions();
    buildMenus();
    buildCentral();
    m_area->setMenus(m_tabMenu, m_entryMenu, m_emptyMenu);
    buildToolbar();
    buildStatusBar();
    bindCommands();

    // WindowState receives the finished widgets, so it can only be made after every build step,
    // including the toolbar's switcher and the column actions.
    m_state = new WindowState(m_options,
                              WindowState::Widgets{this, m_mainSplit, m_leftSplit, m_area, m_folderPane, m_cover,
                                                   m_videoPanel, m_area->reportView(), m_toolbar, m_switcher,
                                                   m_columnActions},
                              [this](Command c) { return action(c); }, this);
    connectParts();
    // This runs after connectParts, so a videoModeChanged it emits already swaps the Layout and
    // Show menus.
    m_state->applyCreateKeys();
}

MainWindow::~MainWindow()
{
    // The dispatcher outlives the window: its handlers go with it.
    for (Command c : m_bound)
        m_commands.setHandler(c, {});
}

// ---- building -------------------------------------------------------------

void MainWindow::buildActions()
{
    // The report style starts checked. Its handler, bound below, turns list style off.
    m_commands.setChecked(C::ViewReport, true);

    // The icons come from the current style's standard set, and several commands share one: both
    // volume commands and Equalizer all get the volume icon.
    const QStyle *s = style();
    action(C::Play)->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    action(C::Pause)->setIcon(s->standardIcon(QStyle::SP_MediaPause));
    action(C::Stop)->setIcon(s->standardIcon(QStyle::SP_MediaStop));
    action(C::Next)->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    action(C::Previous)->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    action(C::Mute)->setIcon(s->standardIcon(QStyle::SP_MediaVolumeMuted));
    action(C::VolumeUp)->setIcon(s->standardIcon(QStyle::SP_MediaVolume));
    action(C::VolumeDown)->setIcon(s->standardIcon(QStyle::SP_MediaVolume));
    action(C::AddFiles)->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    action(C::AddFolder)->setIcon(s->standardIcon(QStyle::SP_DirIcon));
    action(C::OpenFiles)->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    action(C::NewPlaylist)->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    action(C::LoadPlaylist)->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    action(C::SavePlaylist)->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    action(C::ShowCurrent)->setIcon(s->standardIcon(QStyle::SP_ArrowRight));
    action(C::Settings)->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    action(C::Queue)->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    action(C::AdvancedSearch)->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    action(C::Equalizer)->setIcon(s->standardIcon(QStyle::SP_MediaVolume));
    action(C::Snapshot)->setIcon(s->standardIcon(QStyle::SP_DesktopIcon));

    // Action c shows or hides view column c + 1, because column 0 is the playing mark. Each action
    // is stored at index c so WindowState can restore the check from options.
    for (int c = 0; c < kColumns; ++c) {
        auto *a = new QAction(QString::fromLatin1(kColumnKeys[c].menuCaption), this);
        a->setObjectName(QString::fromLatin1(kColumnKeys[c].menuName));
        a->setCheckable(true);
        // The check is set before the connect, so the lambda, which uses m_area from the later
        // buildCentral, runs only on toggles made after construction.
        a->setChecked(true);
        connect(a, &QAction::toggled, this, [this, c](bool on) { m_area->reportView()->setColumnHidden(c + 1, !on); });
        m_columnActions[size_t(c)] = a;
    }
}

void MainWindow::buildMenus()
{
    // Every menu below is fetched from this MenuSet by its menu_id, and the set lives as long as
    // the window.
    m_menus = std::make_unique<MenuSet>(m_commandActions, menuBar(), this);
    QMenu *columns = m_menus->menu(menu_id::Columns);
    for (QAction *a : m_columnActions)
        columns->addAction(a);
    m_filtersMenu = m_menus->menu(menu_id::Filters);
    // The Filters menu starts with a single disabled placeholder item.
    m_filtersMenu->addAction(QStringLiteral("(nothing is playing)"))->setEnabled(false);
    m_entryMenu = m_menus->menu(menu_id::Entries);
    m_emptyMenu = m_menus->menu(menu_id::EmptyList);
    // The Playlist menu's items are enabled or disabled afresh each time it opens, not kept up to
    // date.
    connect(m_menus->menu(menu_id::Playlist), &QMenu::aboutToShow, this, &MainWindow::enablePlaylistMenu);
    m_tabMenu = m_menus->menu(menu_id::Tabs);
    m_showMenu = m_menus->menu(menu_id::Show);
    // Show starts hidden; connectParts swaps it with Layout whenever video mode changes.
    m_showMenu->menuAction()->setVisible(false);
    m_layoutMenu = m_menus->menu(menu_id::Layout);
}

void MainWindow::buildCentral()
{
    // One lookup serves both the playlist area and the control bar, so both reach the same shared
    // QAction for each command.
    const ActionLookup lookup = [this](Command c) { return action(c); };

    // Left pane: folder tree, cover picture, video panel.
    m_folderPane = new FolderPane(m_options);
    m_cover = new PictureBox;
    m_cover->setObjectName(QStringLiteral("CoverPanel"));
    const QPixmap logo(m_options.text(opt::Interface_Logo));
    // A logo path that gives no image, whether empty or unreadable, falls back to the built-in
    // logo resource.
    m_cover->setPicture(logo.isNull() ? QPixmap(QStringLiteral(":/tavlo/logo.png")) : logo);
    m_videoPanel = new VideoPanel;
    m_videoPanel->setMinimumSize(40, 40);

    m_leftSplit = new QSplitter(Qt::Vertical);
    m_leftSplit->setObjectName(QStringLiteral("LeftPane"));
    m_leftSplit->addWidget(m_folderPane);
    m_leftSplit->addWidget(m_cover);
    m_leftSplit->addWidget(m_videoPanel);
    // Only the folder tree stretches, so the cover and video panel keep their sizes when the
    // window grows, and no pane can be dragged down to nothing.
    m_leftSplit->setStretchFactor(0, 1);
    m_leftSplit->setChildrenCollapsible(false);

    // Right pane: tabs over the list.
    m_area = new PlaylistArea(m_options, m_set, lookup);

    m_mainSplit = new QSplitter(Qt::Horizontal);
    m_mainSplit->setObjectName(QStringLiteral("MainSplitter"));
    m_mainSplit->addWidget(m_leftSplit);
    m_mainSplit->addWidget(m_area);
    // Extra width goes to the playlist area; the left pane keeps its width.
    m_mainSplit->setStretchFactor(1, 1);
    m_mainSplit->setChildrenCollapsible(false);
    // "Thin splitters".
    auto splitterWidths = [this] {
        // The "thin splitters" option gives 2-pixel handles, otherwise 7. The value is applied
        // once now and again whenever that option changes.
        const int width = m_options.flag(opt::Interface_ThSp) ? 2 : 7;
        m_leftSplit->setHandleWidth(width);
        m_mainSplit->setHandleWidth(width);
    };
    splitterWidths();
    connect(&m_options, &Options::changed, this, [splitterWidths](OptionKey key) {
        if (key == opt::Interface_ThSp)
            splitterWidths();
    });

    // The control bar starts with the pause drop-down; useDvdDropDown swaps it for the DVD menu.
    m_controlBar = new ControlBar(lookup, m_options, m_menus->menu(menu_id::PauseDropDown), this);

    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The splitters take all spare height, so the control bar stays at its own height.
    v->addWidget(m_mainSplit, 1);
    v->addWidget(m_controlBar);
    setCentralWidget(central);
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(18, 18));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (C c : {C::OpenFiles, C::AddFiles, C::AddFolder, C::NewPlaylist, C::LoadPlaylist, C::SavePlaylist})
        m_toolbar->addAction(action(c));
    m_toolbar->addSeparator();
    for (C c : {C::ShowCurrent, C::Queue, C::AdvancedSearch, C::Equalizer, C::Snapshot, C::Settings})
        m_toolbar->addAction(action(c));
    m_toolbar->addSeparator();
    // The switcher is not a dispatcher command; it toggles video mode directly.
    m_switcher = m_toolbar->addAction(QStringLiteral("Switcher"));
    m_switcher->setObjectName(QStringLiteral("Switcher1"));
    m_switcher->setToolTip(QStringLiteral("Switch between the playlist and the video"));
    m_switcher->setEnabled(true);
    // Also while V-Dual has the menu item turned off.
    connect(m_switcher, &QAction::triggered, this, [this] { setVideoMode(!isVideoMode()); });
    // Only visibility changes that come while the window itself shows reach the ShowToolbar check.
    connect(m_toolbar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        if (isVisible())
            action(C::ShowToolbar)->setChecked(visible);
    });
}

void MainWindow::buildStatusBar()
{
    m_statusBar = new StatusBar;
    setStatusBar(m_statusBar);
}

void MainWindow::connectParts()
{
    connect(m_area, &PlaylistArea::entryActivated, this, &MainWindow::entryActivated);
    connect(m_area, &PlaylistArea::selectionChangedByMouse, this, &MainWindow::selectionChangedByMouse);
    connect(m_area, &PlaylistArea::tabChosen, this, &MainWindow::playlistTabChosen);
    connect(m_area, &PlaylistArea::commandRequested, this, &MainWindow::perform);
    connect(m_area, &PlaylistArea::columnSortRequested, this, &MainWindow::columnSortRequested);
    // After the drop has ended: adding may ask first, and scans take a while.
    connect(m_area, &PlaylistArea::filesDropped, this, &MainWindow::dropFiles, Qt::QueuedConnection);
    connect(m_area, &PlaylistArea::countChanged, this, [this] { m_statusBar->setCountText(m_area->countText()); });
    // The count is set once now; afterwards it is refreshed on every countChanged.
    m_statusBar->setCountText(m_area->countText());
    // Switching playlists moves focus to the list only while the window shows, and it clears the
    // total and selection texts until they are computed again.
    connect(&m_set, &PlaylistSet::currentChanged, this, [this] {
        if (isVisible())
            m_area->focusView();
        m_statusBar->setTotalText(QString());
        m_statusBar->setSelectionText(QString());
    });
    // The total is cleared only when entries are removed from the shown playlist and it becomes
    // empty.
    connect(&m_set, &PlaylistSet::entriesRemoved, this, [this](int playlist) {
        if (playlist == m_set.current() && m_set.entryCount(playlist) == 0)
            m_statusBar->setTotalText(QString());
    });
    connect(m_statusBar, &StatusBar::statusLineDoubleClicked, this, [this] { perform(C::ShowCurrent); });
    connect(&m_adder, &FileAdder::notice, this, &MainWindow::showNotice);
    connect(m_folderPane, &FolderPane::folderFileActivated, this, &MainWindow::folderFileActivated);

    ControlBar *bar = m_controlBar;
    connect(bar, &ControlBar::commandRequested, this, &MainWindow::perform);
    connect(bar, &ControlBar::seekRequested, this, &MainWindow::seekRequested);
    connect(bar, &ControlBar::seekDragging, this, &MainWindow::seekDragging);
    connect(bar, &ControlBar::seekDragged, this, &MainWindow::seekDragged);
    connect(bar, &ControlBar::timeLabelClicked, this, &MainWindow::timeLabelClicked);
    connect(bar, &ControlBar::rewindClicked, this, &MainWindow::rewindClicked);
    connect(bar, &ControlBar::fastForwardClicked, this, &MainWindow::fastForwardClicked);
    connect(bar, &ControlBar::volumePopupToggled, this, &MainWindow::volumePopupToggled);

    // Video mode hides the playlist area: the layouts go, "Show" comes.
    connect(m_state, &WindowState::videoModeChanged, this, [this](bool on) {
        m_layoutMenu->menuAction()->setVisible(!on);
        m_showMenu->menuAction()->setVisible(on);
    });
}

// Every action comes from the shared CommandActions, so menus, toolbar and control bar all share
// one QAction per command.
QAction *MainWindow::action(Command c) const
{
    return m_commandActions.action(c);
}

// Each bound command is recorded so the destructor can give it an empty handler. A command bound
// twice is recorded twice and cleared twice.
void MainWindow::bindCommand(Command c, std::function<void()> handler)
{
    m_commands.setHandler(c, std::move(handler));
    m_bound.push_back(c);
}

void MainWindow::bindCommands()
{
    auto bind = [this](C c, std::function<void()> handler) { bindCommand(c, std::move(handler)); };
    bind(C::Exit, [this] { close(); });
    bind(C::AddFiles, [this] { addFiles(); });
    bind(C::AddAndPlay, [this] { addAndPlay(); });
    bind(C::AddFolder, [this] { addFolder(); });
    bind(C::NewPlaylist, [this] { newPlaylist(); });
    bind(C::RenamePlaylist, [this] {
        // Does nothing when no playlist is current (index -1).
        if (m_set.current() >= 0)
            m_area->startRename(m_set.current());
    });
    // These moves act on the tab from PlaylistArea::commandTab, not necessarily the shown
    // playlist.
    bind(C::MoveLeft, [this] { m_set.moveLeft(m_area->commandTab()); });
    bind(C::MoveRight, [this] { m_set.moveRight(m_area->commandTab()); });
    bind(C::VideoMode, [this] { m_state->setVideoMode(!m_state->isVideoMode()); });
    // Both follow the check state of their own action rather than toggling.
    bind(C::StatusBar, [this] { statusBar()->setVisible(action(C::StatusBar)->isChecked()); });
    bind(C::ShowToolbar, [this] { m_toolbar->setVisible(action(C::ShowToolbar)->isChecked()); });
    bind(C::ViewReport, [this] { m_area->setListStyle(false); });
    // Pairs each size command with its WindowSize. The value is captured per lambda and passed to
    // applyWindowSize as an int.
    const struct {
        C command;
        WindowSize size;
    } sizes[] = {{C::WindowMini, WindowSize::Mini},     {C::Window03, WindowSize::Area30}, {C::Window04, WindowSize::Area40},
                 {C::Window05, WindowSize::Area50},     {C::Window06, WindowSize::Area60}, {C::Window07, WindowSize::Area70},
                 {C::Window08, WindowSize::Area80},     {C::Window09, WindowSize::Area90},
                 {C::WindowPlus, WindowSize::Grow},     {C::WindowMinus, WindowSize::Shrink}};
    for (const auto &s : sizes)
        bind(s.command, [this, size = s.size] { applyWindowSize(int(size)); });
    // Layout numbers 0 to 4, in the order Single, LDual, RDual, TRight, TLeft.
    bind(C::LayoutSingle, [this] { applyLayout(0); });
    bind(C::LayoutLDual, [this] { applyLayout(1); });
    bind(C::LayoutRDual, [this] { applyLayout(2); });
    bind(C::LayoutTRight, [this] { applyLayout(3); });
    bind(C::LayoutTLeft, [this] { applyLayout(4); });
    bind(C::ViewList, [this] { m_area->setListStyle(true); });
}

void MainWindow::perform(Command c)
{
    m_commands.perform(c);
}

// ---- playlists -------------------------------------------------------------

void MainWindow::ensurePlaylist()
{
    // A playlist is created only when none exists. The adding paths call this after the user has
    // picked something, so cancelling creates none.
    if (m_set.count() == 0)
        m_set.createPlaylist();
}

void MainWindow::newPlaylist()
{
    // With the Playlist_A option off, a playlist is created at once. With it on, one dialog is
    // made on first use and reused after that.
    if (!m_options.flag(opt::Playlist_A)) {
        m_set.createPlaylist();
        return;
    }
    if (!m_newPlaylistDialog)
        m_newPlaylistDialog = new NewPlaylistDialog(m_set, this);
    m_newPlaylistDialog->ask();
}

QStringList MainWindow::askFiles()
{
    // A file picker, when set, takes the place of the dialog. The dialog's filter is built from
    // the video and audio extension options.
    if (m_filePicker)
        return m_filePicker();
    return QFileDialog::getOpenFileNames(
        this, QStringLiteral("Add Files"), {},
        fileDialogFilter(m_options.text(opt::Associations_vExt), m_options.text(opt::Associations_aExt)));
}

void MainWindow::addFiles()
{
    const QStringList files = askFiles();
    if (files.isEmpty())
        return;
    ensurePlaylist();
    m_adder.addFiles(files);
}

void MainWindow::addAndPlay()
{
    const QStringList files = askFiles();
    if (files.isEmpty())
        return;
    ensurePlaylist();
    // A playlist still loading takes the files once it is in: the count before
    // and after are taken in turn with the adding.
    const int playlist = m_set.current();
    // Shared so that both whenLoaded callbacks read and write the same count.
    auto before = std::make_shared<int>(0);
    m_set.whenLoaded(playlist, [this, before](int p) { *before = m_set.entryCount(p); });
    m_adder.addFiles(files);
    m_set.whenLoaded(playlist, [this, before](int p) {
        // Worked example: with 5 entries before and 3 files added, grown is 3. Row 2 is selected
        // when adding at the start, row 5 otherwise, and then playback starts. Nothing happens if
        // nothing was added or the user has switched playlists.
        const int grown = m_set.entryCount(p) - *before;
        if (grown <= 0 || p != m_set.current())
            return;
        // Added at the start, the first of them ends up last of the new ones.
        selectRow(m_set.addToStart() ? grown - 1 : *before);
        perform(C::Play);
    });
}

void MainWindow::enablePlaylistMenu()
{
    const int n = m_set.count();
    const int shown = m_set.current();
    // Worked example: with 3 playlists and index 2 shown, Next is disabled and Previous is
    // enabled. With a single playlist, both are disabled.
    enableWhileOpen(m_menus->menu(menu_id::Playlist), {{action(C::SavePlaylist), n > 0},
                                                       {action(C::RenamePlaylist), n > 0},
                                                       {action(C::NextPlaylist), n >= 2 && shown < n - 1},
                                                       {action(C::PreviousPlaylist), n >= 2 && shown > 0}});
}

void MainWindow::dropFiles(const QStringList &paths, QObject *source)
{
    if (paths.isEmpty())
        return;
    // The question is asked only for drags from the folder pane while Playlist_Ddp is on. Closing
    // the box or pressing Cancel drops the files.
    if (source && source == m_folderPane && m_options.flag(opt::Playlist_Ddp)) {
        QMessageBox ask(QMessageBox::Question, lng::message(this, kDropQuestionCaption),
                        lng::message(this, kDropQuestionMessage), QMessageBox::Ok | QMessageBox::Cancel, this);
        ask.setTextFormat(Qt::PlainText);
        if (ask.exec() != QMessageBox::Ok)
            return;
    }
    ensurePlaylist();
    // Dropped paths go through DroppedFiles, not straight to the adder.
    m_droppedFiles->add(paths);
}

void MainWindow::addFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Folder"));
    // An empty result means the dialog was cancelled, so no playlist is created.
    if (folder.isEmpty())
        return;
    ensurePlaylist();
    m_adder.addFolder(folder);
}

// ---- the parts ---------------------------------------------------------------

PlaylistListModel *MainWindow::listModel() const
{
    return m_area->model();
}

QList<int> MainWindow::selectedRows() const
{
    return m_area->selectedRows();
}

void MainWindow::selectAllRows()
{
    m_area->selectAll();
}

void MainWindow::selectRows(const QList<int> &rows)
{
    m_area->selectRows(rows);
}

void MainWindow::selectRow(int row)
{
    m_area->selectRow(row);
}

void MainWindow::clearSelection()
{
    m_area->clearSelection();
}

void MainWindow::scrollToRow(int row)
{
    m_area->scrollToRow(row);
}

void MainWindow::revealRow(int row)
{
    m_area->revealRow(row);
}

QWidget *MainWindow::lendPlaylistArea()
{
    return m_area->lend();
}

void MainWindow::returnPlaylistArea()
{
    // The flag passed is whether video mode is off.
    m_area->giveBack(!m_state->isVideoMode());
}

QWidget *MainWindow::lendFolderPane()
{
    // The splitter's sizes are saved only while the pane is still inside it, so they are the sizes
    // from before it left.
    if (m_leftSplit->indexOf(m_folderPane) >= 0)
        m_leftSizes = m_leftSplit->sizes();
    return m_folderPane;
}

void MainWindow::returnFolderPane()
{
    // The pane is put back at the top only if it was taken out. Saved sizes are reused only when
    // their count matches, for example three sizes for three widgets.
    if (m_leftSplit->indexOf(m_folderPane) < 0) {
        m_leftSplit->insertWidget(0, m_folderPane);
        if (m_leftSizes.size() == m_leftSplit->count())
            m_leftSplit->setSizes(m_leftSizes);
    }
    // Whether it was lent or not, the folder pane shows only outside video mode.
    m_folderPane->setVisible(!m_state->isVideoMode());
}

QLabel *MainWindow::statusLine() const
{
    return m_statusBar->statusLine();
}

void MainWindow::setTotalText(const QString &text)
{
    m_statusBar->setTotalText(text);
}

void MainWindow::setSelectionText(const QString &text)
{
    m_statusBar->setSelectionText(text);
}

void MainWindow::showNotice(const QString &text)
{
    m_statusBar->showMessage(text, kNoticeMs);
}

SeekSlider *MainWindow::seekBar() const
{
    return m_controlBar->seekBar();
}

VolumeButtons *MainWindow::volumeButtons() const
{
    return m_controlBar->volumeButtons();
}

void MainWindow::useDvdDropDown(bool on)
{
    // The DVD menu replaces the pause drop-down while on, and the plain one returns when off.
    m_controlBar->setPauseMenu(m_menus->menu(on ? menu_id::Dvd : menu_id::PauseDropDown));
}

void MainWindow::showClock(const QString &time, const QString &length, double fraction)
{
    m_controlBar->showClock(time, length, fraction);
}

void MainWindow::showTime(const QString &time)
{
    m_controlBar->showTime(time);
}

void MainWindow::resetClock()
{
    m_controlBar->resetClock();
}

void MainWindow::setSeekEnabled(bool on)
{
    m_controlBar->setSeekEnabled(on);
}

bool MainWindow::isVideoMode() const
{
    return m_state->isVideoMode();
}

void MainWindow::setVideoMode(bool on)
{
    m_state->setVideoMode(on);
}

void MainWindow::showSortIndicator(int column, bool ascending)
{
    m_area->showSortIndicator(column, ascending);
}

int MainWindow::layoutNumber() const
{
    return m_state->layoutNumber();
}

void MainWindow::applyLayout(int number, bool remember)
{
    m_state->applyLayout(number, remember);
}

void MainWindow::applyWindowSize(int command)
{
    m_state->applyWindowSize(command);
}

void MainWindow::writeState()
{
    m_state->writeState();
}

void MainWindow::bringToFront()
{
    // A minimized window is restored first; raising and activating alone would leave it minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ---- events ----------------------------------------------------------------

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // WindowState is told after the base class has handled the show.
    m_state->windowShown();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    // Drags not accepted here are ignored, so the cursor shows that no drop is possible.
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!carriesFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    // The paths are read now, while the mime data exists. The source is held in a QPointer, so it
    // arrives as null if it is destroyed before the queued call. Queuing lets the drop end before
    // any question box opens.
    QMetaObject::invokeMethod(
        this, [this, paths = droppedLocalPaths(event->mimeData()), source = QPointer<QObject>(event->source())] {
            dropFiles(paths, source);
        }, Qt::QueuedConnection);
}

void MainWindow::enterEvent(QEnterEvent *event)
{
    QMainWindow::enterEvent(event);
    // "Bring window to front if the mouse is over it".
    if (m_options.flag(opt::Interface_BringToFront) && !isActiveWindow() && !isMinimized()) {
        raise();
        activateWindow();
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool minimized = isMinimized();
    // A signal is sent only when the minimized state actually flips; other window-state changes
    // such as maximizing send none.
    if (minimized != m_minimized) {
        m_minimized = minimized;
        emit minimizedChanged(minimized);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A rename in progress is committed first. Closing only hides the window and leaves what
    // follows to whoever handles closed.
    m_area->commitRename();
    hide();
    event->accept();
    emit closed();
}

void MainWindow::wheelEvent(QWheelEvent *event)
{
    // Accepted here so the wheel never goes on to a parent.
    event->accept();
    // Lists, the folder tree and the tabs scroll themselves, also at their ends.
    const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
    // The walk goes from the widget under the cursor up through its parents. If any of them
    // scrolls itself or is the folder pane, the wheel does nothing here.
    for (QWidget *w = childAt(at); w; w = w->parentWidget())
        if (m_area->scrollsItself(w) || w == m_folderPane)
            return;
    // Fine-grained wheels and touchpads send parts of a notch: one step per whole notch.
    m_wheelRest += event->angleDelta().y();
    // Worked example: touchpad deltas of 40, 40, 40 leave a rest of 40, then 80, both below 120;
    // the third makes 120, so one notch fires with a rest of 0.
    if (std::abs(m_wheelRest) < QWheelEvent::DefaultDeltasPerStep)
        return;
    // Integer division truncates toward zero, so a rest of -250 gives -2 notches and keeps -10.
    const int notches = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    SeekSlider *seek = m_controlBar->seekBar();
    // The seek slider takes focus only while the window shows and seeking is enabled.
    if (isVisible() && seek->isEnabled())
        seek->setFocus();
    // One wheelTurned signal per whole notch, each carrying plus or minus one standard step and
    // the event's modifiers.
    for (int i = 0; i < std::abs(notches); ++i)
        emit wheelTurned(notches > 0 ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep,
                         event->modifiers());
}

} // namespace tavlo
