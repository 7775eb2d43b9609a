/*
 * Restores and saves the main window's geometry, panes, list columns, bars and layout through
 * Options. applyCreateKeys sets size and bars before the first show; windowShown then runs
 * applyShowKeys once, when widgets have real sizes, for column widths and order, pane sizes and
 * the layout or video mode. setVideoMode hides the side panes and remembers their sizes, and
 * writeState saves those in place of the hidden ones. Column widths are tracked from the header,
 * so a hidden column keeps its width.
 */
#include "WindowState.h"

#include "settings/Options.h"
#include "video/VideoGeometry.h"

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace tavlo {

using C = Command;

WindowState::WindowState(Options &options, const Widgets &widgets, ActionLookup action, QObject *parent)
    : QObject(parent), m_options(options), m_w(widgets), m_action(std::move(action))
{
    // Index 0 is the mark column; the list columns take 1 to kListColumns and start at 100.
    m_columnWidths.fill(100);
    m_columnWidths[0] = kMarkColumnWidth;
    // A hidden column keeps the width it had when shown.
    connect(m_w.reportView->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A hiding column reports size 0, which is skipped.
        if (section <= kListColumns && size > 0)
            m_columnWidths[size_t(section)] = size;
    });
}

void WindowState::applyCreateKeys()
{
    m_w.window->move(m_options.integer(opt::Positions_Left), m_options.integer(opt::Positions_Top));
    m_w.window->resize(m_options.integer(opt::Positions_Width), m_options.integer(opt::Positions_Height));
    // Only kept for now: the splitters have no real sizes until the window is shown.
    m_rememberedLeftWidth = m_options.integer(opt::Positions_P1);
    m_coverHeight = m_options.integer(opt::Positions_P2);

    for (int c = 0; c < kListColumns; ++c)
        m_w.columnActions[size_t(c)]->setChecked(m_options.flag(kColumnKeys[c].visible));

    const bool bar = m_options.flag(opt::Toolbar_Bar);
    m_action(C::ShowToolbar)->setChecked(bar);
    m_w.toolbar->setVisible(bar);
    m_w.switcher->setVisible(m_options.flag(opt::Toolbar_Switcher));

    const bool status = m_options.flag(opt::View_StatusBar);
    m_action(C::StatusBar)->setChecked(status);
    m_w.window->statusBar()->setVisible(status);
}

void WindowState::windowShown()
{
    if (m_shown)
        return;
    m_shown = true;
    applyShowKeys();
    // The smallest window the player allows, frame included.
    const QSize frame = m_w.window->frameGeometry().size() - m_w.window->geometry().size();
    m_w.window->setMinimumSize(QSize(kMinWindowWidth, kMinWindowHeight) - frame);
}

void WindowState::applyShowKeys()
{
    QHeaderView *header = m_w.reportView->header();
    // Header section c stores under key c − 1; the mark column is left alone.
    for (int c = 1; c <= kListColumns; ++c)
        header->resizeSection(c, m_options.integer(kColumnKeys[c - 1].width));

    // Columns are laid out in the order of their stored positions; a column
    // without one keeps its place behind those that have one.
    struct Place {
        int position;
        bool unstored;
        int column;
        // Sorting by position, then unstored, puts a stored column ahead of an unstored one at the
        // same place: (2, false, 1) before (2, true, 3).
        auto operator<=>(const Place &) const = default;
    };
    std::vector<Place> order;
    for (int c = 1; c <= kListColumns; ++c) {
        const OptionKey key = kColumnKeys[c - 1].position;
        const bool stored = m_options.contains(key);
        order.push_back({stored ? m_options.integer(key) : header->visualIndex(c), !stored, c});
    }
    std::sort(order.begin(), order.end());
    // Each column goes to slot i + 1 in sorted order, and the mark column then returns to slot 0.
    for (size_t i = 0; i < order.size(); ++i)
        header->moveSection(header->visualIndex(order[i].column), int(i) + 1);
    header->moveSection(header->visualIndex(0), 0);

    // Pane sizes of the normal layout.
    const int panelHeight = m_options.integer(opt::View_PanelH);
    const int panelWidth = m_options.integer(opt::View_PanelW);
    m_rememberedPanelHeight = panelHeight;
    m_rememberedPanelWidth = panelWidth;
    setPaneWidth(m_rememberedLeftWidth);
    // At least 300 so the panes get room before layout; the top pane keeps at least 40.
    const int leftHeight = std::max(300, m_w.leftPane->height());
    m_w.leftPane->setSizes({std::max(40, leftHeight - m_coverHeight - panelHeight), m_coverHeight, panelHeight});

    if (m_options.flag(opt::View_FullSize)) {
        setVideoMode(true);
    } else {
        m_layout = m_options.integer(opt::View_Lay);
        // Any other number keeps the designed layout.
        if (m_layout >= 0 && m_layout < 4)
            applyLayout(m_layout);
        else
            m_action(C::LayoutTLeft)->setChecked(true);
    }
}

