/*
 * Checks the static settings-page tables against the option catalogue, and the pure helpers that
 * turn a row's stored text into a typed value and back, without building any window. The first
 * test walks every page, group and row and keeps name sets across all pages, so an object name or
 * a stored key used twice anywhere fails. `rowOf` resolves aliases on both sides so that a key and
 * its alias find the same row, and the coverage and reset tests rely on this. The last two tests
 * pin down the played-time formatter and the extension-list editor with worked input and output
 * pairs.
 */
#include "settings/OptionKeys.h"
#include "settings/OptionsCatalogue.h"
#include "settings/SettingsPages.h"
#include "support/FreshOptions.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tavlo;

// Lets gtest print a QVariant in failure messages as its type name and text instead of raw bytes.
static void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.typeName() << ' ' << v.toString().toStdString();
}

namespace {
// Builds the trace label "page/row section/key", so a failing check names both the control and the
// key it edits.
std::string rowName(const SettingsPage &page, const SettingRow &row)
{
    return std::string(page.objectName) + "/" + row.objectName + " " + row.key.section + "/" + row.key.key;
}

// Gives the one option type each row kind's control can hold: Flag takes Bool, the four index or
// number kinds take Int, and the two text kinds take String. Any other type, such as Colour, fits
// no kind. The trailing return also covers a kind value outside the listed enumerators.
bool kindFitsType(RowKind kind, OptionType type)
{
    switch (kind) {
    case RowKind::Flag:
        return type == OptionType::Bool;
    case RowKind::Number:
    case RowKind::Choice:
    case RowKind::Slider:
    case RowKind::Radio:
        return type == OptionType::Int;
    case RowKind::ChoiceText:
    case RowKind::Text:
        return type == OptionType::String;
    }
    return false;
}
} // namespace

// Every page's table, checked against the catalogue: a row with a misspelt
// key, a kind the key cannot hold, a range its default falls outside of, or
// a component name used twice would give a control that edits nothing, or
// the wrong thing.
TEST(SettingsPages, RowsFitTheCatalogue)
{
    const auto options = test::freshOptions(QStringLiteral("pages"));
    // `names` and `keys` live outside the page loop, so group, row, label, picker and value names
    // must be unique across the whole window, not just within one page.
    QSet<QString> names, keys, pageNames;
    for (const SettingsPage &page : settingsPages()) {
        EXPECT_FALSE(pageNames.contains(QLatin1String(page.objectName))) << page.objectName;
        pageNames.insert(QLatin1String(page.objectName));
        EXPECT_STRNE(page.caption, "");
        // `groups` is per page: a row may only name a group declared on its own page.
        QSet<QString> groups;
        for (const PageGroup &group : page.groups) {
            EXPECT_FALSE(names.contains(QLatin1String(group.objectName))) << group.objectName;
            names.insert(QLatin1String(group.objectName));
            groups.insert(QLatin1String(group.objectName));
            // Group columns run from 0 to 2.
            EXPECT_GE(group.column, 0);
            EXPECT_LE(group.column, 2);
        }
        for (const SettingRow &row : page.rows) {
            SCOPED_TRACE(rowName(page, row));
            if (row.group) {
                EXPECT_TRUE(groups.contains(QLatin1String(row.group))) << "group not on the page";
            }
            // Run-only keys sit in `runonly::Section` outside the catalogue, so they get no spec
            // lookup, and they must not be marked `atOnce`.
            if (row.runOnly()) {
                EXPECT_STREQ(row.key.section, runonly::Section);
                EXPECT_FALSE(row.atOnce) << "a run-only row has no store to be applied to";
            } else {
                const OptionSpec *spec = Options::spec(row.key);
                // ASSERT rather than EXPECT, because `spec` is dereferenced on the next line.
                ASSERT_NE(spec, nullptr) << "key outside the catalogue";
                EXPECT_TRUE(kindFitsType(row.kind, spec->type));
            }
            EXPECT_STRNE(row.caption, "");
            // Picker and value names are optional (null is skipped), but when present they share
            // the window-wide name set.
            for (const char *other : {row.pickerName, row.valueName}) {
                if (!other)
                    continue;
                EXPECT_FALSE(names.contains(QLatin1String(other))) << other << " used twice";
                names.insert(QLatin1String(other));
            }

            const QString name = QString::fromLatin1(row.objectName);
            EXPECT_FALSE(names.contains(name)) << "component name used twice";
            names.insert(name);
            if (row.labelName) {
                EXPECT_FALSE(names.contains(QLatin1String(row.labelName))) << "label name used twice";
                names.insert(QLatin1String(row.labelName));
            }
            // Two names of one stored value are one key.
            const OptionSpec *held = Options::spec(row.key);
            // `held` is null for run-only keys, so they are compared under their own section and
            // key.
            const bool aliased = held && held->aliasSection;
            // The key is built from the alias target and lower-cased, so a row for "A/x" and a row
            // for its alias, or for "a/X", count as the same stored key.
            const QString key = QStringLiteral("%1/%2").arg(
                QLatin1String(aliased ? held->aliasSection : row.key.section),
                QLatin1String(aliased ? held->aliasKey : row.key.key));
            EXPECT_FALSE(keys.contains(key.toLower())) << "two controls for one key";
            keys.insert(key.toLower());

            // The default is read from the fresh store through the row, so it is already typed by
            // the row's kind.
            const QVariant def = defaultValue(*options, row);
            switch (row.kind) {
            case RowKind::Number:
            case RowKind::Slider:
                // Number and slider rows need a strictly rising range that holds the default; for
                // example, a 1..100000 row with default 3000 passes.
                EXPECT_LT(row.minimum, row.maximum);
                EXPECT_GE(def.toInt(), row.minimum);
                EXPECT_LE(def.toInt(), row.maximum);
                break;
            case RowKind::Choice:
            case RowKind::Radio:
                // Choice and radio rows store an index, so the default must lie in [0, choices)
                // and there must be at least two choices.
                EXPECT_GE(row.choices.size(), 2u);
                EXPECT_GE(def.toInt(), 0);
                EXPECT_LT(def.toInt(), int(row.choices.size()));
                break;
            // ChoiceText rows store the choice text itself, so the default must be one of the
            // choices, matched exactly.
            case RowKind::ChoiceText: {
                EXPECT_GE(row.choices.size(), 2u);
                QStringList choices;
                for (const char *c : row.choices)
                    choices << QString::fromUtf8(c);
                EXPECT_TRUE(choices.contains(def.toString())) << "default " << def.toString().toStdString();
                break;
            }
            case RowKind::Flag:
            case RowKind::Text:
                // Flag and text rows carry no choice list.
                EXPECT_EQ(row.choices.size(), 0u);
                break;
            }
        }
    }
}

