/*
 * Tests the hot-key settings page against a HotKeyTable built on fresh options and a fake
 * global-key desktop. It covers how rows and columns are listed, typing keys into the key field,
 * clearing, toggling the global state and translation. The Page fixture builds the whole stack in
 * a shown, active window so that key clicks reach the focused field. Each test then drives the
 * page and checks the table, the tree's text, the stored option and the warning label together.
 */
#include "app/HotKeys.h"
#include "i18n/Language.h"
#include "i18n/LanguageFile.h"
#include "i18n/ui/Translator.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/HotKeysPage.h"
#include "support/FakeGlobalKeys.h"
#include "support/FreshOptions.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// The page in a window named as the settings window, on a table of its own.
struct Page {
    // Declared before table because table is built from *options, and members are initialised in
    // declaration order; moved below table, it would still be null when the table is built.
    std::unique_ptr<Options> options = test::freshOptions("hotkeys-page");
    HotKeyTable table{*options};
    test::FakeGlobalKeys desktop;
    QWidget window;
    HotKeysPage *page = nullptr;

    Page()
    {
        window.setObjectName("TForm3");
        // The page is made without a parent and handed to the layout, which reparents it to
        // window; window's destruction then deletes it, so page is never deleted here.
        page = new HotKeysPage(table, desktop);
        (new QVBoxLayout(&window))->addWidget(page);
        window.resize(500, 400);
        window.show();
        window.activateWindow();
        // The key clicks in type() need an active window to land in the field. EXPECT is used
        // because the fatal ASSERT form cannot be used inside a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QString shown(int row, int column) const { return page->list()->topLevelItem(row)->text(column); }
    // Hot keys are stored under the row number as key name, so row 8 reads key "8" of the hot-keys
    // section.
    QString stored(int row) const
    {
        const QByteArray name = QByteArray::number(row);
        return options->text({opt::HotKeysSection, name.constData()});
    }
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Focus is set before every click so that the field is the focus widget when the key
        // arrives, and the Tab case can check afterwards that focus stayed.
        page->keyField()->setFocus();
        QTest::keyClick(page->keyField(), key, modifiers);
    }
};
} // namespace

TEST(HotKeysPage, ListsEveryActionWithItsKeyAndGlobalState)
{
    Page p;
    QTreeWidget *list = p.page->list();
    EXPECT_EQ(list->objectName(), "ListView1");
    // 77 rows, one per hot-key option key 0 to 76 in the catalogue.
    ASSERT_EQ(list->topLevelItemCount(), 77);
    EXPECT_EQ(list->headerItem()->text(0), "Action");
    EXPECT_EQ(list->headerItem()->text(1), "Key");
    EXPECT_EQ(list->headerItem()->text(2), "Global");
    EXPECT_EQ(p.shown(0, 0), "About");
    EXPECT_EQ(p.shown(0, 1), "F1");
    EXPECT_EQ(p.shown(18, 0), "Add Silense");
    EXPECT_EQ(p.shown(76, 1), "C");
    EXPECT_EQ(p.shown(12, 2), "no");
}