void WindowState::writeState()
{
    const QMainWindow &window = *m_w.window;
    // A maximized or full-screen window saves its normal geometry, so the next start opens at the
    // restored size.
    const QRect g = window.isMaximized() || window.isFullScreen() ? window.normalGeometry()
                                                                 : QRect(window.pos(), window.size());
    m_options.setInteger(opt::Positions_Top, g.top());
    m_options.setInteger(opt::Positions_Left, g.left());
    m_options.setInteger(opt::Positions_Width, g.width());
    m_options.setInteger(opt::Positions_Height, g.height());
    const QList<int> left = m_w.leftPane->sizes();
    // A window never shown (the player stayed in the tray) was never laid
    // out: its panes have no sizes of their own, and the stored ones stay.
    if (m_shown) {
        // In video mode the panes are hidden, so the sizes remembered on entering it are saved.
        m_options.setInteger(opt::Positions_P1, m_videoMode ? m_rememberedLeftWidth : paneWidth());
        m_options.setInteger(opt::Positions_P2, m_videoMode ? m_coverHeight : left.value(1));
    }


    const QHeaderView *header = m_w.reportView->header();
    for (int c = 1; c <= kListColumns; ++c) {
        const ColumnKeys &keys = kColumnKeys[c - 1];
        // Widths come from m_columnWidths, not the header, so a hidden column saves the width it
        // had when shown.
        m_options.setInteger(keys.width, m_columnWidths[size_t(c)]);
        m_options.setInteger(keys.position, header->visualIndex(c));
        m_options.setFlag(keys.visible, m_w.columnActions[size_t(c - 1)]->isChecked());
    }
    m_options.setInteger(opt::Columns_PIndex, header->visualIndex(0));

    m_options.setFlag(opt::Toolbar_Bar, m_action(C::ShowToolbar)->isChecked());
    m_options.setFlag(opt::Toolbar_Switcher, m_w.switcher->isVisible());
    m_options.setFlag(opt::View_StatusBar, m_action(C::StatusBar)->isChecked());
    m_options.setFlag(opt::View_FullSize, m_videoMode);
    if (m_shown) {
        m_options.setInteger(opt::View_PanelH, m_videoMode ? m_rememberedPanelHeight : left.value(2));
        m_options.setInteger(opt::View_PanelW, m_videoMode ? m_rememberedPanelWidth : m_w.videoPanel->width());
    }
    m_options.setInteger(opt::View_Lay, m_layout);
}

