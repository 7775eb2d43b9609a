#include "MainWindow.h"

#include "platform/ui/MessageBoxes.h"
#include "PictureBox.h"
#include "metadata/FileAdder.h"
#include "metadata/MediaKinds.h"
#include "playlists/ui/PlaylistListModel.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/StoredColour.h"
#include "video/VideoGeometry.h"
#include "video/ui/SeekSlider.h"
#include "video/ui/VideoPanel.h"
#include "playlists/ui/NewPlaylistDialog.h"
#include "VolumeButtons.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace tavlo {

namespace {
using C = Command;

// Per list column 1..12: its menu item and the keys of its width, position
// and visibility.
struct ColumnKeys {
    const char *menuCaption;
    const char *menuName;
    OptionKey width;
    OptionKey position;
    OptionKey visible;
};
const ColumnKeys kColumnKeys[MainWindow::kColumns] = {
    {"Title", "ColTitle1", opt::Columns_Title, opt::Columns_TitleIndex, opt::Columns_TiH},
    {"Item Index", "ColIndex1", opt::Columns_NumT, opt::Columns_NumTIndex, opt::Columns_InH},
    {"Artist", "ColArtist1", opt::Columns_Artist, opt::Columns_ArtistIndex, opt::Columns_ArH},
    {"Album", "ColAlbum1", opt::Columns_Album, opt::Columns_AlbumIndex, opt::Columns_AlH},
    {"Track Number", "ColTrack1", opt::Columns_Track, opt::Columns_TrackIndex, opt::Columns_TnH},
    {"Year", "ColYear1", opt::Columns_Year, opt::Columns_YearIndex, opt::Columns_YrH},
    {"Duration", "ColDuration1", opt::Columns_Duration, opt::Columns_DurationIndex, opt::Columns_DrH},
    {"Genre", "ColGenre1", opt::Columns_Genre, opt::Columns_GenreIndex, opt::Columns_GrH},
    {"Bitrate", "ColBitrate1", opt::Columns_Bitrate, opt::Columns_BitrateIndex, opt::Columns_BrH},
    {"File Name", "ColFileName1", opt::Columns_FileName, opt::Columns_FileNameIndex, opt::Columns_FnH},
    {"File Path", "ColFilePath1", opt::Columns_Path, opt::Columns_PathIndex, opt::Columns_FpH},
    {"Extension", "ColExt1", opt::Columns_Ext, opt::Columns_ExtIndex, opt::Columns_ExH},
};

constexpr int kMarkColumnWidth = 22;
} // namespace

MainWindow::MainWindow(Options &options, PlaylistSet &playlists, FileAdder &adder, QWidget *parent)
    : QMainWindow(parent), m_options(options), m_set(playlists), m_adder(adder)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Tavlo Media Player"));
    setWindowIcon(QIcon(QStringLiteral(":/tavlo/tavlo.png")));
    m_columnWidths.fill(100);
    m_columnWidths[0] = kMarkColumnWidth;

    buildActions();
    buildCentral();
    buildMenus();
    buildToolbar();
    buildStatusBar();
    bindCommands();

    connect(&m_set, &PlaylistSet::playlistsReset, this, &MainWindow::syncTabs);
    connect(&m_set, &PlaylistSet::playlistInserted, this, &MainWindow::syncTabs);
    connect(&m_set, &PlaylistSet::playlistRemoved, this, &MainWindow::syncTabs);
    connect(&m_set, &PlaylistSet::playlistsSwapped, this, &MainWindow::syncTabs);
    connect(&m_set, &PlaylistSet::playlistRenamed, this, [this](int i) {
        if (i < m_tabs->count())
            m_tabs->setTabText(i, m_set.at(i).name);
    });
    connect(&m_set, &PlaylistSet::currentChanged, this, &MainWindow::onPlaylistSelected);
    connect(&m_set, &PlaylistSet::entriesInserted, this, &MainWindow::updateCountLabel);
    connect(&m_set, &PlaylistSet::entriesRemoved, this, &MainWindow::updateCountLabel);

    applyCreateKeys();
    syncTabs();
}

MainWindow::~MainWindow() = default;

// ---- building -------------------------------------------------------------

void MainWindow::buildActions()
{
    for (int i = 0; i < int(C::Count_); ++i) {
        const CommandInfo &info = commandInfo(C(i));
        auto *a = new QAction(QString::fromUtf8(info.caption), this);
        a->setObjectName(QString::fromLatin1(info.objectName));
        a->setCheckable(info.checkable);
        a->setEnabled(false); // enabled once a handler is bound
        connect(a, &QAction::triggered, this, [this, i] { perform(C(i)); });
        m_actions[size_t(i)] = a;
    }
    auto exclusive = [this](std::initializer_list<C> commands) {
        auto *group = new QActionGroup(this);
        for (C c : commands)
            group->addAction(action(c));
    };
    exclusive({C::ViewReport, C::ViewList});
    exclusive({C::LayoutSingle, C::LayoutVDual, C::LayoutLDual, C::LayoutRDual, C::LayoutTLeft, C::LayoutTRight});
    exclusive({C::TimeElapsed, C::TimeRemaining});
    // At most one play mode; none is plain sequential play.
    auto *modes = new QActionGroup(this);
    modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (C c : {C::RepeatTrack, C::RepeatAll, C::ShuffleTracks, C::ShufflePlaylists})
        modes->addAction(action(c));
    // Two more modes with no hot key of their own, not kept between runs.
    m_shuffleAlbums = new QAction(QStringLiteral("Shuffle Albums"), this);
    m_shuffleAlbums->setObjectName(QStringLiteral("ShuffleAlbums1"));
    m_shuffleFolders = new QAction(QStringLiteral("Shuffle Folders"), this);
    m_shuffleFolders->setObjectName(QStringLiteral("ShuffleFolders1"));
    for (QAction *a : {m_shuffleAlbums, m_shuffleFolders}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    connect(modes, &QActionGroup::triggered, this, [this] { emit playModeChanged(); });
    action(C::ViewReport)->setChecked(true);
    action(C::TimeElapsed)->setChecked(true);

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

    for (int c = 0; c < kColumns; ++c) {
        auto *a = new QAction(QString::fromLatin1(kColumnKeys[c].menuCaption), this);
        a->setObjectName(QString::fromLatin1(kColumnKeys[c].menuName));
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, this, [this, c](bool on) { m_list->setColumnHidden(c + 1, !on); });
        m_columnActions[size_t(c)] = a;
    }
}

