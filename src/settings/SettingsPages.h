#pragma once

#include "settings/Options.h"
#include "settings/OptionsCatalogue.h"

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
    Slider,     // slider from `minimum` to `maximum` with its value beside it
    Radio,      // radio group titled by the caption; the item index is stored
};

// Settings that last for the run only. They are rows like the others, but
// their control holds the value: it starts from the row's `initial` value at
// every run and is never written to options.ini. The section name cannot be
// a section of the file, so the store never meets these keys.
namespace runonly {
inline constexpr const char *Section = "(run only)";
inline constexpr OptionKey AddToStart{Section, "AddToStart"};
inline constexpr OptionKey KeepOnTopInFullscreen{Section, "KeepOnTop"};
inline constexpr OptionKey AutoHideControls{Section, "AutoHide"};
inline constexpr OptionKey ExitFullscreenAfterStop{Section, "ExitAfterStop"};
inline constexpr OptionKey ResumeAfterStop{Section, "ResumeAfterStop"};
inline constexpr OptionKey RewindAfterPause{Section, "RewindAfterPause"};
inline constexpr OptionKey CreateSnapshotFolders{Section, "CreateFolders"};
inline constexpr OptionKey ShowFilters{Section, "ShowFilters"};
inline constexpr OptionKey ShowExternalFilters{Section, "ShowExternalFilters"};
inline constexpr OptionKey SaveInProgramFolder{Section, "SaveInProgramFolder"};
inline constexpr OptionKey OutputThrottling{Section, "OutputThrottling"};
inline constexpr OptionKey BatchPresents{Section, "BatchPresents"};
inline constexpr OptionKey DvdDrive{Section, "DvdDrive"};
inline constexpr OptionKey DvdPath{Section, "DvdPath"};
inline constexpr OptionKey MultimediaKeyboard{Section, "MultimediaKeyboard"};


} // namespace runonly

// One control of a settings page that edits one key of the options store.
// Pages are tables of these; the settings binder makes and serves the
// controls. Everything here is static text: rows are built at compile time.
struct SettingRow {
    const char *objectName; // the control's component name, as language files key it
    const char *caption;    // a check box's text, a radio group's title, or the label beside the control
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
    const char *labelName = nullptr; // component name of the caption's label (rows other than flags and radios)
    const char *group = nullptr;     // component name of the page's group box the row stands in
    // Why the control can do nothing here: it shows, disabled, with this as
    // its tool tip.
    const char *unavailable = nullptr;
    // A "..." button beside a text row picks a file (this filter) or, when
    // empty, a folder.
    const char *pickFilter = nullptr;
    const char *pickerName = nullptr;
    bool percent = false;           // a slider shows its value as a share of its range
    const char *valueName = nullptr; // component name of a slider's value label
    const char *initial = nullptr;   // run-only rows: the value each run starts from