void WindowState::setVideoMode(bool on)
{
    // No change: the action's check is brought in line and no signal is emitted.
    if (on == m_videoMode) {
        m_action(C::VideoMode)->setChecked(on);
        return;
    }
    QSplitter *left = m_w.leftPane;
    if (on) {
        // Before the first show the panes have no real sizes, so the stored ones stay.
        if (m_shown) {
            m_rememberedPanelHeight = left->sizes().value(2);
            m_rememberedPanelWidth = m_w.videoPanel->width();
            m_rememberedLeftWidth = paneWidth();
            m_coverHeight = left->sizes().value(1);
        }
        m_w.playlistArea->hide();
        // A pane lent to the Explorer window stays shown there.
        if (m_w.folderPane->window() == m_w.window)
            m_w.folderPane->hide();
        m_w.cover->hide();
        m_w.mainSplit->handle(1)->hide();
    } else {
        m_w.playlistArea->show();
        if (m_w.folderPane->window() == m_w.window)
            m_w.folderPane->show();
        m_w.cover->show();
        m_w.mainSplit->handle(1)->show();
        setPaneWidth(m_rememberedLeftWidth);
        const int room = std::max(120, left->height());
        // Example: left height 500, remembered panel 480, cover 100 gives panel min(480, 440) =
        // 440 and a top pane of max(20, −40) = 20.
        const int panel = std::min(m_rememberedPanelHeight, room - 60);
        left->setSizes({std::max(20, room - panel - m_coverHeight), m_coverHeight, panel});
    }
    m_videoMode = on;
    m_action(C::VideoMode)->setChecked(on);
    emit videoModeChanged(on);
}

void WindowState::applyWindowSize(int command)
{
    QMainWindow &window = *m_w.window;
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    // The frame's border on each side, from the outer and inner rectangles.
    const QMargins border(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                          frame.bottom() - inner.bottom());
    const bool borderless = window.windowFlags() & Qt::FramelessWindowHint;
    const QRect target =
        windowSizeCommand(WindowSize(command), frame, window.screen()->availableGeometry(), borderless);
    window.move(target.topLeft());
    // windowSizeCommand gives a frame rectangle, while resize takes the inside, so the border
    // comes off.
    window.resize(target.size().shrunkBy(border));
}

int WindowState::paneWidth() const
{
    // The left pane can sit at index 0 or 1 of the split, so its index is looked up.
    return m_w.mainSplit->sizes().value(m_w.mainSplit->indexOf(m_w.leftPane));
}

void WindowState::setPaneWidth(int width)
{
    // The other side keeps at least 100: a 900-wide window with width 250 gives 650.
    const int rest = std::max(100, m_w.window->width() - width);
    m_w.mainSplit->setSizes(m_w.mainSplit->indexOf(m_w.leftPane) == 0 ? QList<int>{width, rest}
                                                                       : QList<int>{rest, width});
}

void WindowState::applyLayout(int number, bool remember)
{
    // Layouts 2 and 3 put the left pane on the right side; 1 and 2 hide the video panel; 0 and 4
    // keep both as designed.
    const bool right = number == 2 || number == 3;
    const bool withVideo = number != 1 && number != 2;
    QSplitter *split = m_w.mainSplit;
    if ((split->indexOf(m_w.leftPane) == 1) != right) {
        const QList<int> sizes = split->sizes();
        split->insertWidget(right ? 1 : 0, m_w.leftPane);
        // The sizes are swapped with the widgets, so each pane keeps its own width.
        split->setSizes({sizes.value(1), sizes.value(0)});
    }
    m_w.videoPanel->setVisible(withVideo);
    if (remember)
        m_layout = number;
    static constexpr C kChecks[] = {C::LayoutSingle, C::LayoutLDual, C::LayoutRDual, C::LayoutTRight, C::LayoutTLeft};
    // Numbers 0 to 4 check the matching layout action; others check none.
    if (number >= 0 && number < 5)
        m_action(kChecks[number])->setChecked(true);
}

void WindowState::setStaysOnTop(QWidget &window, bool on)
{
    // Already as asked: returning early avoids the hide that new flags cause.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // New flags hide the window; it comes back as it was.
    const bool shown = window.isVisible();
    const QRect geometry = window.geometry();
    const Qt::WindowStates states = window.windowState();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // A hidden window stays hidden with its new flag.
    if (!shown)
        return;
    window.setGeometry(geometry);
    window.setWindowState(states);
    window.show();
}

} // namespace tavlo