TEST(HotKeysPage, ATypedKeyBecomesTheSelectedRowsKeyAndATakenKeyIsTold)
{
    Page p;
    p.page->selectRow(8);
    p.type(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(p.table.key(8), "Ctrl+K");
    EXPECT_EQ(p.shown(8, 1), "Ctrl+K");
    EXPECT_EQ(p.page->keyField()->text(), "Ctrl+K");
    EXPECT_EQ(p.stored(8), "Ctrl+K");
    EXPECT_TRUE(p.page->warning()->text().isEmpty());

    p.type(Qt::Key_Shift, Qt::ShiftModifier);
    p.type(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(p.table.key(8), "Ctrl+K") << "a lone modifier does nothing";

    // Space is Pause's: both rows keep it and the lower one fires.
    p.type(Qt::Key_Space);
    // A key another row already holds is still assigned: rows 8 and 12 both keep Space and the
    // built-in-key warning is shown.
    EXPECT_EQ(p.table.key(8), "Space");
    EXPECT_EQ(p.table.key(12), "Space");
    EXPECT_EQ(p.page->warning()->text(), HotKeysPage::builtInKeyTaken());
    EXPECT_EQ(p.table.rowFor("Space", false), 8);

    // Tab is a key like any other here, and the field keeps the focus.
    p.type(Qt::Key_Tab);
    EXPECT_EQ(p.table.key(8), "Tab");
    EXPECT_TRUE(p.page->keyField()->hasFocus());
    EXPECT_TRUE(p.page->warning()->text().isEmpty());

    // The left Super key clears the key.
    p.type(Qt::Key_Super_L);
    // A cleared key reads as empty from the table but is written as "-", the text the catalogue
    // gives every hot key as its default.
    EXPECT_EQ(p.table.key(8), "");
    EXPECT_EQ(p.stored(8), "-");
}

TEST(HotKeysPage, ClearEmptiesTheSelectedRowsKey)
{
    Page p;
    p.page->selectRow(12);
    EXPECT_EQ(p.page->keyField()->text(), "Space");
    p.page->clearAction()->trigger();
    EXPECT_EQ(p.table.key(12), "");
    EXPECT_EQ(p.shown(12, 1), "");
    EXPECT_EQ(p.stored(12), "-");
    EXPECT_EQ(p.table.key(11), "P") << "only the selected row";
    EXPECT_TRUE(p.page->list()->actions().contains(p.page->clearAction())) << "in the list's context menu";

    // The page follows table changes made outside it: after the reset, row 12 shows Space again
    // with no call on the page.
    p.table.resetToDefaults();
    EXPECT_EQ(p.shown(12, 1), "Space");
}

TEST(HotKeysPage, GlobalHotkeyTogglesTheRowThroughTheDesktop)
{
    Page p;
    p.page->selectRow(17);
    p.desktop.accepts = false;
    p.page->globalButton()->click();
    EXPECT_EQ(p.shown(17, 2), "no") << "refused: nothing is shown but the state";
    p.desktop.accepts = true;
    p.page->globalButton()->click();
    EXPECT_EQ(p.shown(17, 2), "yes");
    // An accepted grab is recorded as the row and its key text; row 17's key is Ctrl+Alt+P here.
    EXPECT_EQ(p.desktop.grabbed.back(), (std::pair<int, QString>{17, "Ctrl+Alt+P"}));
    p.page->globalButton()->click();
    EXPECT_EQ(p.shown(17, 2), "no");
    // A second click on a global row releases it, and the release is recorded by row number only.
    EXPECT_EQ(p.desktop.released, std::vector<int>{17});
}

TEST(HotKeysPage, ALanguageNamesTheActionsAndTheColumns)
{
    Page p;
    // A partial file naming only rows 0 and 12, one column header and the clear action; everything
    // else keeps its built-in text, as row 8's Next shows.
    const LanguageFile partial = LanguageFile::fromBytes("[HOTKEYACTION]\r\n0=\xc3\x9c" "ber\r\n12=Pause halten\r\n"
                                                         "[COLUMNS]\r\nLVC2F3=Taste\r\n[MENU]\r\nHKCLEAR=Leeren\r\n");
    Language language(test::freshDir("hotkeys-lng-folder"));
    // Nothing is passed to the page: it takes the new names once the file is applied through this
    // language and translator.
    Translator translator(language);
    language.applyFile("Partial.lng", partial);
    EXPECT_EQ(p.shown(0, 0), "Über");
    EXPECT_EQ(p.shown(12, 0), "Pause halten");
    EXPECT_EQ(p.shown(8, 0), "Next");
    EXPECT_EQ(p.page->list()->headerItem()->text(1), "Taste");
    EXPECT_EQ(p.page->clearAction()->text(), "Leeren");

    language.applyFile("Empty.lng", LanguageFile{});
    EXPECT_EQ(p.shown(0, 0), "About") << "a file without the name gives the built-in one";
}