    bool runOnly() const { return initial != nullptr; }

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
    constexpr SettingRow in(const char *groupName) const
    {
        SettingRow r = *this;
        r.group = groupName;
        return r;
    }
    constexpr SettingRow unavailableBecause(const char *why) const
    {
        SettingRow r = *this;
        r.unavailable = why;
        return r;
    }
    constexpr SettingRow picking(const char *buttonName, const char *filter) const
    {
        SettingRow r = *this;
        r.pickerName = buttonName;
        r.pickFilter = filter;
        return r;
    }
    constexpr SettingRow asPercent() const
    {
        SettingRow r = *this;
        r.percent = true;
        return r;
    }
    constexpr SettingRow valueLabelled(const char *name) const
    {
        SettingRow r = *this;
        r.valueName = name;
        return r;
    }
    // Not stored: the control starts from `value` (as the file would hold it).
    constexpr SettingRow forTheRunOnly(const char *value) const
    {
        SettingRow r = *this;
        r.initial = value;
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

constexpr SettingRow sliderRow(const char *objectName, const char *caption, OptionKey key, int minimum, int maximum)
{
    return {objectName, caption, key, RowKind::Slider, minimum, maximum};
}

constexpr SettingRow choiceRow(const char *objectName, const char *caption, OptionKey key,
                               std::span<const char *const> choices)
{
    return {objectName, caption, key, RowKind::Choice, 0, 0, choices};
}

// Radio groups are numbered as the language files key their captions and
// items (RGnCF3, kRGnF3):
//   RadioGroup1  "On end of playlist"                   Lst/B (and Playlist/E)
//   RadioGroup2  "Output Throttling"                    not stored, items not translated
//   RadioGroup3  "File types" of frame capture          Video/Type (only "Ask user" is translated)
//   RadioGroup4  "Video Rendering"                      Video/VideoRender
//   RadioGroup5  "Process priority "                    System/B
//   RadioGroup6  "DVD Auto Resume"                      DVD/DvdResume
//   RadioGroup7  "Deinterlacing (only for Windows 7)"   Video/Deinterlacing
//   RadioGroup8  the DVD drive choice                   not stored, not translated
constexpr SettingRow radioRow(const char *objectName, const char *caption, OptionKey key,
                              std::span<const char *const> choices)
{
    return {objectName, caption, key, RowKind::Radio, 0, 0, choices};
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

// A group box of a page. Pages stand in two columns; a group with no rows is
// the place of a control made elsewhere.
struct PageGroup {
    const char *objectName;
    const char *caption;
    int column = 0;
};

// A value "Reset" puts back, as the file would hold it. These are not always
// the values a missing key reads as.
struct ResetValue {
    OptionKey key;
    const char *value;
    DefaultSource source = DefaultSource::Literal;
};

// A page of the settings window: its tab, its groups, its option rows and what
// its "Reset" puts back. Controls that are not plain option rows (device and
// plug-in lists, font and colour buttons) are made by the window itself.
struct SettingsPage {
    const char *objectName; // the tab sheet's component name
    const char *caption;    // the tab's text
    std::span<const SettingRow> rows;
    std::span<const PageGroup> groups = {};
    std::span<const ResetValue> resets = {};
};

namespace pages {
extern const SettingsPage Interface;
extern const SettingsPage Associations;
extern const SettingsPage Tray;
extern const SettingsPage TrackInfo;
extern const SettingsPage Audio;
extern const SettingsPage Video;
extern const SettingsPage Subtitles;
extern const SettingsPage HotKeys;
extern const SettingsPage Playlist;
extern const SettingsPage System;
extern const SettingsPage Playback;
extern const SettingsPage PowerManager;
extern const SettingsPage Skins;
extern const SettingsPage Winamp;
extern const SettingsPage Dvd;
extern const SettingsPage Mouse;
} // namespace pages

// Every page, in tab order.
std::span<const SettingsPage> settingsPages();
// "Reset All" puts back the defaults of the pages up to this tab, in order.
inline constexpr int kResetAllLastTab = 11;

// A row's value as its control holds it: bool for a flag, the number or item
// index for numbers, sliders and choices, text for the rest.
QVariant storedValue(const Options &options, const SettingRow &row);
QVariant defaultValue(const Options &options, const SettingRow &row);
void storeValue(Options &options, const SettingRow &row, const QVariant &value);
// A value given as the file would hold it, typed as the row's control holds it.
QVariant typedValue(const SettingRow &row, const QString &text);
QString resetText(const Options &options, const ResetValue &reset);

// The total time played (milliseconds, as stored) as days and hh:mm:ss: "0 00:00:00".
QString playedTimeText(const QString &stored);
// An extension list ("*.avi; *.mkv") with a typed extension added once, in the
// list's own form; typing "flac", ".flac" or "*.FLAC" adds "*.flac".
QString withExtension(const QString &list, const QString &typed);

} // namespace tavlo
