// The filtered-folders window's buttons on a real list and real folders.
#include "playlists/FilteredFolders.h"
#include "playlists/ui/FilteredFoldersWindow.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Collects the texts the list widget shows, in row order, so they can be compared with the model's
// folders.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}
} // namespace

TEST(FilteredFoldersWindow, AddDeleteSelectedAndClearAllChangeTheListItShows)
{
    const QString dir = test::freshDir("filtered-window");
    for (const char *name : {"Rock", "Jazz", "Pop"})
        ASSERT_TRUE(QDir().mkpath(dir + "/" + name));
    FilteredFolders folders(dir + "/ffolder");
    ASSERT_TRUE(folders.add(dir + "/Rock"));
    QString picked;
    // The picker hands back whatever picked holds at click time, so each click adds the folder set
    // just before it; an empty string stands for a declined picker.
    FilteredFoldersWindow window(folders, [&] { return picked; });
    window.show();
    EXPECT_EQ(window.windowTitle(), "Filtered Folders");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(rows(window.list()), QStringList({dir + "/Rock"}));

    // Jazz is picked twice; the second pick is dropped as already listed.
    for (const char *name : {"Jazz", "Pop", "Jazz"}) {
        picked = dir + "/" + name;
        window.addButton()->click();
    }
    picked.clear(); // the picker declined
    window.addButton()->click();
    picked = "/"; // refused silently
    window.addButton()->click();
    // The declined pick and the root leave the list as it was, and the widget mirrors the model.
    EXPECT_EQ(rows(window.list()), QStringList({dir + "/Rock", dir + "/Jazz", dir + "/Pop"}));
    EXPECT_EQ(folders.folders(), rows(window.list()));

    // Two rows that are not next to each other are selected, and one click on delete removes both.
    window.list()->item(0)->setSelected(true);
    window.list()->item(2)->setSelected(true);
    window.deleteButton()->click();
    EXPECT_EQ(rows(window.list()), QStringList({dir + "/Jazz"}));
    EXPECT_EQ(folders.folders(), QStringList({dir + "/Jazz"}));

    // Clear empties both the widget and the model.
    window.clearButton()->click();
    EXPECT_EQ(window.list()->count(), 0);
    EXPECT_TRUE(folders.folders().isEmpty());
}
