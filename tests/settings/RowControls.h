/*
 * Test helpers that treat a settings row's control uniformly by its RowKind. They read what the
 * control shows as a QVariant of the row's value type, set it as a user would, pick a different
 * valid value, and check that the widget's class fits the kind. The binder tests chain them:
 * another gives a value, enter puts it in the control, and shown reads it back for comparison with
 * the store.
 */
#pragma once

// Driving a settings row's control as the user would, whatever its kind.
#include "settings/SettingsPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

namespace tavlo::test {

// What a control shows, typed as the row's value.
inline QVariant shown(QWidget *control, const SettingRow &row)
{
    // Precondition: controlFitsKind(control, row.kind) holds, since every cast result is used
    // directly.
    switch (row.kind) {
    case RowKind::Flag:
        return qobject_cast<QCheckBox *>(control)->isChecked();
    case RowKind::Number:
        return qobject_cast<QSpinBox *>(control)->value();
    case RowKind::Slider:
        return qobject_cast<QSlider *>(control)->value();
    case RowKind::Choice:
        return qobject_cast<QComboBox *>(control)->currentIndex();
    case RowKind::Radio:
        // Radio rows hold a button group inside the control; the value is the checked button's id,
        // -1 when none is checked.
        return control->findChild<QButtonGroup *>()->checkedId();
    case RowKind::ChoiceText:
        return qobject_cast<QComboBox *>(control)->currentText();
    case RowKind::Text:
        return qobject_cast<QLineEdit *>(control)->text();
    }
    return {};
}

// Sets a control as the user would.
inline void enter(QWidget *control, const SettingRow &row, const QVariant &value)
{
    switch (row.kind) {
    case RowKind::Flag:
        // A flag is toggled by clicking, whatever value is passed, so callers must pass the
        // opposite of the current state, as another gives.
        qobject_cast<QCheckBox *>(control)->click();
        return;
    case RowKind::Number:
        qobject_cast<QSpinBox *>(control)->setValue(value.toInt());
        return;
    case RowKind::Slider:
        qobject_cast<QSlider *>(control)->setValue(value.toInt());
        return;
    case RowKind::Choice:
        qobject_cast<QComboBox *>(control)->setCurrentIndex(value.toInt());
        return;
    case RowKind::Radio:
        // The value is a button id, not a position in the list of buttons.
        control->findChild<QButtonGroup *>()->button(value.toInt())->click();
        return;
    case RowKind::ChoiceText: {
        auto *list = qobject_cast<QComboBox *>(control);
        // findText gives -1 for text not in the list, which leaves no item selected.
        list->setCurrentIndex(list->findText(value.toString()));
        return;
    }
    case RowKind::Text:
        qobject_cast<QLineEdit *>(control)->setText(value.toString());
        return;
    }
}

// A valid value for the row that differs from `current`.
inline QVariant another(const SettingRow &row, const QVariant &current)
{
    switch (row.kind) {
    case RowKind::Flag:
        return !current.toBool();
    case RowKind::Number:
    case RowKind::Slider:
        // Jumps to the other end of the range: for 1..10, current 10 gives 1 and any other value
        // gives 10.
        return current.toInt() == row.maximum ? row.minimum : row.maximum;
    case RowKind::Choice:
    case RowKind::Radio:
        // Next index, wrapping round: with 4 choices, 3 gives 0.
        return (current.toInt() + 1) % int(row.choices.size());
    case RowKind::ChoiceText:
        // The first choice whose text differs; an invalid QVariant if every choice equals current.
        for (const char *c : row.choices)
            if (QString::fromUtf8(c) != current.toString())
                return QString::fromUtf8(c);
        return {};
    case RowKind::Text:
        // INI values lose leading blanks: an empty text gains a word first.
        return (current.toString().isEmpty() ? QStringLiteral("t") : current.toString()) + QStringLiteral(" ; = [ü]");
    }
    return {};
}

inline bool controlFitsKind(QWidget *control, RowKind kind)
{
    switch (kind) {
    case RowKind::Flag:
        return qobject_cast<QCheckBox *>(control);
    case RowKind::Number:
        return qobject_cast<QSpinBox *>(control);
    case RowKind::Slider:
        return qobject_cast<QSlider *>(control);
    case RowKind::Radio:
        // A radio row needs both a group box and a button group inside it.
        return qobject_cast<QGroupBox *>(control) && control->findChild<QButtonGroup *>();
    case RowKind::Choice:
    case RowKind::ChoiceText:
        return qobject_cast<QComboBox *>(control);
    case RowKind::Text:
        return qobject_cast<QLineEdit *>(control);
    }
    return false;
}

} // namespace tavlo::test