void MainWindow::buildMenus()
{
    auto menu = [this](const char *caption, const char *name) {
        QMenu *m = menuBar()->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto add = [this](QMenu *m, std::initializer_list<C> commands) {
        for (C c : commands)
            m->addAction(action(c));
    };

    QMenu *file = menu("&File", "FileBtn");
    add(file, {C::OpenFiles, C::OpenCd, C::OpenUrl});
    file->addSeparator();
    add(file, {C::AddFiles, C::AddFolder});
    file->addSeparator();
    add(file, {C::LoadSubtitles});
    file->addSeparator();
    add(file, {C::Exit});

    QMenu *play = menu("&Play", "PlayBtn");
    add(play, {C::Play, C::Pause, C::Stop, C::Next, C::Previous});
    play->addSeparator();
    add(play, {C::RepeatTrack, C::RepeatAll, C::RepeatAB, C::ShuffleTracks, C::ShufflePlaylists});
    play->addAction(m_shuffleAlbums);
    play->addAction(m_shuffleFolders);
    play->addSeparator();
    add(play, {C::FiveSecondsBack, C::FiveSecondsForward, C::JumpToTrack, C::JumpTenBack, C::JumpTenForward,
               C::StartOfList, C::EndOfList, C::PlayFiveSeconds, C::AddSilence});
    play->addSeparator();
    QMenu *volume = play->addMenu(QStringLiteral("Volume"));
    volume->setObjectName(QStringLiteral("Volume1"));
    add(volume, {C::VolumeUp, C::VolumeDown, C::Mute});
    QMenu *speed = play->addMenu(QStringLiteral("Speed"));
    speed->setObjectName(QStringLiteral("Speed1"));
    add(speed, {C::SpeedIncrease, C::SpeedDecrease, C::SpeedReset});

    QMenu *view = menu("&View", "ViewBtn");
    QMenu *onTop = view->addMenu(QStringLiteral("On Top"));
    onTop->setObjectName(QStringLiteral("OnTop1"));
    add(onTop, {C::AlwaysOnTop});
    add(view, {C::SmallPanel, C::Hide, C::ShowToolbar, C::StatusBar});
    view->addSeparator();
    add(view, {C::VideoMode, C::Fullscreen});
    // Only in video mode, where the playlist area is hidden.
    m_showMenu = view->addMenu(QStringLiteral("Show"));
    m_showMenu->setObjectName(QStringLiteral("Show1"));
    add(m_showMenu, {C::ShowPlaylistWindow});
    m_showMenu->menuAction()->setVisible(false);
    m_layoutMenu = view->addMenu(QStringLiteral("Layout"));
    m_layoutMenu->setObjectName(QStringLiteral("Layout1"));
    add(m_layoutMenu, {C::LayoutSingle, C::LayoutVDual, C::LayoutLDual, C::LayoutRDual, C::LayoutTLeft,
                       C::LayoutTRight});
    QMenu *size = view->addMenu(QStringLiteral("Window Size"));
    size->setObjectName(QStringLiteral("WindowSize1"));
    add(size, {C::WindowMini, C::Window03, C::Window04, C::Window05, C::Window06, C::Window07, C::Window08,
               C::Window09, C::WindowPlus, C::WindowMinus});
    QMenu *frame = view->addMenu(QStringLiteral("Video Frame"));
    frame->setObjectName(QStringLiteral("VideoFrame1"));
    add(frame, {C::FrameNormal, C::FrameIncrease, C::FrameDecrease, C::FrameRight, C::FrameLeft, C::FrameUp,
                C::FrameDown, C::FrameCenter});
    view->addSeparator();
    QMenu *style = view->addMenu(QStringLiteral("Playlist View Style"));
    style->setObjectName(QStringLiteral("PlaylistViewStyle1"));
    add(style, {C::ViewReport, C::ViewList});
    QMenu *columns = view->addMenu(QStringLiteral("Columns"));
    columns->setObjectName(QStringLiteral("Columns1"));
    for (QAction *a : m_columnActions)
        columns->addAction(a);
    add(view, {C::TimeElapsed, C::TimeRemaining, C::ShowSubtitles});
    view->addSeparator();
    add(view, {C::ImageAdjustment, C::Snapshot});

    QMenu *playlist = menu("P&laylist", "PlaylistBtn");
    add(playlist, {C::NewPlaylist, C::RenamePlaylist, C::DeletePlaylist, C::LoadPlaylist, C::SavePlaylist});
    playlist->addSeparator();
    add(playlist, {C::NextPlaylist, C::PreviousPlaylist, C::ShowCurrent});
    playlist->addSeparator();
    add(playlist, {C::Cut, C::Copy, C::Paste, C::DeleteSelected, C::ClearAll});
    playlist->addSeparator();
    add(playlist, {C::SelectAll, C::InvertSelection, C::SelectNone});
    playlist->addSeparator();
    QMenu *misc = playlist->addMenu(QStringLiteral("Miscellaneous"));
    misc->setObjectName(QStringLiteral("Miscellaneous1"));
    add(misc, {C::PlaylistEditor, C::RemoveDeadItems, C::RemoveDuplicates, C::Randomize});
    misc->addSeparator();
    add(misc, {C::RescanTags, C::RescanAllTags, C::MissingTags});

    QMenu *favorites = menu("F&avorites", "FavoritesBtn");
    add(favorites, {C::AddToFavorites, C::OrganizeFavorites, C::Bookmarks});

    QMenu *tools = menu("&Tools", "ToolsBtn");
    add(tools, {C::Equalizer, C::Timer, C::Queue, C::FileInfo, C::AdvancedSearch, C::ImdbSearch});
    tools->addSeparator();
    add(tools, {C::Settings});

    m_filtersMenu = menu("F&ilters", "FiltersBtn");
    m_filtersMenu->addAction(QStringLiteral("(nothing is playing)"))->setEnabled(false);

    QMenu *help = menu("&Help", "HelpBtn");
    add(help, {C::About});

    m_entryMenu = new QMenu(this);
    m_entryMenu->setObjectName(QStringLiteral("ListMenu"));
    add(m_entryMenu, {C::Cut, C::Copy, C::Paste, C::DeleteSelected});
    m_entryMenu->addSeparator();
    QMenu *manage = m_entryMenu->addMenu(QStringLiteral("Manage Entries"));
    manage->setObjectName(QStringLiteral("ManageEntries1"));
    add(manage, {C::EditEntry});

    m_tabMenu = new QMenu(this);
    m_tabMenu->setObjectName(QStringLiteral("TabMenu"));
    add(m_tabMenu, {C::NewPlaylist, C::RenamePlaylist, C::DeletePlaylist, C::DeleteAllPlaylists, C::ClearAll});
    m_tabMenu->addSeparator();
    add(m_tabMenu, {C::LoadPlaylist, C::SavePlaylist});
    m_tabMenu->addSeparator();
    add(m_tabMenu, {C::MoveLeft, C::MoveRight, C::BlockPlaylist, C::ExcludeFromShuffle, C::ShowCurrent});
}

QWidget *MainWindow::buildControlBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("ControlBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    auto button = [bar](QAction *a, const char *name) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setIconSize(QSize(22, 22));
        return b;
    };
    auto picture = [bar](QStyle::StandardPixmap pixmap, const char *name) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(bar->style()->standardIcon(pixmap));
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        return b;
    };
    QToolButton *rewind = picture(QStyle::SP_MediaSeekBackward, "RewindImage");
    connect(rewind, &QToolButton::clicked, this, &MainWindow::rewindClicked);
    layout->addWidget(rewind);
    layout->addWidget(button(action(C::Previous), "ToolButton1"));
    layout->addWidget(button(action(C::Play), "ToolButton2"));
    QToolButton *pause = button(action(C::Pause), "ToolButton3");
    // Its drop-down mirrors the play modes; a copy checks with its original.
    m_pauseMenu = new QMenu(pause);
    m_pauseMenu->setObjectName(QStringLiteral("PopupMenu2"));
    m_pauseMenu->addAction(action(C::RepeatTrack));
    m_pauseMenu->addAction(action(C::RepeatAll));
    QAction *shuffle = m_pauseMenu->addAction(QStringLiteral("Shuffle"));
    shuffle->setObjectName(QStringLiteral("Shuffle2"));
    shuffle->setCheckable(true);
    connect(shuffle, &QAction::triggered, action(C::ShuffleTracks), &QAction::trigger);
    connect(action(C::ShuffleTracks), &QAction::toggled, shuffle, &QAction::setChecked);
    shuffle->setChecked(action(C::ShuffleTracks)->isChecked());
    m_pauseMenu->addAction(action(C::ShufflePlaylists));
    pause->setMenu(m_pauseMenu);
    pause->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(pause);
    layout->addWidget(button(action(C::Stop), "ToolButton4"));
    layout->addWidget(button(action(C::Next), "ToolButton5"));
    layout->addSpacing(8);

    m_elapsed = new QLabel(QStringLiteral("00:00"), bar);
    m_elapsed->setObjectName(QStringLiteral("Duration"));
    m_seek = new SeekSlider(bar);
    connect(m_seek, &SeekSlider::dragging, this, &MainWindow::seekDragging);
    connect(m_seek, &QSlider::sliderMoved, this, [this](int value) {
        if (m_seek->isSliderDown())
            emit seekDragged(double(value) / SeekSlider::Steps);
    });
    connect(m_seek, &SeekSlider::seekRequested, this, &MainWindow::seekRequested);
    m_elapsed->installEventFilter(this);
    m_remaining = new QLabel(QStringLiteral("00:00"), bar);
    m_remaining->setObjectName(QStringLiteral("Length"));
    QFont mono = m_elapsed->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_elapsed->setFont(mono);
    m_remaining->setFont(mono);
    layout->addWidget(m_elapsed);
    layout->addWidget(m_seek, 1);
    layout->addWidget(m_remaining);
    layout->addSpacing(8);
    QToolButton *down = button(action(C::VolumeDown), "ToolButton6");
    QToolButton *up = button(action(C::VolumeUp), "ToolButton7");
    layout->addWidget(down);
    layout->addWidget(up);
    layout->addWidget(button(action(C::Mute), "ToolButton8"));
    m_volumeButtons = new VolumeButtons(down, up, this, this);
    connect(m_volumeButtons, &VolumeButtons::stepRequested, this,
            [this](bool upward) { perform(upward ? C::VolumeUp : C::VolumeDown); });
    m_volumeButtons->setPopupOnHover([this] { return m_options.flag(opt::System_PoupVol); });
    QToolButton *forward = picture(QStyle::SP_MediaSeekForward, "ForwardImage");
    connect(forward, &QToolButton::clicked, this, &MainWindow::fastForwardClicked);
    layout->addWidget(forward);

    // Keys of the window itself, ahead of the bindable table.
    auto key = [this](const char *sequence, auto emitter) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(sequence)), this);
        connect(shortcut, &QShortcut::activated, this, emitter);
    };
    key("Ctrl+Q", [this] { emit volumePopupToggled(m_volumeButtons->popupAnchor(m_volumeButtons->upButton(), -10)); });
    key("Ctrl+Alt+Down", [this] { emit timeJumpRequested(1, false); });
    key("Ctrl+Alt+Up", [this] { emit timeJumpRequested(1, true); });
    key("Shift+Alt+Down", [this] { emit timeJumpRequested(2, false); });
    key("Shift+Alt+Up", [this] { emit timeJumpRequested(2, true); });
    m_seek->installEventFilter(this);
    return bar;
}

