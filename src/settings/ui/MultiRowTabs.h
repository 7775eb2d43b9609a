#pragma once

#include <QTabBar>
#include <QTabWidget>

#include <vector>

namespace tavlo {

// A tab bar that puts its tabs in as many rows as the width needs, every
// row filling the width, and the row of the current tab next to the page,
// so every page of a many-paged dialog is one click away.
class MultiRowTabBar : public QTabBar {
public:
    explicit MultiRowTabBar(QWidget *parent = nullptr);

    // Where tab `index` stands now (tabRect keeps the one-row layout).
    QRect rowRect(int index) const;
    int rowCount() const;
    int rowOf(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void tabLayoutChange() override;

private:
    // The tabs of each row, top row first, for `width`.
    std::vector<std::vector<int>> rowsFor(int width) const;
    void layOut();

    std::vector<QRect> m_rects;
    int m_rows = 1;
    int m_rowHeight = 0;
};

// The settings window's page control, on that bar.
class MultiRowTabWidget : public QTabWidget {
public:
    explicit MultiRowTabWidget(QWidget *parent = nullptr);
    MultiRowTabBar *rows() const;
};

} // namespace tavlo
