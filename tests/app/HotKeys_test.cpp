/*
 * Tests of hotkeys::keyText, which turns a key event (Qt key, modifiers, XKB key code, key symbol)
 * into a stored key text, and of HotKeyTable. HotKeyTable keeps one key text per row in Options
 * under the hot-keys section, named by row number. It maps a text to a KeyAction: a fixed
 * window-size key, a time jump, or the lowest row holding that text. Rows hidden while the Layout
 * is not showing are skipped. It also toggles global keys through a desktop interface, played here
 * by FakeGlobalKeys, which records every grab and release.
 */
#include "app/HotKeys.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/FakeGlobalKeys.h"
#include "support/FreshOptions.h"

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
constexpr auto None = Qt::NoModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Keypad = Qt::KeypadModifier;

// XKB key codes of a pc105 keyboard: the main row's "1", "5", "7", "0", "-",
// "=", the key right of "P", keypad 5.
constexpr quint32 kKey1 = 10, kKey5 = 14, kKey7 = 16, kKey0 = 19, kKeyMinus = 20, kKeyEqual = 21, kKeyBracket = 35,
                  kKeypad5 = 84;

// Option key of one hot-key row, named by the row's text.
OptionKey stored(const char *row)
{
    return {opt::HotKeysSection, row};
}

// Reads a row's stored text; the row number is written in decimal, so row 12 reads the key named
// "12".
QString storedText(const Options &options, int row)
{
    const QByteArray name = QByteArray::number(row);
    return options.text(stored(name.constData()));
}
} // namespace

TEST(HotKeys, KeyTextNamesTheKeyWithItsModifiersInOrder)
{
    // One key event per case: a nullopt text means the event yields no key text at all, while ""
    // means a text that binds nothing; what labels the case in failures.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        quint32 symbol;
        std::optional<QString> text;
        const char *what;
    } cases[] = {
        {Qt::Key_F1, None, 67, 0xffbe, "F1", "function key"},
        {Qt::Key_F4, Alt, 70, 0xffc1, "Alt+F4", ""},
        {Qt::Key_N, None, 57, 'n', "N", "letters upper-case"},
        {Qt::Key_Space, None, 65, ' ', "Space", ""},
        {Qt::Key_Left, None, 113, 0xff51, "Left", ""},
        {Qt::Key_Delete, None, 119, 0xffff, "Del", ""},
        {Qt::Key_Escape, None, 9, 0xff1b, "Esc", ""},
        {Qt::Key_Return, Ctrl, 36, 0xff0d, "Ctrl+Enter", ""},
        {Qt::Key_Return, Shift, 36, 0xff0d, "Shift+Enter", ""},
        {Qt::Key_Enter, Alt | Keypad, 104, 0xff8d, "Alt+Enter", "keypad Enter is Enter"},
        {Qt::Key_L, Ctrl | Alt, 46, 'l', "Ctrl+Alt+L", ""},
        {Qt::Key_Up, Shift | Alt, 111, 0xff52, "Shift+Alt+Up", ""},
        {Qt::Key_A, Alt | Ctrl | Shift, 38, 'A', "Shift+Ctrl+Alt+A", "Shift, Ctrl, Alt whatever was pressed first"},
        {Qt::Key_Backtab, Shift, 23, 0xfe20, "Shift+Tab", ""},
        {Qt::Key_Equal, Ctrl, kKeyEqual, '=', "Ctrl+=", ""},
        {Qt::Key_Minus, Alt, kKeyMinus, '-', "Alt+-", ""},
        {Qt::Key_Plus, Shift, kKeyEqual, '+', "Shift+=", "US Shift+="},
        {Qt::Key_Underscore, Shift, kKeyMinus, '_', "Shift+-", "US Shift+-"},
        {Qt::Key_5, None, kKey5, '5', "5", "main-row digit"},
        {Qt::Key_Exclam, Shift, kKey1, '!', "Shift+1", "US Shift+1 is the key, not '!'"},
        {Qt::Key_Exclam, Shift, kKey1, '!', "Shift+1", "German Shift+1"},
        {Qt::Key_Slash, Shift, kKey7, '/', "Shift+7", "German Shift+7 gives '/'"},
        {Qt::Key_Equal, Shift, kKey0, '=', "Shift+0", "German Shift+0 gives '='"},
        {Qt::Key_Ampersand, None, kKey1, '&', "1", "French digit row unshifted"},
        {Qt::Key_Plus, None, kKeyBracket, '+', "=", "German '+' key"},
        {Qt::Key_Exclam, Shift, 0, 0, "Shift+1", "no key code: by the US layout"},
        {Qt::Key_At, Shift | Ctrl, 0, 0, "Shift+Ctrl+2", ""},
        {Qt::Key_ParenRight, Shift, 0, 0, "Shift+0", ""},
        {Qt::Key_Plus, Keypad, 86, 0xffab, "Num +", "keypad plus"},
        {Qt::Key_Minus, Keypad, 82, 0xffad, "Num -", "keypad minus"},
        {Qt::Key_Plus, None, 86, 0xffab, "Num +", "keypad told by its symbol alone"},
        {Qt::Key_5, Keypad, kKeypad5, 0xffb5, "Num 5", "keypad digits are not the main row's"},
        {Qt::Key_Asterisk, Keypad, 63, 0xffaa, "Num *", ""},
        {Qt::Key_Shift, Shift, 50, 0xffe1, std::nullopt, "lone Shift"},
        {Qt::Key_Control, Ctrl, 37, 0xffe3, std::nullopt, "lone Ctrl"},
        {Qt::Key_Alt, Alt | Shift, 64, 0xffe9, std::nullopt, "lone Alt with Shift held"},
        {Qt::Key_Super_L, None, 133, 0xffeb, "", "left Super binds nothing"},
        {Qt::Key_Super_L, Ctrl, 133, 0xffeb, "", ""},
        {Qt::Key_MediaPlay, None, 172, 0x1008ff14, std::nullopt, "media keys are not table keys"},
        {Qt::Key_unknown, None, 0, 0, std::nullopt, ""},
    };
    // SCOPED_TRACE adds the case's label to any failure inside the loop, and the Qt key is printed
    // in hex.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hotkeys::keyText({c.key, c.modifiers, c.scanCode, c.symbol}), c.text)
            << "key " << std::hex << c.key;
    }
}