// The values a row's control holds are the store's, typed by the row's kind.
TEST(SettingsPages, RowValuesAreTheStoresValues)
{
    // Each case builds a row with the matching builder and checks, in order: the default, the
    // stored value before any write (still the default), the typed value after the write, its text
    // in the store, and that the default is unchanged by the write.
    const auto options = test::freshOptions(QStringLiteral("pages"));
    // The `Tray_DClick` default of 3 is an index into this list, so it selects "Restore".
    static constexpr const char *clicks[] = {"[Disable]", "Play/Pause", "File properties", "Restore"};
    static constexpr const char *languages[] = {"English.lng", "Deutsch.lng"};
    const struct {
        SettingRow row;
        QVariant def, written;
        QString stored; // as options.ini holds it
    } cases[] = {
        {flagRow("a", "a", opt::Interface_Snap), true, false, "0"},
        {numberRow("b", "b", opt::Tray_Delay, 1, 100000), 3000, 250, "250"},
        {choiceRow("c", "c", opt::Tray_DClick, clicks), 3, 1, "1"},
        {textRow("d", "d", opt::Tray_Format), "a% - T%", "T% ; = [x]", "T% ; = [x]"},
        {choiceTextRow("e", "e", opt::Interface_Language, languages), "English.lng", "Deutsch.lng", "Deutsch.lng"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.key.key);
        EXPECT_EQ(defaultValue(*options, c.row), c.def);
        EXPECT_EQ(storedValue(*options, c.row), c.def);
        storeValue(*options, c.row, c.written);
        EXPECT_EQ(storedValue(*options, c.row), c.written);
        // The store keeps text, for example the flag `false` as "0" and the number 250 as "250".
        EXPECT_EQ(options->text(c.row.key), c.stored);
        EXPECT_EQ(defaultValue(*options, c.row), c.def);
    }
}

namespace {
// Finds the row that edits a key, following an alias on both the key and each row, so either name
// of one stored value finds it. It returns the first match in page order, or null when no page has
// it.
const SettingRow *rowOf(OptionKey key)
{
    const OptionSpec *s = Options::spec(key);
    const OptionKey held = s && s->aliasSection ? OptionKey{s->aliasSection, s->aliasKey} : key;
    for (const SettingsPage &page : settingsPages())
        for (const SettingRow &row : page.rows) {
            const OptionSpec *r = Options::spec(row.key);
            const OptionKey rowHeld = r && r->aliasSection ? OptionKey{r->aliasSection, r->aliasKey} : row.key;
            if (rowHeld == held)
                return &row;
        }
    return nullptr;
}
} // namespace

