#pragma once

#include "settings/Options.h"

#include <span>

namespace tavlo {

// Where the texts of a language file go, as data: the translator applies
// these, and the test of the shipped files walks the same rules.
namespace lng {

inline constexpr char Menu[] = "MENU";
inline constexpr char Hint[] = "HINT";
inline constexpr char MenuButtons[] = "MENUBTN";
inline constexpr char Columns[] = "COLUMNS";
inline constexpr char Buttons[] = "BUTTONS";
inline constexpr char Labels[] = "LABELS";
inline constexpr char CheckBoxes[] = "CHECKBOXES";
inline constexpr char Panels[] = "PANELS";
inline constexpr char GroupBoxes[] = "GROUPBOXES";
inline constexpr char Pages[] = "PAGES";
inline constexpr char ComboBoxes[] = "COMBOBOXES";
inline constexpr char RadioGroups[] = "RADIOGROUP";
inline constexpr char FormCaptions[] = "FORMCAPTIONS";

inline constexpr char MainWindow[] = "TForm1";
inline constexpr char SettingsWindow[] = "TForm3";

// The windows whose title `FORMCAPTIONS`/<number> replaces (objectName TForm<number>).
std::span<const int> captionedWindows();
// The main window's menu-bar menus, keyed in `MENUBTN` by their objectName.
std::span<const char *const> menuButtons();

// What in a window a coded key replaces.
enum class Target {
    Text,      // the control's own caption (button, label, check box, radio button, group box)
    LabelOf,   // the label that names the control (its buddy, or its place in a form or grid)
    Column,    // header caption `index` of an item view
    ActionAt,  // the text of the control's action number `index` (a context menu)
    ItemAt,    // drop-down item `index`
    Hint,      // the control's hint (tool tip)
    Page,      // the control's tab in the page control holding it
    TreeRow,   // the first-column text of row `index` of an item view, counting rows and their children in order
};

// One key of a window other than the main and settings windows: the key,
// the window's objectName and the control's objectName within it. The
// numbers in the keys count the translated controls of a kind per window;
// our controls keep names of their own, hence this table.
struct CodedKey {
    const char *section;
    const char *key;
    const char *window;
    const char *control;
    Target target;
    int index = 0;
};
std::span<const CodedKey> codedKeys();

// Settings drop-downs whose items are shared texts: item i of the list that
// edits `option` is `COMBOBOXES`/<keyNumbers[i]>CB<family>F3. Lists longer
// than their key numbers keep their other items.
struct ComboFamily {
    OptionKey option;
    const char *family;
    std::span<const int> keyNumbers;
};
std::span<const ComboFamily> settingsComboFamilies();
QString comboKey(const ComboFamily &family, int item);

// A settings radio group is the group box named RadioGroup<n>: its title is
// `RADIOGROUP`/RG<n>CF3, its k-th radio button `RADIOGROUP`/<k>RG<n>F3.
QString radioGroupCaptionKey(int group);
QString radioGroupItemKey(int group, int item);
// The group number of a widget named RadioGroup<n>, or 0.
int radioGroupNumber(const QString &objectName);

} // namespace lng
} // namespace tavlo
