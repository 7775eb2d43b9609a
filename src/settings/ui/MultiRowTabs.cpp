/*
 * Lays a tab bar's tabs out in several rows, then draws and hit-tests them there. layOut splits
 * the tabs into rows with rowsFor, moves the row holding the current tab to the bottom, spreads
 * each row over the width and keeps one rectangle per tab in m_rects. rowRect, rowOf, paintEvent
 * and mousePressEvent all read those rectangles, while QTabBar's own tabRect keeps its one-row
 * layout. The layout is redone on resize, on tab or text changes and on every change of the
 * current tab, and sizeHint asks for as many rows as the present width needs.
 */
#include "MultiRowTabs.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

namespace tavlo {

// Scroll buttons, expanding and eliding are turned off so each tab keeps the width of its size
// hint, which is what rowsFor packs. A change of the current tab lays out again because that tab's
// row moves to the bottom.
MultiRowTabBar::MultiRowTabBar(QWidget *parent) : QTabBar(parent)
{
    setUsesScrollButtons(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setDrawBase(false);
    connect(this, &QTabBar::currentChanged, this, [this] {
        layOut();
        update();
    });
}

// Greedy packing: a tab goes on the last row unless it would overflow a row that already holds a
// tab, so a tab wider than `width` still gets a row of its own. Widths 80, 90 and 70 in a width of
// 200 give rows {0, 1} (170 wide) and {2}. With no tabs the result is one empty row.
std::vector<std::vector<int>> MultiRowTabBar::rowsFor(int width) const
{
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = tabSizeHint(i).width();
        if (!rows.back().empty() && used + w > width) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
    }
    return rows;
}

void MultiRowTabBar::layOut()
{
    // Old rectangles are dropped first, so rowRect gives empty ones while nothing is laid out;
    // every row takes the height of tab 0's hint.
    m_rects.assign(size_t(count()), QRect());
    m_rowHeight = count() ? tabSizeHint(0).height() : 0;
    // With no tabs or no width yet, the bar counts as one row and every rectangle stays empty.
    if (!count() || width() <= 0) {
        m_rows = 1;
        return;
    }
    std::vector<std::vector<int>> rows = rowsFor(width());
    m_rows = int(rows.size());
    // The current tab's row stands next to the page.
    const auto current = std::find_if(rows.begin(), rows.end(), [this](const std::vector<int> &row) {
        return std::find(row.begin(), row.end(), currentIndex()) != row.end();
    });
    // rotate moves the current tab's row to the end and keeps the others in order; row r is placed
    // at y = r * m_rowHeight, so the moved row ends up at the bottom. If no row holds the current
    // index, the order stays.
    if (current != rows.end())
        std::rotate(current, current + 1, rows.end());
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<int> &row = rows[r];
        int natural = 0;
        for (int i : row)
            natural += tabSizeHint(i).width();
        // Every row but a lone one spreads over the whole width.
        const int spare = m_rows > 1 ? std::max(0, width() - natural) : 0;
        int x = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            // The spare width is shared out one pixel at a time from the left: 10 spare pixels
            // over 3 tabs give 4, 3 and 3, so the row ends exactly at width(). A lone row has no
            // spare width and keeps its hint widths.
            const int share = spare / int(row.size()) + (int(k) < spare % int(row.size()) ? 1 : 0);
            const int w = tabSizeHint(row[k]).width() + share;
            m_rects[size_t(row[k])] = QRect(x, int(r) * m_rowHeight, w, m_rowHeight);
            x += w;
        }
    }
}

QRect MultiRowTabBar::rowRect(int index) const
{
    return index >= 0 && size_t(index) < m_rects.size() ? m_rects[size_t(index)] : QRect();
}

int MultiRowTabBar::rowCount() const
{
    return m_rows;
}

int MultiRowTabBar::rowOf(int index) const
{
    // The row comes from the top of the stored rectangle; an index out of range gets an empty
    // rectangle and so row 0.
    return m_rowHeight > 0 ? rowRect(index).top() / m_rowHeight : 0;
}

QSize MultiRowTabBar::sizeHint() const
{
    // Counts rows for the present width without laying out; before the bar has a width it asks for
    // a single row.
    const int rows = width() > 0 ? int(rowsFor(width()).size()) : 1;
    const int rowHeight = count() ? tabSizeHint(0).height() : QTabBar::sizeHint().height();
    return {QTabBar::minimumSizeHint().width(), rows * rowHeight};
}

QSize MultiRowTabBar::minimumSizeHint() const
{
    // As narrow as its widest tab; the rows grow instead.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, tabSizeHint(i).width());
    return {widest, sizeHint().height()};
}

void MultiRowTabBar::resizeEvent(QResizeEvent *event)
{
    QTabBar::resizeEvent(event);
    // The height hint depends only on the row count, so the parent layout is asked to look again
    // only when that count changed.
    const int rows = m_rows;
    layOut();
    if (rows != m_rows)
        updateGeometry();
}

void MultiRowTabBar::tabLayoutChange()
{
    // Texts changed (another language) or tabs came and went.
    QTabBar::tabLayoutChange();
    layOut();
    updateGeometry();
    update();
}

void MultiRowTabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    // Styles (style sheets among them) place a tab's text by where the bar
    // itself keeps the tab, its one-row place: each tab is drawn there and
    // moved to its row.
    auto draw = [this, &painter](int i) {
        // option.rect keeps the tab's one-row position but takes its row size, and the painter is
        // shifted by the difference, so the tab lands on its row rectangle with its spread width.
        const QRect place = tabRect(i);
        const QRect shown = rowRect(i);
        QStyleOptionTab option;
        initStyleOption(&option, i);
        option.rect = QRect(place.topLeft(), shown.size());
        painter.save();
        painter.translate(shown.topLeft() - place.topLeft());
        painter.drawControl(QStyle::CE_TabBarTab, option);
        painter.restore();
    };
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            draw(i);
    // The current tab last, over its neighbours' edges.
    if (currentIndex() >= 0)
        draw(currentIndex());
}

void MultiRowTabBar::mousePressEvent(QMouseEvent *event)
{
    // Only the left button is handled; QTabBar's own press handling is never called.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    for (int i = 0; i < count(); ++i)
        if (rowRect(i).contains(event->position().toPoint()) && isTabEnabled(i)) {
            // Hit-testing uses the row rectangles, not tabRect; a disabled tab under the cursor
            // does not switch, and the press is accepted even when it hits no tab.
            setCurrentIndex(i);
            break;
        }
    event->accept();
}

MultiRowTabWidget::MultiRowTabWidget(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new MultiRowTabBar(this));
}

MultiRowTabBar *MultiRowTabWidget::rows() const
{
    // Holds only while the bar set in the constructor is still the widget's tab bar.
    return static_cast<MultiRowTabBar *>(tabBar());
}

} // namespace tavlo
