#include "settings/OptionKeys.h"
#include "settings/OptionsCatalogue.h"
#include "settings/SettingsPages.h"
#include "support/FreshOptions.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tavlo;

static void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.typeName() << ' ' << v.toString().toStdString();
}

namespace {
std::string rowName(const SettingsPage &page, const SettingRow &row)
{
    return std::string(page.objectName) + "/" + row.objectName + " " + row.key.section + "/" + row.key.key;
}

bool kindFitsType(RowKind kind, OptionType type)
{
    switch (kind) {
    case RowKind::Flag:
        return type == OptionType::Bool;
    case RowKind::Number:
    case RowKind::Choice:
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
    QSet<QString> names, keys, pageNames;
    for (const SettingsPage &page : settingsPages()) {
        EXPECT_FALSE(pageNames.contains(QLatin1String(page.objectName))) << page.objectName;
        pageNames.insert(QLatin1String(page.objectName));
        EXPECT_STRNE(page.caption, "");
        for (const SettingRow &row : page.rows) {
            SCOPED_TRACE(rowName(page, row));
            const OptionSpec *spec = Options::spec(row.key);
            ASSERT_NE(spec, nullptr) << "key outside the catalogue";
            EXPECT_TRUE(kindFitsType(row.kind, spec->type));
            EXPECT_STRNE(row.caption, "");

            const QString name = QString::fromLatin1(row.objectName);
            EXPECT_FALSE(names.contains(name)) << "component name used twice";
            names.insert(name);
            if (row.labelName) {
                EXPECT_FALSE(names.contains(QLatin1String(row.labelName))) << "label name used twice";
                names.insert(QLatin1String(row.labelName));
            }
            const QString key = QStringLiteral("%1/%2").arg(QLatin1String(row.key.section), QLatin1String(row.key.key));
            EXPECT_FALSE(keys.contains(key.toLower())) << "two controls for one key";
            keys.insert(key.toLower());

            const QVariant def = defaultValue(*options, row);
            switch (row.kind) {
            case RowKind::Number:
                EXPECT_LT(row.minimum, row.maximum);
                EXPECT_GE(def.toInt(), row.minimum);
                EXPECT_LE(def.toInt(), row.maximum);
                break;
            case RowKind::Choice:
                EXPECT_GE(row.choices.size(), 2u);
                EXPECT_GE(def.toInt(), 0);
                EXPECT_LT(def.toInt(), int(row.choices.size()));
                break;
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
                EXPECT_EQ(row.choices.size(), 0u);
                break;
            }
        }
    }
}

// The values a row's control holds are the store's, typed by the row's kind.
TEST(SettingsPages, RowValuesAreTheStoresValues)
{
    const auto options = test::freshOptions(QStringLiteral("pages"));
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
        EXPECT_EQ(options->text(c.row.key), c.stored);
        EXPECT_EQ(defaultValue(*options, c.row), c.def);
    }
}
