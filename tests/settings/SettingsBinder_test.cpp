/*
 * Tests SettingsBinder, which builds a control and a label for each row of a settings page, keeps
 * the controls in step with an Options store, writes user edits back, and calls an owner callback
 * for rows that take effect at once. Bound pairs a store with a binder over one page and records
 * each owner call. Every real page, plus a made-up page with rows of several kinds, goes through
 * creation, edit, reload and reset. Further tests check that binding never writes the store, that
 * controls follow later writes, and the plain form layout.
 */
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/SettingsPages.h"
#include "settings/ui/SettingsBinder.h"
#include "support/FreshOptions.h"
#include "RowControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSlider>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavlo;

// gtest finds this overload for QVariant, so a failed comparison prints the type name and text.
static void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.typeName() << ' ' << v.toString().toStdString();
}

using namespace tavlo::test;

namespace {

// A page with a row of every kind, so the binder is tried on each before a
// real page needs it.
constexpr const char *kClicks[] = {"[Disable]", "Play/Pause", "File properties", "Restore"};
constexpr const char *kLanguages[] = {"English.lng", "Deutsch.lng", "Français.lng"};
// One row each of flag, number, index choice, text choice and text; slider and radio rows come
// only from the real pages. The choice row takes effect at once, so Bound gives it an owner.
constexpr SettingRow kEveryKindRows[] = {
    flagRow("CheckBox7", "Show grid lines", opt::Interface_Grid),
    numberRow("SpinEdit2", "Volume step", opt::System_VolStep, 1, 10).labelled("Label20"),
    choiceRow("ComboBox3", "Double click:", opt::Tray_DClick, kClicks).labelled("Label21").takesEffectAtOnce(),
    choiceTextRow("ComboBox4", "Language", opt::Interface_Language, kLanguages),
    textRow("Edit5", "Format", opt::Tray_Format).withHint("a% artist, T% title"),
};
const SettingsPage kEveryKind{"TabSheetTest", "Every kind", kEveryKindRows};

std::vector<const SettingsPage *> everyPage()
{
    // The made-up page comes first, then every real page in settingsPages order.
    std::vector<const SettingsPage *> all{&kEveryKind};
    for (const SettingsPage &page : settingsPages())
        all.push_back(&page);
    return all;
}

std::string rowName(const SettingsPage &page, const SettingRow &row)
{
    return std::string(page.objectName) + "/" + row.objectName;
}

// A binder over one page, with an owner for each row that takes effect at
// once: it records what it was handed and stores it, as the real owners do.
struct Bound {
    std::unique_ptr<Options> options;
    QWidget sheet;
    SettingsBinder binder;
    QList<QPair<QString, QVariant>> applied;

    Bound(const SettingsPage &page, std::unique_ptr<Options> store)
        : options(std::move(store)), binder(*options)
    {
        for (const SettingRow &row : page.rows)
            if (row.atOnce)
                binder.setApply(row.key, [this, &row](const QVariant &value) {
                    applied.append({QLatin1String(row.objectName), value});
                    // The owner stores the value itself, so an at-once row reaches the store
                    // through this call.
                    storeValue(*options, row, value);
                });
        // Owners are set before bind, so rowsWithoutOwner finds every at-once row covered from the
        // start.
        binder.bind(page, &sheet);
    }
};

} // namespace