TEST(HotKeys, AKeyTextFindsTheFixedKeyOrTheFirstRowHoldingIt)
{
    auto options = test::freshOptions("hotkeys-lookup");
    HotKeyTable table(*options);
    using K = KeyAction::Kind;
    using C = Command;
    // A row's action; its last field follows whether a row was found, so the fixed window-size
    // keys given row -1 carry false.
    const auto perform = [](C c, int row) { return KeyAction{K::Perform, c, row, 0, false, row >= 0}; };
    // A time jump names no command (Count_) and no row, only the jump step and its direction.
    const auto jump = [](int j, bool forward) { return KeyAction{K::TimeJump, C::Count_, -1, j, forward, true}; };
    // layouts tells whether the Layout is showing, which decides if layout rows can fire; a
    // default KeyAction means the text does nothing.
    const struct {
        const char *text;
        bool layouts;
        KeyAction action;
    } cases[] = {
        {"Space", false, perform(C::Pause, 12)},
        {"N", false, perform(C::Next, 8)},
        {"Alt+F4", false, perform(C::Exit, 7)},
        // The window sizes come first and pass the key on.
        {"1", false, perform(C::WindowMini, -1)},
        {"5", false, perform(C::Window06, -1)},
        {"8", false, perform(C::Window09, -1)},
        {"Num +", false, perform(C::WindowPlus, -1)},
        {"Num -", false, perform(C::WindowMinus, -1)},
        {"9", false, perform(C::FrameIncrease, 67)},
        {"0", false, perform(C::FrameCenter, 73)},
        {"Num 5", false, {}},
        {"Ctrl+Alt+Up", false, jump(1, true)},
        {"Ctrl+Alt+Down", false, jump(1, false)},
        {"Shift+Alt+Up", false, jump(2, true)},
        {"Shift+Alt+Down", false, jump(2, false)},
        {"Alt+W", false, {}},
        {"Alt+W", true, perform(C::LayoutSingle, 29)},
        {"F7", false, {}},
        {"F7", true, perform(C::LayoutTLeft, 37)},
        {"Alt+N", true, perform(C::LayoutTRight, 75)},
        {"Alt+T", false, perform(C::TimeElapsed, 43)},
        {"Alt+R", false, perform(C::TimeRemaining, 44)},
        {"C", false, perform(C::ShowCurrent, 76)},
        {"Ctrl+K", false, {}},
        {"", false, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.actionFor(QString::fromLatin1(c.text), c.layouts), c.action)
            << c.text << (c.layouts ? " with Layout showing" : "");

    // Duplicates are allowed: the lower row fires.
    table.setKey(40, "N");
    EXPECT_EQ(table.rowFor("N", false), 8);
    table.setKey(5, "N");
    EXPECT_EQ(table.rowFor("N", false), 5);
    // Asked from row 8, the other row holding "N" is row 5.
    EXPECT_EQ(table.otherRowWith(8, "N"), 5);
    // A hidden layout row lets a later row with the same key fire.
    table.setKey(31, "Z");
    // Row 31 is a layout row: hidden, it lets row 50 fire; with Layout showing, the lower row 31
    // wins.
    table.setKey(50, "Z");
    EXPECT_EQ(table.rowFor("Z", false), 50);
    EXPECT_EQ(table.rowFor("Z", true), 31);
    // A key bound nowhere reaches no row.
    table.setKey(12, "");
    // Row 12 held Space, so clearing it leaves Space with no action at all.
    EXPECT_EQ(table.actionFor("Space", false), KeyAction{});
}

TEST(HotKeys, AFirstRunBindsTheDefaultsAndAStoredDashUnbinds)
{
    auto options = test::freshOptions("hotkeys-first-run");
    // A stored "-" marks row 8 unbound, an empty stored text does the same for row 12, and row 20
    // gets a key of its own; every other row has nothing stored.
    options->setText(stored("8"), "-");
    options->setText(stored("12"), "");
    options->setText(stored("20"), "Ctrl+K");
    HotKeyTable table(*options);
    // The built-in rows, with each row's default key.
    const auto rows = hotKeyTable();
    for (int row = 0; row < hotkeys::kRows; ++row) {
        if (row == 8 || row == 12 || row == 20)
            continue;
        EXPECT_EQ(table.key(row), QString::fromLatin1(rows[size_t(row)].defaultKey)) << row;
        // Written back, so saving keeps what this run started with.
        EXPECT_EQ(storedText(*options, row), table.key(row)) << row;
    }
    EXPECT_EQ(table.key(8), "");
    EXPECT_EQ(table.key(12), "");
    EXPECT_EQ(table.key(20), "Ctrl+K");
    // "N" is row 8's default, and row 8 is unbound, so no row answers "N".
    EXPECT_EQ(table.rowFor("N", false), -1);
    EXPECT_EQ(table.rowFor("Ctrl+K", false), 20);
}

TEST(HotKeys, EditsAndDefaultsSurviveARestart)
{
    auto options = test::freshOptions("hotkeys-restart");
    {
        HotKeyTable table(*options);
        table.setKey(8, "Ctrl+K");
        table.setKey(12, "");
        ASSERT_TRUE(options->save());
    }
    Options again(options->path(), options->context());
    again.load();
    HotKeyTable table(again);
    EXPECT_EQ(table.key(8), "Ctrl+K");
    EXPECT_EQ(table.key(12), "");
    // An unbound row is saved as "-", so a restart does not take the empty text for a missing row
    // and bind its default.
    EXPECT_EQ(again.text(stored("12")), "-");
    EXPECT_EQ(table.key(9), "B") << "a default saved at exit stays bound";

    // Resetting restores every default key and writes it back to the options, as row 8 shows.
    table.resetToDefaults();
    EXPECT_EQ(table.key(8), "N");
    EXPECT_EQ(table.key(12), "Space");
    EXPECT_EQ(again.text(stored("8")), "N");
}

TEST(HotKeys, GlobalTakesTheRowsKeyFromTheDesktopWhenItAllows)
{
    auto options = test::freshOptions("hotkeys-global");
    HotKeyTable table(*options);
    test::FakeGlobalKeys desktop;

    desktop.accepts = false;
    // The refused grab is still recorded as an attempt, which is why grabbed lists row 17 twice
    // below.
    table.toggleGlobal(17, desktop);
    EXPECT_FALSE(table.isGlobal(17)) << "a refused key stays local";
    desktop.accepts = true;
    table.toggleGlobal(17, desktop);
    EXPECT_TRUE(table.isGlobal(17));
    EXPECT_EQ(desktop.grabbed, (std::vector<std::pair<int, QString>>{{17, "Ctrl+Alt+P"}, {17, "Ctrl+Alt+P"}}));
    // Toggling a global row again releases its grab on the desktop.
    table.toggleGlobal(17, desktop);
    EXPECT_FALSE(table.isGlobal(17));
    EXPECT_EQ(desktop.released, std::vector<int>{17});

    table.setKey(3, "");
    table.toggleGlobal(3, desktop);
    EXPECT_FALSE(table.isGlobal(3)) << "a row without a key has nothing to take";
    // No grab was attempted for the keyless row: the count is still the two attempts made for row
    // 17.
    EXPECT_EQ(desktop.grabbed.size(), 2u);
}
