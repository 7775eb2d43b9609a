#pragma once

#include "settings/Options.h"

#include <QVariant>

#include <span>

namespace tavlo {

// How a row's control edits its key.
enum class RowKind {
    Flag,       // check box, stored as 1 / 0
    Number,     // spin box from `minimum` to `maximum`
    Choice,     // drop-down list; the item index is stored
    ChoiceText, // drop-down list; the item's text is stored
    Text,       // one-line edit
};

// One control of a settings page that edits one key of the options store.
// Pages are tables of these; the settings binder makes and serves the
// controls. Everything here is static text: rows are built at compile time.
struct SettingRow {
    const char *objectName; // the control's component name, as language files key it
    const char *caption;    // a check box's text, or the label beside the control
    OptionKey key;
    RowKind kind;
    int minimum = 0;
    int maximum = 0;
    std::span<const char *const> choices = {};
    // The setting's owner must hear of a change at once: the binder hands the
    // value to the owner, which applies and stores it. Other rows are only
    // stored, and read where they are used.
    bool atOnce = false;
    const char *hint = nullptr;      // tool tip
    const char *labelName = nullptr; // component name of the caption's label (rows other than flags)

    constexpr SettingRow takesEffectAtOnce() const
    {
        SettingRow r = *this;
        r.atOnce = true;
        return r;
    }
    constexpr SettingRow withHint(const char *text) const
    {
        SettingRow r = *this;
        r.hint = text;
        return r;
    }
    constexpr SettingRow labelled(const char *name) const
    {
        SettingRow r = *this;
        r.labelName = name;
        return r;
    }
};

constexpr SettingRow flagRow(const char *objectName, const char *caption, OptionKey key)
{
    return {objectName, caption, key, RowKind::Flag};
}

constexpr SettingRow numberRow(const char *objectName, const char *caption, OptionKey key, int minimum, int maximum)
{
    return {objectName, caption, key, RowKind::Number, minimum, maximum};
}

constexpr SettingRow choiceRow(const char *objectName, const char *caption, OptionKey key,
                               std::span<const char *const> choices)
{
    return {objectName, caption, key, RowKind::Choice, 0, 0, choices};
}

constexpr SettingRow choiceTextRow(const char *objectName, const char *caption, OptionKey key,
                                   std::span<const char *const> choices)
{
    return {objectName, caption, key, RowKind::ChoiceText, 0, 0, choices};
}

constexpr SettingRow textRow(const char *objectName, const char *caption, OptionKey key)
{
    return {objectName, caption, key, RowKind::Text};
}

// A page of the settings window: its tab and its option rows. Controls that
// are not plain option rows (device and plug-in lists, font and colour
// buttons) are made by the window itself.
struct SettingsPage {
    const char *objectName; // the tab sheet's component name
    const char *caption;    // the tab's text
    std::span<const SettingRow> rows;
};

namespace pages {
extern const SettingsPage Audio;
extern const SettingsPage Subtitles;
extern const SettingsPage Winamp;
} // namespace pages

// Every page, in tab order.
std::span<const SettingsPage> settingsPages();

// A row's value as its control holds it: bool for a flag, the number or item
// index for numbers and choices, text for the rest.
QVariant storedValue(const Options &options, const SettingRow &row);
QVariant defaultValue(const Options &options, const SettingRow &row);
void storeValue(Options &options, const SettingRow &row, const QVariant &value);

} // namespace tavlo