void MainWindow::buildCentral()
{
    // Left pane: folder tree, cover picture, video panel.
    m_folderTree = new QTreeView;
    m_folderTree->setObjectName(QStringLiteral("ShellTreeView1"));
    auto *fs = new QFileSystemModel(m_folderTree);
    // Folders, and the files of the audio and video extension lists.
    fs->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    fs->setNameFilterDisables(false);
    auto applyFilters = [this, fs] {
        fs->setNameFilters(extensionPatterns(m_options.text(opt::Associations_aExt))
                           + extensionPatterns(m_options.text(opt::Associations_vExt)));
    };
    applyFilters();
    connect(&m_options, &Options::changed, fs, [applyFilters](const QString &section, const QString &) {
        if (section == QLatin1String("Associations"))
            applyFilters();
    });
    fs->setRootPath(QDir::rootPath());
    connect(m_folderTree, &QTreeView::activated, this, [this, fs](const QModelIndex &index) {
        if (!fs->isDir(index))
            emit folderFileActivated(fs->filePath(index));
    });
    m_folderTree->setModel(fs);
    for (int c = 1; c < fs->columnCount(); ++c)
        m_folderTree->hideColumn(c);
    m_folderTree->setHeaderHidden(true);
    m_folderTree->setCurrentIndex(fs->index(QDir::homePath()));
    m_folderTree->scrollTo(fs->index(QDir::homePath()));

    m_cover = new PictureBox;
    m_cover->setObjectName(QStringLiteral("CoverPanel"));
    const QPixmap logo(m_options.text(opt::Interface_Logo));
    m_cover->setPicture(logo.isNull() ? QPixmap(QStringLiteral(":/tavlo/logo.png")) : logo);

    m_videoPanel = new VideoPanel;
    m_videoPanel->setMinimumSize(40, 40);

    m_leftSplit = new QSplitter(Qt::Vertical);
    m_leftSplit->setObjectName(QStringLiteral("LeftPane"));
    m_leftSplit->addWidget(m_folderTree);
    m_leftSplit->addWidget(m_cover);
    m_leftSplit->addWidget(m_videoPanel);
    m_leftSplit->setStretchFactor(0, 1);
    m_leftSplit->setChildrenCollapsible(false);
    m_leftPane = m_leftSplit;

    // Right pane: tabs over the list.
    m_rightPane = new QWidget;
    m_rightPane->setObjectName(QStringLiteral("PlaylistPanel"));
    auto *right = new QVBoxLayout(m_rightPane);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabs->installEventFilter(this);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        if (!m_syncingTabs && i >= 0)
            m_set.selectPlaylist(i);
    });
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, &MainWindow::openTabMenu);
    right->addWidget(m_tabs);

    m_model = new PlaylistListModel(m_set, this);
    m_model->setPlayingIcons(style()->standardIcon(QStyle::SP_MediaPlay), style()->standardIcon(QStyle::SP_MediaPause));
    m_model->setSelectionColour(colourFromStored(m_options.integer(opt::Interface_Selection)));
    m_model->setShowAlbums(m_options.flag(opt::Playlist_ShowAlb));
    connect(&m_options, &Options::changed, this, [this](const QString &section, const QString &key) {
        if (section == QLatin1String("Playlist") && key == QLatin1String("ShowAlb"))
            m_model->setShowAlbums(m_options.flag(opt::Playlist_ShowAlb));
        else if (section == QLatin1String("Interface") && key == QLatin1String("Selection"))
            m_model->setSelectionColour(colourFromStored(m_options.integer(opt::Interface_Selection)));
    });

    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setAlternatingRowColors(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnHidden(PlaylistListModel::ListCaptionColumn, true);
    QHeaderView *header = m_list->header();
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    header->resizeSection(0, kMarkColumnWidth);
    for (int c = 1; c <= kColumns; ++c)
        header->resizeSection(c, 100);
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section <= kColumns && size > 0)
            m_columnWidths[size_t(section)] = size;
    });
    connect(header, &QHeaderView::sectionMoved, this, [header] {
        // The playing mark stays the first column.
        if (header->visualIndex(0) != 0)
            header->moveSection(header->visualIndex(0), 0);
    });

    connect(m_list, &QAbstractItemView::activated, this, [this](const QModelIndex &i) { emit entryActivated(i.row()); });

    m_listStyle = new QListView;
    m_listStyle->setObjectName(QStringLiteral("ListStyleView"));
    m_listStyle->setModel(m_model);
    m_listStyle->setModelColumn(PlaylistListModel::ListCaptionColumn);
    m_listStyle->setUniformItemSizes(true);
    m_listStyle->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listStyle->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_listStyle, &QAbstractItemView::activated, this,
            [this](const QModelIndex &i) { emit entryActivated(i.row()); });
    // Both styles show one selection.
    m_listStyle->setSelectionModel(m_list->selectionModel());
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_list), static_cast<QAbstractItemView *>(m_listStyle)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            if (m_set.current() >= 0)
                m_entryMenu->popup(view->viewport()->mapToGlobal(pos));
        });
    }
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            emit selectionChangedByMouse();
    });

    m_views = new QStackedWidget;
    m_views->addWidget(m_list);
    m_views->addWidget(m_listStyle);
    right->addWidget(m_views, 1);

    m_renameEdit = new QLineEdit(m_rightPane);
    m_renameEdit->setObjectName(QStringLiteral("RenameEdit"));
    m_renameEdit->hide();
    connect(m_renameEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString clean = filterPlaylistName(text);
        if (clean != text) {
            const int cursor = m_renameEdit->cursorPosition() - int(text.size() - clean.size());
            m_renameEdit->setText(clean);
            m_renameEdit->setCursorPosition(std::max(0, cursor));
        }
    });
    connect(m_renameEdit, &QLineEdit::returnPressed, this, [this] {
        commitRename();
        m_list->setFocus();
    });

    m_mainSplit = new QSplitter(Qt::Horizontal);
    m_mainSplit->setObjectName(QStringLiteral("MainSplitter"));
    m_mainSplit->addWidget(m_leftPane);
    m_mainSplit->addWidget(m_rightPane);
    m_mainSplit->setStretchFactor(1, 1);
    m_mainSplit->setChildrenCollapsible(false);

    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("Central"));
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(m_mainSplit, 1);
    v->addWidget(buildControlBar());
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
    for (C c : {C::ShowCurrent, C::Queue, C::AdvancedSearch, C::Equalizer, C::Settings})
        m_toolbar->addAction(action(c));
    m_toolbar->addSeparator();
    m_switcher = m_toolbar->addAction(QStringLiteral("Switcher"));
    m_switcher->setObjectName(QStringLiteral("Switcher1"));
    m_switcher->setToolTip(QStringLiteral("Switch between the playlist and the video"));
    m_switcher->setEnabled(true);
    connect(m_switcher, &QAction::triggered, this, [this] { perform(C::VideoMode); });
    connect(m_toolbar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        if (isVisible())
            action(C::ShowToolbar)->setChecked(visible);
    });
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    m_countLabel = new QLabel;
    m_countLabel->setObjectName(QStringLiteral("CountLabel"));
    m_totalLabel = new QLabel;
    m_totalLabel->setObjectName(QStringLiteral("TotalLabel"));
    m_selectionLabel = new QLabel;
    m_selectionLabel->setObjectName(QStringLiteral("SelectionLabel"));
    bar->addWidget(m_statusLine, 1);
    bar->addPermanentWidget(m_selectionLabel);
    bar->addPermanentWidget(m_totalLabel);
    bar->addPermanentWidget(m_countLabel);
    m_statusLine->installEventFilter(this);
}