// Every row of every page: its control is made as the table says, shows the
// store's value, writes a change at once (through the owner when the row
// takes effect at once), shows the stored value again after a reload, and
// Reset brings back the catalogue default.
TEST(SettingsBinder, EveryRowRoundTripsThroughTheStoreAndResets)
{
    for (const SettingsPage *page : everyPage()) {
        SCOPED_TRACE(page->objectName);
        auto first = std::make_unique<Bound>(*page, test::freshOptions(QStringLiteral("binder")));
        const QString path = first->options->path();
        EXPECT_TRUE(first->binder.rowsWithoutOwner().empty());

        QList<QVariant> entered;
        for (const SettingRow &row : page->rows) {
            SCOPED_TRACE(rowName(*page, row));
            QWidget *control = first->binder.control(row.key);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->objectName(), QLatin1String(row.objectName));
            EXPECT_EQ(control->parentWidget(), &first->sheet);
            ASSERT_TRUE(controlFitsKind(control, row.kind));
            // The tooltip is the reason the row is unavailable when there is one, else the hint,
            // else empty; unavailable rows are also disabled.
            const char *tip = row.unavailable ? row.unavailable : row.hint;
            EXPECT_EQ(control->toolTip(), tip ? QString::fromUtf8(tip) : QString());
            EXPECT_EQ(control->isEnabled(), row.unavailable == nullptr);
            // Flags and radio groups carry their own caption and get no separate label; every
            // other kind gets a label whose buddy is the control.
            if (row.kind == RowKind::Flag) {
                EXPECT_EQ(qobject_cast<QCheckBox *>(control)->text(), QString::fromUtf8(row.caption));
                EXPECT_EQ(first->binder.label(row.key), nullptr);
            } else if (row.kind == RowKind::Radio) {
                auto *group = qobject_cast<QGroupBox *>(control);
                EXPECT_EQ(group->title(), QString::fromUtf8(row.caption));
                EXPECT_EQ(first->binder.label(row.key), nullptr);
                const auto buttons = group->findChild<QButtonGroup *>()->buttons();
                ASSERT_EQ(size_t(buttons.size()), row.choices.size());
                for (size_t i = 0; i < row.choices.size(); ++i)
                    EXPECT_EQ(buttons[qsizetype(i)]->text(), QString::fromUtf8(row.choices[i]));
            } else {
                QLabel *label = first->binder.label(row.key);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text(), QString::fromUtf8(row.caption));
                EXPECT_EQ(label->buddy(), control);
                EXPECT_EQ(label->objectName(), row.labelName ? QLatin1String(row.labelName) : QLatin1String());
            }
            if (row.kind == RowKind::Number) {
                auto *spin = qobject_cast<QSpinBox *>(control);
                EXPECT_EQ(spin->minimum(), row.minimum);
                EXPECT_EQ(spin->maximum(), row.maximum);
            }
            if (row.kind == RowKind::Slider) {
                auto *slider = qobject_cast<QSlider *>(control);
                EXPECT_EQ(slider->minimum(), row.minimum);
                EXPECT_EQ(slider->maximum(), row.maximum);
                ASSERT_NE(first->binder.valueLabel(row.key), nullptr);
            }
            // A picker exists exactly when the row names one.
            EXPECT_EQ(first->binder.picker(row.key) != nullptr, row.pickerName != nullptr);
            if (row.kind == RowKind::Choice || row.kind == RowKind::ChoiceText) {
                auto *list = qobject_cast<QComboBox *>(control);
                ASSERT_EQ(size_t(list->count()), row.choices.size());
                for (int i = 0; i < list->count(); ++i)
                    EXPECT_EQ(list->itemText(i), QString::fromUtf8(row.choices[size_t(i)]));
            }

            const QVariant before = shown(control, row);
            EXPECT_EQ(first->binder.value(row.key), before);
            if (row.unavailable) {
                // Shown, disabled, and still following the store.
                if (!row.runOnly()) {
                    const QVariant value = another(row, before);
                    storeValue(*first->options, row, value);
                    EXPECT_EQ(shown(control, row), value);
                    entered << value;
                } else {
                    entered << before;
                }
                continue;
            }
            if (row.runOnly()) {
                // Held by the control alone: it starts from the row's value
                // and nothing reaches the store.
                EXPECT_EQ(before, defaultValue(*first->options, row));
                const QVariant value = another(row, before);
                enter(control, row, value);
                EXPECT_EQ(shown(control, row), value);
                EXPECT_FALSE(first->options->contains(row.key));
                // After the reload a run-only control starts again from the row's default, so the
                // expected value there is the starting one, not the entered one.
                entered << before;
                continue;
            }
            EXPECT_EQ(before, storedValue(*first->options, row));
            const QVariant value = another(row, before);
            // Counting before the edit requires exactly one owner call per edit for at-once rows
            // and none for the others.
            const qsizetype appliedBefore = first->applied.size();
            enter(control, row, value);
            EXPECT_EQ(storedValue(*first->options, row), value);
            EXPECT_EQ(shown(control, row), value);
            if (row.atOnce) {
                ASSERT_EQ(first->applied.size(), appliedBefore + 1);
                EXPECT_EQ(first->applied.last().first, QLatin1String(row.objectName));
                EXPECT_EQ(first->applied.last().second, value);
            } else {
                EXPECT_EQ(first->applied.size(), appliedBefore);
            }
            entered << value;
        }
        ASSERT_TRUE(first->options->save());
        // The first binder is saved and dropped before the second is built, so the reload sees
        // only what reached the file.
        first.reset();

        // The same machine as in the other tests, but with the test sandbox as data folder.
        auto reloaded = std::make_unique<Options>(path, OptionsContext{QStringLiteral("/opt/tavlo"), test::sandbox(), 1920, 1080});
        reloaded->load();
        Bound second(*page, std::move(reloaded));
        for (size_t i = 0; i < page->rows.size(); ++i) {
            const SettingRow &row = page->rows[i];
            SCOPED_TRACE(rowName(*page, row));
            EXPECT_EQ(shown(second.binder.control(row.key), row), entered[qsizetype(i)]);
        }

        // reset must restore each key's text to the catalogue default. At-once rows must get that
        // default through their owner; the search covers all owner calls made since the second
        // binder was built.
        second.binder.reset(*page);
        for (const SettingRow &row : page->rows) {
            SCOPED_TRACE(rowName(*page, row));
            const QVariant def = defaultValue(*second.options, row);
            EXPECT_EQ(second.options->text(row.key), second.options->defaultText(row.key));
            EXPECT_EQ(shown(second.binder.control(row.key), row), def);
            if (row.atOnce) {
                const bool toldOwner = std::any_of(second.applied.begin(), second.applied.end(), [&](const auto &a) {
                    return a.first == QLatin1String(row.objectName) && a.second == def;
                });
                EXPECT_TRUE(toldOwner) << "Reset bypassed the owner";
            }
        }
    }
}

