#pragma once

#include <QList>

#include <algorithm>
#include <functional>

namespace tavlo {

// The displayed playlist's selection as the user sees it. The main window's
// list is one; with no window the plain one below stands in, so commands that
// act on "the selected rows" work without widgets.
class PlaylistSelection {
public:
    virtual ~PlaylistSelection() = default;
    // The selected rows of the displayed playlist, in order.
    virtual QList<int> selectedRows() const = 0;
    // Makes `row` the one selected (and current) row.
    virtual void selectRow(int row) = 0;
    virtual void clearSelection() = 0;
    virtual void selectAllRows() = 0;
    // Exactly `rows` (in any order) are selected afterwards.
    virtual void selectRows(const QList<int> &rows) = 0;
    // Brings `row` into view (the advance to a new entry).
    virtual void scrollToRow(int row) = 0;
    // "Show Current": the playing row near the top of the view.
    virtual void revealRow(int row) { scrollToRow(row); }
};

// The selection with no view: rows chosen by the commands themselves; "all"
// is every row of the displayed playlist, which `rowCount` tells.
class PlainSelection final : public PlaylistSelection {
public:
    explicit PlainSelection(std::function<int()> rowCount) : m_rowCount(std::move(rowCount)) {}
    QList<int> selectedRows() const override { return m_rows; }
    void selectRow(int row) override { m_rows = {row}; }
    void clearSelection() override { m_rows.clear(); }
    void selectAllRows() override
    {
        m_rows.clear();
        for (int i = 0, n = m_rowCount(); i < n; ++i)
            m_rows << i;
    }
    void selectRows(const QList<int> &rows) override
    {
        m_rows = rows;
        std::sort(m_rows.begin(), m_rows.end());
        m_rows.erase(std::unique(m_rows.begin(), m_rows.end()), m_rows.end());
    }
    void scrollToRow(int) override {}

private:
    std::function<int()> m_rowCount;
    QList<int> m_rows;
};

} // namespace tavlo