// Every key the settings window keeps has its control on some page, except
// those whose controls other code makes (colours, fonts, the language and
// style lists, the audio output) and the total time played, which the page
// shows with its own "Reset".
TEST(SettingsPages, EveryWindowKeyHasARow)
{
    // Sections whose keys the settings window owns; keys elsewhere are not expected to have rows.
    const char *windowSections[] = {"Interface", "Tray", "InfoBar", "Associations", "Video", "Playlist",
                                    "Playback",  "System", "Lst", "DVD", "Audio"};
    // Compared lower-cased against each key's name.
    const QSet<QString> madeElsewhere = {"language", "skin", "renderer", "playedtime"};
    for (const OptionSpec &spec : optionCatalogue()) {
        const OptionKey key{spec.section, spec.key};
        const bool ofWindow = std::any_of(std::begin(windowSections), std::end(windowSections),
                                          [&](const char *s) { return key.inSection(s); });
        if (!ofWindow || spec.type == OptionType::Colour || madeElsewhere.contains(QString(spec.key).toLower()))
            continue;
        // Font names, sizes and styles go with the font panels.
        const QString name = QString::fromLatin1(spec.key);
        // In Interface, key names starting with lower-case f, s or c (a case-sensitive test) are
        // left to the font panels, except the four named here, which have rows of their own.
        if (key.inSection("Interface") && (name.startsWith(u'f') || name.startsWith(u's') || name.startsWith(u'c')) &&
            name != "fsBar" && name != "Snap" && name != "ConfirmD" && name != "Spscreen")
            continue;
        EXPECT_NE(rowOf(key), nullptr) << spec.section << "/" << spec.key;
    }
}

// What "Reset" puts back fits the row it goes through.
TEST(SettingsPages, ResetValuesFitTheirRows)
{
    const auto options = test::freshOptions(QStringLiteral("pages"));
    for (const SettingsPage &page : settingsPages())
        for (const ResetValue &reset : page.resets) {
            SCOPED_TRACE(std::string(page.objectName) + " " + reset.key.section + "/" + reset.key.key);
            // A reset may name an alias, so `rowOf` is used to find its row.
            const SettingRow *row = rowOf(reset.key);
            ASSERT_NE(row, nullptr);
            // `resetText` gives the text Reset would write, and `typedValue` converts it by the
            // row's kind, the same way the control would read it.
            const QVariant value = typedValue(*row, resetText(*options, reset));
            if (row->kind == RowKind::Flag) {
                // For flags the raw reset text is checked, since any text converted to a bool
                // would pass a range test.
                EXPECT_TRUE(QString::fromUtf8(reset.value) == "0" || QString::fromUtf8(reset.value) == "1");
            }
            if (row->kind == RowKind::Number || row->kind == RowKind::Slider) {
                EXPECT_GE(value.toInt(), row->minimum);
                EXPECT_LE(value.toInt(), row->maximum);
            }
            if (row->kind == RowKind::Choice || row->kind == RowKind::Radio) {
                EXPECT_GE(value.toInt(), 0);
                EXPECT_LT(value.toInt(), int(row->choices.size()));
            }
        }
}

// Stored milliseconds shown as "days hh:mm:ss". For example, 90061000 ms is 90061 s, which is 1
// day (86400 s) plus 3661 s, giving "1 01:01:01". 999 ms rounds down to zero, empty and negative
// text show zero, and 8640000000, which is beyond a 32-bit int, still shows 100 days.
TEST(SettingsPages, TotalTimePlayedShowsDaysAndClock)
{
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {
        {"0", "0 00:00:00"},        {"999", "0 00:00:00"},           {"61000", "0 00:01:01"},
        {"86399000", "0 23:59:59"}, {"90061000", "1 01:01:01"},      {"", "0 00:00:00"},
        {"-5000", "0 00:00:00"},    {"8640000000", "100 00:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(playedTimeText(QString::fromLatin1(c.stored)), QLatin1String(c.shown)) << c.stored;
}

// The typed extension is trimmed, any "*." or "." prefix is dropped, and it is lower-cased before
// "; *.ext" is appended. One already listed (compared case-insensitively) or an empty one leaves
// the list unchanged, and an empty list gets no leading separator.
TEST(SettingsPages, AddingAnExtensionKeepsTheListsForm)
{
    const struct {
        const char *list, *typed, *result;
    } cases[] = {
        {"*.avi; *.mkv", "mp4", "*.avi; *.mkv; *.mp4"},
        {"*.avi; *.mkv", ".MP4", "*.avi; *.mkv; *.mp4"},
        {"*.avi; *.mkv", " *.webm ", "*.avi; *.mkv; *.webm"},
        {"*.avi; *.mkv", "*.MKV", "*.avi; *.mkv"},
        {"*.avi; *.mkv", "*.", "*.avi; *.mkv"},
        {"", "flac", "*.flac"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withExtension(QString::fromUtf8(c.list), QString::fromUtf8(c.typed)), QString::fromUtf8(c.result))
            << c.list << " + " << c.typed;
}