void MainWindow::bindCommand(Command c, std::function<void()> handler)
{
    m_handlers[size_t(c)] = std::move(handler);
    action(c)->setEnabled(true);
}

int MainWindow::currentRow() const
{
    const QModelIndex index = (isListStyle() ? static_cast<QAbstractItemView *>(m_listStyle) : m_list)->currentIndex();
    return index.isValid() ? index.row() : 0;
}

void MainWindow::bindCommands()
{
    auto bind = [this](C c, std::function<void()> handler) { bindCommand(c, std::move(handler)); };
    bind(C::Exit, [this] { close(); });
    bind(C::AddFiles, [this] { addFiles(); });
    bind(C::AddFolder, [this] { addFolder(); });
    bind(C::NewPlaylist, [this] { newPlaylist(); });
    bind(C::RenamePlaylist, [this] {
        if (m_set.current() >= 0)
            startRename(m_set.current());
    });
    bind(C::DeletePlaylist, [this] {
        if (m_set.current() >= 0)
            refuse(m_set.deletePlaylist(m_set.current()));
    });
    bind(C::DeleteAllPlaylists, [this] { refuse(m_set.deleteAll()); });
    bind(C::ClearAll, [this] {
        const int current = m_set.current();
        if (m_set.editable(current) != EditResult::Done)
            return refuse(m_set.editable(current));
        if (m_options.flag(opt::Interface_ConfirmD)
            && !messages::confirm(this, QStringLiteral("Do You really want to delete all the files?")))
            return;
        refuse(m_set.clearAll(current));
        m_totalLabel->clear();
    });
    bind(C::NextPlaylist, [this] { m_set.selectNext(); });
    bind(C::PreviousPlaylist, [this] { m_set.selectPrevious(); });
    bind(C::MoveLeft, [this] { m_set.moveLeft(m_tabMenuTab >= 0 ? m_tabMenuTab : m_set.current()); });
    bind(C::MoveRight, [this] { m_set.moveRight(m_tabMenuTab >= 0 ? m_tabMenuTab : m_set.current()); });
    bind(C::BlockPlaylist, [this] { m_set.toggleBlocked(m_set.current()); });
    bind(C::ExcludeFromShuffle, [this] { m_set.toggleExcluded(m_set.current()); });
    bind(C::ShowCurrent, [this] { showCurrent(); });
    bind(C::VideoMode, [this] { setVideoMode(!m_videoMode); });
    bind(C::StatusBar, [this] { statusBar()->setVisible(action(C::StatusBar)->isChecked()); });
    bind(C::ShowToolbar, [this] { m_toolbar->setVisible(action(C::ShowToolbar)->isChecked()); });
    bind(C::ViewReport, [this] { setListStyle(false); });
    const struct {
        C command;
        WindowSize size;
    } sizes[] = {{C::WindowMini, WindowSize::Mini},     {C::Window03, WindowSize::Area30}, {C::Window04, WindowSize::Area40},
                 {C::Window05, WindowSize::Area50},     {C::Window06, WindowSize::Area60}, {C::Window07, WindowSize::Area70},
                 {C::Window08, WindowSize::Area80},     {C::Window09, WindowSize::Area90},
                 {C::WindowPlus, WindowSize::Grow},     {C::WindowMinus, WindowSize::Shrink}};
    for (const auto &s : sizes)
        bind(s.command, [this, size = s.size] { applyWindowSize(int(size)); });
    bind(C::LayoutSingle, [this] { applyLayout(0); });
    bind(C::LayoutLDual, [this] { applyLayout(1); });
    bind(C::LayoutRDual, [this] { applyLayout(2); });
    bind(C::LayoutTRight, [this] { applyLayout(3); });
    bind(C::LayoutTLeft, [this] { applyLayout(4); });
    bind(C::ViewList, [this] { setListStyle(true); });
}

