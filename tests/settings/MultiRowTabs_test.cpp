#include "settings/ui/MultiRowTabs.h"
#include "support/TestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Every tab inside the bar, none over another, every row filling the width.
void expectTiled(const MultiRowTabBar &bar)
{
    std::map<int, int> rowWidths;
    for (int i = 0; i < bar.count(); ++i) {
        const QRect r = bar.rowRect(i);
        EXPECT_TRUE(bar.rect().contains(r)) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(r.intersects(bar.rowRect(j))) << i << " over " << j;
        rowWidths[r.top()] += r.width();
    }
    if (bar.rowCount() > 1)
        for (const auto &[top, width] : rowWidths)
            EXPECT_EQ(width, bar.width()) << "row at " << top;
}
} // namespace

TEST(MultiRowTabs, EveryTabShowsInRowsAndTheCurrentRowMeetsThePage)
{
    MultiRowTabWidget pages;
    for (int i = 0; i < 16; ++i)
        pages.addTab(new QLabel(QString::number(i)), QStringLiteral("Page number %1").arg(i));
    pages.resize(606, 400);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    MultiRowTabBar &bar = *pages.rows();
    ASSERT_GT(bar.rowCount(), 1);
    EXPECT_EQ(bar.height(), bar.rowCount() * bar.rowRect(0).height()) << "the bar makes room for every row";
    expectTiled(bar);
    EXPECT_EQ(bar.rowOf(0), bar.rowCount() - 1);

    // A tab of the top row: it is chosen, and its row moves down to the page.
    int top = -1;
    for (int i = 0; i < bar.count() && top < 0; ++i)
        if (bar.rowOf(i) == 0)
            top = i;
    ASSERT_GE(top, 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.rowRect(top).center());
    EXPECT_EQ(pages.currentIndex(), top);
    EXPECT_EQ(bar.rowOf(top), bar.rowCount() - 1);
    expectTiled(bar);

    // Longer captions (another language) take more rows, still all inside.
    const int rowsBefore = bar.rowCount();
    for (int i = 0; i < pages.count(); ++i)
        pages.setTabText(i, QStringLiteral("A much longer page caption %1").arg(i));
    EXPECT_TRUE(test::waitFor([&] { return bar.rowCount() > rowsBefore && bar.height() == bar.rowCount() * bar.rowRect(0).height(); }));
    expectTiled(bar);
}
