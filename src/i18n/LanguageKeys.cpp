/*
 * Holds, as constant tables, where each language-file key lands in the windows. kCaptioned lists
 * the window numbers with title keys, and kMenuButtons names the main window's menu-bar menus.
 * kCoded maps keys of the other windows to a window objectName, a control objectName, a target
 * kind and an index. kFamilies ties settings options to shared drop-down keys. The accessors
 * return spans over these static arrays, valid for the whole run, and the key builders produce the
 * key texts for combo items and radio groups.
 */
#include "LanguageKeys.h"

#include "settings/OptionKeys.h"

#include <QRegularExpression>

namespace tavlo::lng {

namespace {
// Translator compares these numbers with the digits after "TForm" in a window's objectName.
constexpr int kCaptioned[] = {2, 3, 4, 5, 9, 10, 11, 12, 16, 18, 19, 21, 22, 23, 24, 25, 27, 28, 29, 33, 35, 36};
// These names are matched against QMenu objectNames in the main window; a match is keyed in
// MENUBTN by the name itself.
constexpr const char *kMenuButtons[] = {"FileBtn",     "PlayBtn",  "ViewBtn",    "PlaylistBtn",
                                        "FavoritesBtn", "ToolsBtn", "FiltersBtn", "HelpBtn"};

using T = Target;
// clang-format off
constexpr CodedKey kCoded[] = {
    // Image adjustment
    {Labels, "L1F4", "TForm4", "TrackBar1", T::LabelOf},
    {Labels, "L2F4", "TForm4", "TrackBar2", T::LabelOf},
    {Labels, "L3F4", "TForm4", "TrackBar3", T::LabelOf},
    {Labels, "L4F4", "TForm4", "TrackBar4", T::LabelOf},
    {Buttons, "B1F4", "TForm4", "Button1", T::Text},
    // Equalizer
    {Buttons, "B1F11", "TForm11", "Button1", T::Text},
    {Buttons, "B2F11", "TForm11", "Button2", T::Text},
    {Buttons, "B3F11", "TForm11", "Button3", T::Text},
    // Organize favorites
    {Buttons, "B1F10", "TForm10", "B1F10", T::Text},
    {Buttons, "B2F10", "TForm10", "B2F10", T::Text},
    {Buttons, "B3F10", "TForm10", "B3F10", T::Text},
    {Buttons, "B4F10", "TForm10", "B4F10", T::Text},
    {Buttons, "B5F10", "TForm10", "B5F10", T::Text},
    {Buttons, "B6F10", "TForm10", "B6F10", T::Text},
    {Buttons, "B7F10", "TForm10", "B7F10", T::Text},
    {Columns, "LVC1F10", "TForm10", "ListView1", T::Column, 0},
    {Columns, "LVC2F10", "TForm10", "ListView1", T::Column, 1},
    {Menu, "FVRSP", "TForm10", "ListView1", T::ActionAt, 0},
    {Menu, "FVRSA", "TForm10", "ListView1", T::ActionAt, 1},
    {Menu, "FVRSD", "TForm10", "ListView1", T::ActionAt, 2},
    // Sleep timer: the action list's five items, then the trigger list's four
    {Buttons, "B1F12", "TForm12", "ApplyButton", T::Text},
    {Buttons, "B2F12", "TForm12", "StopButton", T::Text},
    {Buttons, "RB1F12", "TForm12", "PlayPlaylist", T::Text},
    {Buttons, "RB2F12", "TForm12", "PlayFile", T::Text},
    {ComboBoxes, "1CBtF12", "TForm12", "ActionList", T::ItemAt, 0},
    {ComboBoxes, "2CBtF12", "TForm12", "ActionList", T::ItemAt, 1},
    {ComboBoxes, "3CBtF12", "TForm12", "ActionList", T::ItemAt, 2},
    {ComboBoxes, "4CBtF12", "TForm12", "ActionList", T::ItemAt, 3},
    {ComboBoxes, "5CBtF12", "TForm12", "ActionList", T::ItemAt, 4},
    {ComboBoxes, "6CBtF12", "TForm12", "TriggerList", T::ItemAt, 0},
    {ComboBoxes, "7CBtF12", "TForm12", "TriggerList", T::ItemAt, 1},
    {ComboBoxes, "8CBtF12", "TForm12", "TriggerList", T::ItemAt, 2},
    {ComboBoxes, "9CBtF12", "TForm12", "TriggerList", T::ItemAt, 3},
    // Jump
    {Buttons, "B1F18", "TForm18", "Button1", T::Text},
    // Queue
    {Buttons, "B1F21", "TForm21", "Button1", T::Text},
    {Buttons, "B2F21", "TForm21", "Button2", T::Text},
    {Buttons, "B3F21", "TForm21", "Button3", T::Text},
    {Buttons, "B4F21", "TForm21", "Button4", T::Text},
    {CheckBoxes, "CBF21", "TForm21", "CheckBox1", T::Text},
    // Add silence
    {Buttons, "B1F22", "TForm22", "Button1", T::Text},
    // Repeat A-B: "S" and "E" stay letters
    {Buttons, "B1F23", "TForm23", "Button3", T::Text},
    // Advanced search: the field markers stay as typed
    {Labels, "L1F19", "TForm19", "Label1", T::Text},
    {Labels, "L6F19", "TForm19", "Label6", T::Text},
    {Columns, "LVC1F19", "TForm19", "ListView1", T::Column, 0},
    {Columns, "LVC2F19", "TForm19", "ListView1", T::Column, 1},
    {Columns, "LVC3F19", "TForm19", "ListView1", T::Column, 2},
    {Columns, "LVC4F19", "TForm19", "ListView1", T::Column, 3},
    {Columns, "LVC5F19", "TForm19", "ListView1", T::Column, 4},
    {Columns, "LVC6F19", "TForm19", "ListView1", T::Column, 5},
    {Menu, "ASPLAY", "TForm19", "ListView1", T::ActionAt, 0},
    {Menu, "ASADD", "TForm19", "ListView1", T::ActionAt, 1},
    {Menu, "ASNEW", "TForm19", "ListView1", T::ActionAt, 2},
    // Search on disk: "..." stays as it is
    {Labels, "L1F28", "TForm28", "Label1", T::Text},
    {Labels, "L2F28", "TForm28", "Label2", T::Text},
    {Buttons, "RB1F28", "TForm28", "RadioButton1", T::Text},
    {Buttons, "RB2F28", "TForm28", "RadioButton2", T::Text},
    {Buttons, "RB3F28", "TForm28", "RadioButton3", T::Text},
    {Buttons, "B2F28", "TForm28", "Button2", T::Text},
    {CheckBoxes, "CBF28", "TForm28", "CheckBox1", T::Text},
    {CheckBoxes, "CB2F28", "TForm28", "CheckBox2", T::Text},
    {CheckBoxes, "CB3F28", "TForm28", "CheckBox3", T::Text},
    // Playlist manager
    {Columns, "LVC1F25", "TForm25", "ListView1", T::Column, 0},
    {Columns, "LVC2F25", "TForm25", "ListView1", T::Column, 1},
    {Menu, "PLSAC", "TForm25", "ListView1", T::ActionAt, 0},
    {Menu, "PLSRE", "TForm25", "ListView1", T::ActionAt, 1},
    {Menu, "PLSDE", "TForm25", "ListView1", T::ActionAt, 2},
    {Menu, "PLSAP", "TForm25", "ListView1", T::ActionAt, 3},
    // Settings: the hot-key list
    {Columns, "LVC1F3", "TForm3", "ListView1", T::Column, 0},
    {Columns, "LVC2F3", "TForm3", "ListView1", T::Column, 1},
    {Columns, "LVC3F3", "TForm3", "ListView1", T::Column, 2},
    {Menu, "HKCLEAR", "TForm3", "ListView1", T::ActionAt, 0},
    // Entry editor
    {Buttons, "B1F27", "TForm27", "Button1", T::Text},
    {Labels, "L1F27", "TForm27", "Edit1", T::LabelOf},
    {Labels, "L2F27", "TForm27", "Edit2", T::LabelOf},
    {Labels, "L3F27", "TForm27", "Edit3", T::LabelOf},
    {Labels, "L4F27", "TForm27", "Edit4", T::LabelOf},
    // New playlist
    {Labels, "L1F29", "TForm29", "Label1", T::Text},
    // Error window
    {Labels, "L1F31", "TForm31", "Label1", T::Text},
    {Buttons, "B2F31", "TForm31", "Button2", T::Text},
    // Enter URL
    {Buttons, "B2F33", "TForm33", "Button2", T::Text},
    // Bookmarks
    {Buttons, "B1F9", "TForm9", "B1F9", T::Text},
    {Buttons, "B2F9", "TForm9", "B2F9", T::Text},
    {Buttons, "B3F9", "TForm9", "B3F9", T::Text},
    {Buttons, "B1F35", "TForm35", "B1F35", T::Text},
    {Buttons, "B2F35", "TForm35", "B2F35", T::Text},
    {Buttons, "B3F35", "TForm35", "B3F35", T::Text},
    {Buttons, "B4F35", "TForm35", "B4F35", T::Text},
    {Columns, "LVC1F35", "TForm35", "ListView1", T::Column, 0},
    {Columns, "LVC2F35", "TForm35", "ListView1", T::Column, 1},
    {Menu, "BKMSP", "TForm35", "ListView1", T::ActionAt, 0},
    // File Info: the list's rows follow its groups (Metadata, Audio Stream, its
    // ten rows, Video Stream, its thirteen rows)
    {Labels, "LB1", "TForm5", "Edit3", T::LabelOf},
    {Labels, "LB2", "TForm5", "Edit4", T::LabelOf},
    {Labels, "LB3", "TForm5", "Edit5", T::LabelOf},
    {Labels, "LB4", "TForm5", "Edit6", T::LabelOf},
    {Labels, "LB5", "TForm5", "ComboBox1", T::LabelOf},
    {Labels, "LB6", "TForm5", "Edit7", T::LabelOf},
    {Labels, "LB7", "TForm5", "Memo2", T::LabelOf},
    {Labels, "TIAS", "TForm5", "ListView2", T::TreeRow, 1},
    {Labels, "TIVS", "TForm5", "ListView2", T::TreeRow, 12},
    {Labels, "TILB0", "TForm5", "ListView2", T::TreeRow, 2},
    {Labels, "TILB1", "TForm5", "ListView2", T::TreeRow, 3},
    {Labels, "TILB2", "TForm5", "ListView2", T::TreeRow, 4},
    {Labels, "TILB3", "TForm5", "ListView2", T::TreeRow, 5},
    {Labels, "TILB4", "TForm5", "ListView2", T::TreeRow, 6},
    {Labels, "TILB5", "TForm5", "ListView2", T::TreeRow, 7},
    {Labels, "TILB6", "TForm5", "ListView2", T::TreeRow, 8},
    {Labels, "TILB7", "TForm5", "ListView2", T::TreeRow, 9},
    {Labels, "TILB8", "TForm5", "ListView2", T::TreeRow, 10},
    {Labels, "TILB9", "TForm5", "ListView2", T::TreeRow, 11},
    {Labels, "TILB10", "TForm5", "ListView2", T::TreeRow, 13},
    {Labels, "TILB11", "TForm5", "ListView2", T::TreeRow, 14},
    {Labels, "TILB12", "TForm5", "ListView2", T::TreeRow, 15},
    {Labels, "TILB13", "TForm5", "ListView2", T::TreeRow, 16},
    {Labels, "TILB14", "TForm5", "ListView2", T::TreeRow, 17},
    {Labels, "TILB15", "TForm5", "ListView2", T::TreeRow, 18},
    {Labels, "TILB16", "TForm5", "ListView2", T::TreeRow, 19},
    {Labels, "TILB17", "TForm5", "ListView2", T::TreeRow, 20},
    {Labels, "TILB18", "TForm5", "ListView2", T::TreeRow, 21},
    {Labels, "TILB19", "TForm5", "ListView2", T::TreeRow, 22},
    {Labels, "TILB20", "TForm5", "ListView2", T::TreeRow, 23},
    {Labels, "TILB21", "TForm5", "ListView2", T::TreeRow, 24},
    {Labels, "TILB22", "TForm5", "ListView2", T::TreeRow, 25},
    {Buttons, "BTNS", "TForm5", "Button3", T::Text},
    {Pages, "VCTC", "TForm5", "TabSheet1", T::Page},
    {Pages, "VCTM", "TForm5", "TabSheet2", T::Page},
    {Columns, "VCC1", "TForm5", "ListView2", T::Column, 0},
    {Columns, "VCC2", "TForm5", "ListView2", T::Column, 1},
    {Hint, "VCCC", "TForm5", "ToolButton1", T::Hint},
    {Hint, "AVOCF", "TForm5", "ToolButton2", T::Hint},
    {Hint, "AVP", "TForm5", "ToolButton3", T::Hint},
    {Hint, "AVN", "TForm5", "ToolButton4", T::Hint},
    {Menu, "VCCC", "TForm5", "ListView2", T::ActionAt, 0},
};
// clang-format on

// Beyond the keys every language file knows (the first six tray actions, the
// first three wheel actions, on the plain lists only), the same families
// also name the last tray and wheel actions and fill the Alt, Ctrl and Shift
// lists, so no list is left untranslated.
constexpr int kMc[] = {1, 2, 3, 4, 5, 6, 7};
// Key numbers in list order: item 0 uses key 1.
constexpr int kTextAlignment[] = {1, 2, 3};
// Item 0 of this list uses key number 2, so its key is "2CBtiF3"; item 2 uses "1CBtiF3".
constexpr int kInfoBarAlignment[] = {2, 3, 1}; // Center, Right, Left
// Three items keyed 1…3 in order.
constexpr int kThree[] = {1, 2, 3};
// Six wheel-action items; all four playback wheel options share these keys, so one translation
// fills every list.
constexpr int kWheel[] = {1, 2, 3, 4, 5, 6};
// Eight items shared by the four middle-button lists.
constexpr int kEight[] = {1, 2, 3, 4, 5, 6, 7, 8};
// Option and family pairs. Options sharing a family and its numbers read the same texts, for
// example the two tray lists both use "mc" with seven keys.
const ComboFamily kFamilies[] = {
    {opt::Tray_SClick, "mc", kMc},
    {opt::Tray_DClick, "mc", kMc},
    {opt::InfoBar_tAlign, "ti", kInfoBarAlignment},
    {opt::InfoBar_sAlign, "ti", kTextAlignment},
    {opt::Video_Format, "fc", kThree},
    {opt::Playback_moAction, "pb", kWheel},
    {opt::Playback_amoAction, "pb", kWheel},
    {opt::Playback_cmoAction, "pb", kWheel},
    {opt::Playback_smoAction, "pb", kWheel},
    {opt::Playlist_MMB, "mm", kEight},
    {opt::Playlist_aMMB, "mm", kEight},
    {opt::Playlist_cMMB, "mm", kEight},
    {opt::Playlist_sMMB, "mm", kEight},
};
} // namespace

// Spans refer to the static arrays, so no copy is made and they never dangle.
std::span<const int> captionedWindows()
{
    return kCaptioned;
}

std::span<const char *const> menuButtons()
{
    return kMenuButtons;
}

// The coded table in declaration order; several entries may share a key (for example a hint and a
// menu action), and each is applied separately.
std::span<const CodedKey> codedKeys()
{
    return kCoded;
}

std::span<const ComboFamily> settingsComboFamilies()
{
    return kFamilies;
}

// Example: tray family "mc", item 6 gives key number 7 and "7CBmcF3".
QString comboKey(const ComboFamily &family, int item)
{
    // A negative item or one past the key numbers yields an empty key; listTexts never asks for
    // one.
    if (item < 0 || item >= int(family.keyNumbers.size()))
        return {};
    return QStringLiteral("%1CB%2F3").arg(family.keyNumbers[size_t(item)]).arg(QLatin1String(family.family));
}

// Example: group 2 gives "RG2CF3".
QString radioGroupCaptionKey(int group)
{
    return QStringLiteral("RG%1CF3").arg(group);
}

// Items count from 0 but keys count from 1: group 4, item 0 gives "1RG4F3".
QString radioGroupItemKey(int group, int item)
{
    return QStringLiteral("%1RG%2F3").arg(item + 1).arg(group);
}

int radioGroupNumber(const QString &objectName)
{
    // Static, so the pattern is compiled once; the anchors require the whole name to match.
    static const QRegularExpression pattern(QStringLiteral("^RadioGroup(\\d+)$"));
    const auto match = pattern.match(objectName);
    // "RadioGroup", "RadioGroup2a" and "RadioGroup0" all give 0, which callers treat as no group.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace tavlo::lng