void MainWindow::perform(Command c)
{
    const auto &handler = m_handlers[size_t(c)];
    if (handler)
        handler();
}

// ---- stored state ----------------------------------------------------------

void MainWindow::applyCreateKeys()
{
    move(m_options.integer(opt::Positions_Left), m_options.integer(opt::Positions_Top));
    resize(m_options.integer(opt::Positions_Width), m_options.integer(opt::Positions_Height));
    m_rememberedLeftWidth = m_options.integer(opt::Positions_P1);
    m_coverHeight = m_options.integer(opt::Positions_P2);

    action(C::ShowSubtitles)->setChecked(m_options.flag(opt::Options_ShowSubtitles));
    action(C::RepeatTrack)->setChecked(m_options.flag(opt::Options_RepeatTrack));
    action(C::RepeatAll)->setChecked(m_options.flag(opt::Options_RepeatAll));
    action(C::ShuffleTracks)->setChecked(m_options.flag(opt::Options_Random));
    action(C::ShufflePlaylists)->setChecked(m_options.flag(opt::Options_ShufflePlaylists));

    for (int c = 0; c < kColumns; ++c)
        m_columnActions[size_t(c)]->setChecked(m_options.flag(kColumnKeys[c].visible));

    const bool bar = m_options.flag(opt::Toolbar_Bar);
    action(C::ShowToolbar)->setChecked(bar);
    m_toolbar->setVisible(bar);
    m_switcher->setVisible(m_options.flag(opt::Toolbar_Switcher));

    const bool status = m_options.flag(opt::View_StatusBar);
    action(C::StatusBar)->setChecked(status);
    statusBar()->setVisible(status);
}