// Showing the store never writes it: binding a page over a hand-edited file
// leaves its values alone, even those a control cannot show.
TEST(SettingsBinder, ShowingTheStoreDoesNotWriteIt)
{
    auto options = test::freshOptions(QStringLiteral("binder"));
    // Values the controls cannot show: step 40 is above the spin box's maximum of 10, index 9 is
    // past the four click choices, and the language is not in the list.
    options->setInteger(opt::System_VolStep, 40);
    options->setInteger(opt::Tray_DClick, 9);
    options->setText(opt::Interface_Language, QStringLiteral("Klingon.lng"));
    // The spy starts after these writes, so only writes caused by binding would count.
    QSignalSpy writes(options.get(), &Options::changed);
    Bound b(kEveryKind, std::move(options));
    // load fills the controls from the store again, and it too must not write back the clamped 10
    // or the empty selections.
    b.binder.load();

    EXPECT_EQ(writes.size(), 0);
    EXPECT_TRUE(b.applied.isEmpty());
    EXPECT_EQ(b.options->integer(opt::System_VolStep), 40);
    EXPECT_EQ(b.options->integer(opt::Tray_DClick), 9);
    EXPECT_EQ(b.options->text(opt::Interface_Language), "Klingon.lng");
    EXPECT_EQ(b.binder.control<QSpinBox>(opt::System_VolStep)->value(), 10);
    EXPECT_EQ(b.binder.control<QComboBox>(opt::Tray_DClick)->currentIndex(), -1);
    EXPECT_EQ(b.binder.control<QComboBox>(opt::Interface_Language)->currentIndex(), -1);
}

// The controls show what the store holds, whoever wrote it: code elsewhere in
// the program, or an owner that refused the value it was handed.
TEST(SettingsBinder, ControlsFollowTheStore)
{
    Bound b(kEveryKind, test::freshOptions(QStringLiteral("binder")));
    b.options->setInteger(opt::System_VolStep, 7);
    // Written under a key in another case, yet the Grid box follows it.
    b.options->setFlag({"interface", "GRID"}, true);
    b.options->setText(opt::Tray_Format, QStringLiteral("T%"));
    EXPECT_EQ(b.binder.control<QSpinBox>(opt::System_VolStep)->value(), 7);
    EXPECT_TRUE(b.binder.control<QCheckBox>(opt::Interface_Grid)->isChecked());
    EXPECT_EQ(b.binder.control<QLineEdit>(opt::Tray_Format)->text(), "T%");

    // An owner that stores 1 whatever it is handed: picking index 2 leaves the store at 1, and the
    // combo returns to 1 because it shows the store, not the click.
    b.binder.setApply(opt::Tray_DClick, [&b](const QVariant &) { b.options->setInteger(opt::Tray_DClick, 1); });
    auto *clicks = b.binder.control<QComboBox>(opt::Tray_DClick);
    clicks->setCurrentIndex(2);
    EXPECT_EQ(b.options->integer(opt::Tray_DClick), 1);
    EXPECT_EQ(clicks->currentIndex(), 1);
    // An owner that stores nothing: the store keeps 1 and the combo again shows 1 instead of the
    // picked 0.
    b.binder.setApply(opt::Tray_DClick, [](const QVariant &) {});
    clicks->setCurrentIndex(0);
    EXPECT_EQ(b.options->integer(opt::Tray_DClick), 1);
    EXPECT_EQ(clicks->currentIndex(), 1);

    // Typing is stored keystroke by keystroke without the edit being refilled.
    auto *edit = b.binder.control<QLineEdit>(opt::Tray_Format);
    edit->setCursorPosition(2);
    edit->insert(QStringLiteral(" by a%"));
    EXPECT_EQ(b.options->text(opt::Tray_Format), "T% by a%");
    // The cursor stays just after the six inserted characters: 2+6=8.
    EXPECT_EQ(edit->cursorPosition(), 8);
}

// A page with no layout of its own shows its rows in table order.
TEST(SettingsBinder, LaysOutAPlainPageInTableOrder)
{
    Bound b(kEveryKind, test::freshOptions(QStringLiteral("binder")));
    // The form belongs to the sheet. addRows fills it in table order: a flag spans both columns,
    // and every other row puts its label and control side by side.
    auto *form = new QFormLayout(&b.sheet);
    b.binder.addRows(kEveryKind, form);
    ASSERT_EQ(form->rowCount(), int(std::size(kEveryKindRows)));
    for (int i = 0; i < form->rowCount(); ++i) {
        const SettingRow &row = kEveryKindRows[i];
        SCOPED_TRACE(row.objectName);
        if (row.kind == RowKind::Flag) {
            EXPECT_EQ(form->itemAt(i, QFormLayout::SpanningRole)->widget(), b.binder.control(row.key));
        } else {
            EXPECT_EQ(form->itemAt(i, QFormLayout::LabelRole)->widget(), b.binder.label(row.key));
            EXPECT_EQ(form->itemAt(i, QFormLayout::FieldRole)->widget(), b.binder.control(row.key));
        }
    }
}