void MainWindow::applyShowKeys()
{
    QHeaderView *header = m_list->header();
    for (int c = 1; c <= kColumns; ++c)
        header->resizeSection(c, m_options.integer(kColumnKeys[c - 1].width));

    // Columns are laid out in the order of their stored positions; a column
    // without one keeps its place behind those that have one.
    struct Place {
        int position;
        bool unstored;
        int column;
        auto operator<=>(const Place &) const = default;
    };
    std::vector<Place> order;
    for (int c = 1; c <= kColumns; ++c) {
        const OptionKey key = kColumnKeys[c - 1].position;
        const bool stored = m_options.contains(key);
        order.push_back({stored ? m_options.integer(key) : header->visualIndex(c), !stored, c});
    }
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        header->moveSection(header->visualIndex(order[i].column), int(i) + 1);
    header->moveSection(header->visualIndex(0), 0);

    // Pane sizes of the normal layout.
    const int panelHeight = m_options.integer(opt::View_PanelH);
    const int panelWidth = m_options.integer(opt::View_PanelW);
    m_rememberedPanelHeight = panelHeight;
    m_rememberedPanelWidth = panelWidth;
    setPaneWidth(m_rememberedLeftWidth);
    const int leftHeight = std::max(300, m_leftSplit->height());
    m_leftSplit->setSizes({std::max(40, leftHeight - m_coverHeight - panelHeight), m_coverHeight, panelHeight});

    if (m_options.flag(opt::View_FullSize)) {
        setVideoMode(true);
    } else {
        m_layout = m_options.integer(opt::View_Lay);
        // Any other number keeps the designed layout.
        if (m_layout >= 0 && m_layout < 4)
            applyLayout(m_layout);
        else
            action(C::LayoutTLeft)->setChecked(true);
    }
}

void MainWindow::writeState()
{
    const QRect g = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    m_options.setInteger(opt::Positions_Top, g.top());
    m_options.setInteger(opt::Positions_Left, g.left());
    m_options.setInteger(opt::Positions_Width, g.width());
    m_options.setInteger(opt::Positions_Height, g.height());
    const QList<int> left = m_leftSplit->sizes();
    m_options.setInteger(opt::Positions_P1, m_videoMode ? m_rememberedLeftWidth : paneWidth());
    m_options.setInteger(opt::Positions_P2, m_videoMode ? m_coverHeight : left.value(1));

    m_options.setFlag(opt::Options_ShowSubtitles, action(C::ShowSubtitles)->isChecked());
    m_options.setFlag(opt::Options_RepeatTrack, action(C::RepeatTrack)->isChecked());
    m_options.setFlag(opt::Options_RepeatAll, action(C::RepeatAll)->isChecked());
    m_options.setFlag(opt::Options_Random, action(C::ShuffleTracks)->isChecked());
    m_options.setFlag(opt::Options_ShufflePlaylists, action(C::ShufflePlaylists)->isChecked());

    const QHeaderView *header = m_list->header();
    for (int c = 1; c <= kColumns; ++c) {
        const ColumnKeys &keys = kColumnKeys[c - 1];
        m_options.setInteger(keys.width, m_columnWidths[size_t(c)]);
        m_options.setInteger(keys.position, header->visualIndex(c));
        m_options.setFlag(keys.visible, m_columnActions[size_t(c - 1)]->isChecked());
    }
    m_options.setInteger(opt::Columns_PIndex, header->visualIndex(0));

    m_options.setFlag(opt::Toolbar_Bar, action(C::ShowToolbar)->isChecked());
    m_options.setFlag(opt::Toolbar_Switcher, m_switcher->isVisible());
    m_options.setFlag(opt::View_StatusBar, action(C::StatusBar)->isChecked());
    m_options.setFlag(opt::View_FullSize, m_videoMode);
    m_options.setInteger(opt::View_PanelH, m_videoMode ? m_rememberedPanelHeight : left.value(2));
    m_options.setInteger(opt::View_PanelW, m_videoMode ? m_rememberedPanelWidth : m_videoPanel->width());
    m_options.setInteger(opt::View_Lay, m_layout);
}

// ---- playlists -------------------------------------------------------------

void MainWindow::syncTabs()
{
    m_syncingTabs = true;
    while (m_tabs->count() > m_set.count())
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int i = 0; i < m_set.count(); ++i) {
        if (i < m_tabs->count())
            m_tabs->setTabText(i, m_set.at(i).name);
        else
            m_tabs->addTab(m_set.at(i).name);
    }
    m_tabs->setCurrentIndex(m_set.current());
    m_tabs->setVisible(m_set.count() > 0);
    m_syncingTabs = false;
    updateCountLabel();
}

void MainWindow::onPlaylistSelected(int index)
{
    if (m_tabs->count() != m_set.count())
        syncTabs();
    m_syncingTabs = true;
    m_tabs->setCurrentIndex(index);
    m_syncingTabs = false;
    m_tabs->setVisible(m_set.count() > 0);
    if (isVisible())
        (isListStyle() ? static_cast<QWidget *>(m_listStyle) : m_list)->setFocus();
    updateCountLabel();
    m_totalLabel->clear();
    m_selectionLabel->clear();
}

QList<int> MainWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_list->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void MainWindow::selectAllRows()
{
    m_list->selectAll();
}

void MainWindow::selectRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void MainWindow::clearSelection()
{
    m_list->selectionModel()->clearSelection();
}

void MainWindow::setTotalText(const QString &text)
{
    m_totalLabel->setText(text);
}

void MainWindow::setSelectionText(const QString &text)
{
    m_selectionLabel->setText(text);
}

void MainWindow::showClock(const QString &time, const QString &length, double fraction)
{
    m_elapsed->setText(time);
    m_remaining->setText(length);
    m_seek->showFraction(fraction);
}

void MainWindow::showTime(const QString &time)
{
    m_elapsed->setText(time);
}

void MainWindow::resetClock()
{
    m_elapsed->setText(QStringLiteral("00:00"));
    m_remaining->setText(QStringLiteral("00:00"));
    m_seek->setValue(0);
}

void MainWindow::setSeekEnabled(bool on)
{
    m_seek->setEnabled(on);
}

PlayMode MainWindow::playMode() const
{
    if (action(C::RepeatTrack)->isChecked())
        return PlayMode::RepeatTrack;
    if (action(C::RepeatAll)->isChecked())
        return PlayMode::RepeatAll;
    if (action(C::ShuffleTracks)->isChecked())
        return PlayMode::ShuffleTracks;
    if (action(C::ShufflePlaylists)->isChecked())
        return PlayMode::ShufflePlaylists;
    if (m_shuffleAlbums->isChecked())
        return PlayMode::ShuffleAlbums;
    if (m_shuffleFolders->isChecked())
        return PlayMode::ShuffleFolders;
    return PlayMode::Sequential;
}

void MainWindow::updateCountLabel()
{
    const Playlist *p = m_set.currentPlaylist();
    m_countLabel->setText(p && p->entryCount() > 0 ? QString::number(p->entryCount()) : QString());
}

void MainWindow::refuse(EditResult result)
{
    if (result == EditResult::Blocked)
        messages::refusal(this, QStringLiteral("Playlist is blocked"));
}

void MainWindow::ensurePlaylist()
{
    if (m_set.count() == 0)
        m_set.createPlaylist();
}

void MainWindow::newPlaylist()
{
    if (!m_options.flag(opt::Playlist_A)) {
        m_set.createPlaylist();
        return;
    }
    if (!m_newPlaylistDialog)
        m_newPlaylistDialog = new NewPlaylistDialog(m_set, this);
    m_newPlaylistDialog->ask();
}

void MainWindow::startRename(int tab)
{
    if (tab < 0 || tab >= m_set.count())
        return;
    if (m_set.at(tab).isBlocked())
        return refuse(EditResult::Blocked);
    const QRect r = m_tabs->tabRect(tab);
    const QPoint topLeft = m_tabs->mapTo(m_rightPane, r.topLeft());
    m_renameEdit->setGeometry(topLeft.x() + 1, topLeft.y() + 1, r.width() - 4, r.height() + 1 - 1);
    m_renameEdit->setText(m_set.at(tab).name);
    m_renameTab = tab;
    m_renameEdit->show();
    m_renameEdit->raise();
    m_renameEdit->selectAll();
    m_renameEdit->setFocus();
    qApp->installEventFilter(this);
}

void MainWindow::commitRename()
{
    if (!m_renameEdit->isVisible())
        return;
    qApp->removeEventFilter(this);
    m_renameEdit->hide();
    if (m_renameTab >= 0 && m_renameTab < m_set.count())
        refuse(m_set.rename(m_renameTab, m_renameEdit->text()));
    m_renameTab = -1;
}

void MainWindow::openTabMenu(const QPoint &pos)
{
    const int tab = m_tabs->tabAt(pos);
    m_tabMenuTab = tab >= 0 ? tab : m_set.current();
    const int n = m_set.count();
    action(C::MoveLeft)->setEnabled(n > 1 && m_tabMenuTab > 0);
    action(C::MoveRight)->setEnabled(n > 1 && m_tabMenuTab < n - 1);
    const Playlist *p = m_set.currentPlaylist();
    action(C::BlockPlaylist)->setChecked(p && p->isBlocked());
    action(C::ExcludeFromShuffle)->setChecked(p && p->isExcludedFromShuffle());
    m_tabMenu->exec(m_tabs->mapToGlobal(pos));
    m_tabMenuTab = -1;
    action(C::MoveLeft)->setEnabled(true);
    action(C::MoveRight)->setEnabled(true);
}

void MainWindow::scrollToRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (isListStyle())
        m_listStyle->scrollTo(m_model->index(row, PlaylistListModel::ListCaptionColumn));
    else
        m_list->scrollTo(m_model->index(row, 1));
}

void MainWindow::showCurrent()
{
    const int playlist = m_set.playingPlaylist();
    if (playlist < 0 || playlist >= m_set.count())
        return;
    m_set.selectPlaylist(playlist);
    const int entry = m_set.at(playlist).playingIndex;
    if (entry < 0 || entry >= m_set.entryCount(playlist))
        return;
    if (isListStyle()) {
        m_listStyle->scrollTo(m_model->index(entry, PlaylistListModel::ListCaptionColumn));
        return;
    }
    // The playing row comes near the top, with a little of the row above showing.
    m_list->scrollTo(m_model->index(entry, 1), QAbstractItemView::PositionAtTop);
    QScrollBar *bar = m_list->verticalScrollBar();
    bar->setValue(bar->value() - 10);
}

void MainWindow::addFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files"));
    if (files.isEmpty())
        return;
    ensurePlaylist();
    for (const QString &f : files)
        m_adder.addFile(f);
}

void MainWindow::addFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Folder"));
    if (folder.isEmpty())
        return;
    ensurePlaylist();
    m_adder.addFolder(folder);
}

// ---- view ------------------------------------------------------------------

bool MainWindow::isListStyle() const
{
    return m_views->currentWidget() == m_listStyle;
}

void MainWindow::setListStyle(bool list)
{
    m_views->setCurrentWidget(list ? static_cast<QWidget *>(m_listStyle) : m_list);
    action(list ? C::ViewList : C::ViewReport)->setChecked(true);
}

void MainWindow::setVideoMode(bool on)
{
    if (on == m_videoMode) {
        action(C::VideoMode)->setChecked(on);
        return;
    }
    if (on) {
        if (m_shown) {
            m_rememberedPanelHeight = m_leftSplit->sizes().value(2);
            m_rememberedPanelWidth = m_videoPanel->width();
            m_rememberedLeftWidth = paneWidth();
            m_coverHeight = m_leftSplit->sizes().value(1);
        }
        m_rightPane->hide();
        m_folderTree->hide();
        m_cover->hide();
        m_mainSplit->handle(1)->hide();
    } else {
        m_rightPane->show();
        m_folderTree->show();
        m_cover->show();
        m_mainSplit->handle(1)->show();
        setPaneWidth(m_rememberedLeftWidth);
        const int room = std::max(120, m_leftSplit->height());
        const int panel = std::min(m_rememberedPanelHeight, room - 60);
        m_leftSplit->setSizes({std::max(20, room - panel - m_coverHeight), m_coverHeight, panel});
    }
    m_videoMode = on;
    action(C::VideoMode)->setChecked(on);
    m_layoutMenu->menuAction()->setVisible(!on);
    m_showMenu->menuAction()->setVisible(on);
}

void MainWindow::applyWindowSize(int command)
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins border(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                          frame.bottom() - inner.bottom());
    const bool borderless = windowFlags() & Qt::FramelessWindowHint;
    const QRect target = windowSizeCommand(WindowSize(command), frame, screen()->availableGeometry(), borderless);
    move(target.topLeft());
    resize(target.size().shrunkBy(border));
}

int MainWindow::paneWidth() const
{
    return m_mainSplit->sizes().value(m_mainSplit->indexOf(m_leftPane));
}

void MainWindow::setPaneWidth(int width)
{
    const int rest = std::max(100, this->width() - width);
    m_mainSplit->setSizes(m_mainSplit->indexOf(m_leftPane) == 0 ? QList<int>{width, rest} : QList<int>{rest, width});
}

void MainWindow::applyLayout(int number, bool remember)
{
    const bool right = number == 2 || number == 3;
    const bool withVideo = number != 1 && number != 2;
    if ((m_mainSplit->indexOf(m_leftPane) == 1) != right) {
        const QList<int> sizes = m_mainSplit->sizes();
        m_mainSplit->insertWidget(right ? 1 : 0, m_leftPane);
        m_mainSplit->setSizes({sizes.value(1), sizes.value(0)});
    }
    m_videoPanel->setVisible(withVideo);
    if (remember)
        m_layout = number;
    static constexpr C kChecks[] = {C::LayoutSingle, C::LayoutLDual, C::LayoutRDual, C::LayoutTRight, C::LayoutTLeft};
    if (number >= 0 && number < 5)
        action(kChecks[number])->setChecked(true);
}

QWidget *MainWindow::lendPlaylistArea()
{
    if (!m_areaLent) {
        m_areaWasVisible = m_rightPane->isVisible();
        m_lentSizes = m_mainSplit->sizes();
        m_areaLent = true;
    }
    return m_rightPane;
}

void MainWindow::returnPlaylistArea()
{
    if (!m_areaLent)
        return;
    m_areaLent = false;
    m_mainSplit->insertWidget(m_mainSplit->indexOf(m_leftPane) == 0 ? 1 : 0, m_rightPane);
    m_rightPane->setVisible(m_areaWasVisible && !m_videoMode);
    m_mainSplit->setSizes(m_lentSizes);
}

void MainWindow::bringToFront()
{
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
    if (!m_shown) {
        m_shown = true;
        applyShowKeys();
        // The smallest window the player allows, frame included.
        const QSize frame = frameGeometry().size() - geometry().size();
        setMinimumSize(QSize(kMinWindowWidth, kMinWindowHeight) - frame);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    commitRename();
    hide();
    event->accept();
    emit closed();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere outside the rename box ends the rename.
    if (m_renameEdit && m_renameEdit->isVisible()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress)
        && watched != m_renameEdit) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_renameEdit->isAncestorOf(w))
            commitRename();
    }
    if (watched == m_elapsed && event->type() == QEvent::MouseButtonPress) {
        emit timeLabelClicked();
        return true;
    }
    if (watched == m_tabs) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (m_options.flag(opt::Playlist_C))
                perform(C::DeletePlaylist);
            else
                perform(C::RenamePlaylist);
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->angleDelta().y() > 0)
                m_set.selectNext();
            else if (wheel->angleDelta().y() < 0)
                m_set.selectPrevious();
            return true;
        }
    }
    // The seek bar moves with the clock only; its wheel is the window's.
    if (watched == m_seek && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (watched == m_statusLine && event->type() == QEvent::MouseButtonDblClick) {
        showCurrent();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Lists, the folder tree and the tabs scroll themselves, also at their ends.
    const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
    for (QWidget *w = childAt(at); w; w = w->parentWidget())
        if (w == m_list || w == m_listStyle || w == m_folderTree || w == m_tabs)
            return;
    // Fine-grained wheels and touchpads send parts of a notch: one step per whole notch.
    m_wheelRest += event->angleDelta().y();
    if (std::abs(m_wheelRest) < QWheelEvent::DefaultDeltasPerStep)
        return;
    const int notches = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (isVisible() && m_seek->isEnabled())
        m_seek->setFocus();
    for (int i = 0; i < std::abs(notches); ++i)
        emit wheelTurned(notches > 0 ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep,
                         event->modifiers());
}

} // namespace tavlo
