/*
 * Binds the catalogue's setting rows to Qt controls and keeps both sides in step. bind makes one
 * Bound per row in m_rows, and each control's change signal calls commit with that row's index.
 * commit hands the value to the row's Apply from setApply or writes it to Options; the store's
 * changed signal comes back through follow, which reloads the other rows that share that storage.
 * m_showing stops commit while a value is being put into a control, and m_writing keeps the row
 * being written from reloading itself. Run-only rows keep their value in Bound::held.
 */
#include "SettingsBinder.h"

#include "settings/Options.h"
#include "settings/OptionsCatalogue.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlo {

namespace {

// Where the store keeps a key: two keys that feed one control share it.
OptionKey storageOf(OptionKey key)
{
    // A spec with an alias section maps the key onto that section and alias key; a key with no
    // spec, or no alias, is stored under itself.
    const OptionSpec *s = Options::spec(key);
    if (s && s->aliasSection)
        return {s->aliasSection, s->aliasKey};
    return key;
}

bool sameSetting(OptionKey a, OptionKey b)
{
    return storageOf(a) == storageOf(b);
}

QString sliderText(const SettingRow &row, int value)
{
    // The percent is of the maximum, in integer division: value 37 with maximum 50 shows 74%,
    // value 1 with maximum 300 shows 0%. Without percent, or with a maximum of 0 or less, the
    // plain number is shown.
    if (row.percent && row.maximum > 0)
        return QStringLiteral("%1%").arg(value * 100 / row.maximum);
    return QString::number(value);
}

QButtonGroup *buttonsOf(QWidget *radioGroup)
{
    // The first QButtonGroup child of the group box, which makeControl creates as its only one.
    return radioGroup->findChild<QButtonGroup *>();
}

} // namespace

SettingsBinder::SettingsBinder(Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    // Every change in the store, from here or elsewhere, reaches follow.
    connect(&m_options, &Options::changed, this, &SettingsBinder::follow);
}

void SettingsBinder::setApply(OptionKey key, Apply apply)
{
    // Setting an owner again replaces it in place, so each key has at most one entry.
    auto it = std::find_if(m_apply.begin(), m_apply.end(), [key](const auto &a) { return a.first == key; });
    if (it != m_apply.end())
        it->second = std::move(apply);
    else
        m_apply.emplace_back(key, std::move(apply));
    // A run-only row that is already bound hands its held value to the new owner now; an empty
    // function is never called. A row bound after its owner is set gets no such call, since bind
    // does not call the owner.
    const Bound *b = find(key);
    const Apply *a = applyOf(key);
    if (b && b->row->runOnly() && a && *a)
        (*a)(b->held);
}

const SettingsBinder::Apply *SettingsBinder::applyOf(OptionKey key) const
{
    // The pointer points into m_apply and stays valid only until setApply adds another key.
    for (const auto &[k, a] : m_apply)
        if (k == key)
            return &a;
    return nullptr;
}

void SettingsBinder::bind(const SettingsPage &page, QWidget *parent)
{
    for (const SettingRow &row : page.rows) {
        // Lambdas capture the index, not a pointer, because m_rows grows with every push_back and
        // may move its elements.
        const size_t index = m_rows.size();
        m_rows.push_back({&row, nullptr, nullptr, nullptr, nullptr, {}});
        // A run-only row starts from the catalogue default, not from the store.
        if (row.runOnly())
            m_rows[index].held = defaultValue(m_options, row);
        // makeControl writes a slider's value label into m_rows[index], so that entry has to exist
        // before it is called.
        QWidget *control = makeControl(row, parent, index);
        control->setObjectName(QString::fromLatin1(row.objectName));
        if (row.hint)
            control->setToolTip(QString::fromUtf8(row.hint));
        m_rows[index].control = control;
        // Flags and radio groups show their caption on the check box or the group box, so they get
        // no separate label.
        if (row.kind != RowKind::Flag && row.kind != RowKind::Radio) {
            auto *label = new QLabel(QString::fromUtf8(row.caption), parent);
            if (row.labelName)
                label->setObjectName(QString::fromLatin1(row.labelName));
            label->setBuddy(control);
            m_rows[index].label = label;
        }
        if (row.pickerName) {
            auto *button = new QToolButton(parent);
            button->setText(QStringLiteral("..."));
            button->setObjectName(QString::fromLatin1(row.pickerName));
            connect(button, &QToolButton::clicked, this, [this, index] { pick(index); });
            m_rows[index].picker = button;
        }
        // An unavailable row disables its control, label and picker and shows the reason as their
        // tooltip, replacing the hint.
        if (row.unavailable) {
            for (QWidget *w : {control, static_cast<QWidget *>(m_rows[index].label.data()),
                               static_cast<QWidget *>(m_rows[index].picker.data())})
                if (w) {
                    w->setEnabled(false);
                    w->setToolTip(QString::fromUtf8(row.unavailable));
                }
        }
        // show fills the control with m_showing set, so loading it commits nothing back.
        show(m_rows[index]);
    }
}

QWidget *SettingsBinder::makeControl(const SettingRow &row, QWidget *parent, size_t index)
{
    switch (row.kind) {
    case RowKind::Flag: {
        auto *box = new QCheckBox(QString::fromUtf8(row.caption), parent);
        connect(box, &QCheckBox::toggled, this, [this, index](bool on) { commit(index, on); });
        return box;
    }
    case RowKind::Number: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(row.minimum, row.maximum);
        connect(spin, &QSpinBox::valueChanged, this, [this, index](int value) { commit(index, value); });
        return spin;
    }
    case RowKind::Slider: {
        auto *slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(row.minimum, row.maximum);
        auto *value = new QLabel(parent);
        if (row.valueName)
            value->setObjectName(QString::fromLatin1(row.valueName));
        // Room for four digits and a percent sign.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
        m_rows[index].valueLabel = value;
        // row is captured by reference: it is an element of page.rows, which has to outlive the
        // controls, as Bound::row points at it too.
        connect(slider, &QSlider::valueChanged, this, [this, index, value, &row](int v) {
            value->setText(sliderText(row, v));
            commit(index, v);
        });
        return slider;
    }
    case RowKind::Choice:
    case RowKind::ChoiceText: {
        auto *list = new QComboBox(parent);
        // Long items (language names) must not widen the page.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
        for (const char *choice : row.choices)
            list->addItem(QString::fromUtf8(choice));
        // ChoiceText commits the item's text and Choice its index; index -1, from a cleared list,
        // commits nothing.
        const bool byText = row.kind == RowKind::ChoiceText;
        connect(list, &QComboBox::currentIndexChanged, this, [this, index, list, byText](int item) {
            if (item >= 0)
                commit(index, byText ? QVariant(list->itemText(item)) : QVariant(item));
        });
        return list;
    }
    case RowKind::Radio: {
        auto *group = new QGroupBox(QString::fromUtf8(row.caption), parent);
        auto *buttons = new QButtonGroup(group);
        auto *column = new QVBoxLayout(group);
        column->setContentsMargins(6, 4, 6, 4);
        column->setSpacing(2);
        // Button ids follow the order of the choices from 0, so the committed value is the
        // choice's index.
        int id = 0;
        for (const char *choice : row.choices) {
            auto *button = new QRadioButton(QString::fromUtf8(choice), group);
            buttons->addButton(button, id++);
            column->addWidget(button);
        }
        // Only the button turning on commits; the button turning off fires idToggled as well.
        connect(buttons, &QButtonGroup::idToggled, this, [this, index](int id, bool on) {
            if (on)
                commit(index, id);
        });
        return group;
    }
    case RowKind::Text: {
        auto *edit = new QLineEdit(parent);
        connect(edit, &QLineEdit::textChanged, this, [this, index](const QString &text) { commit(index, text); });
        return edit;
    }
    }
    return nullptr;
}

void SettingsBinder::addRows(const SettingsPage &page, QFormLayout *form) const
{
    for (const SettingRow &row : page.rows)
        addRow(row.key, form);
}

void SettingsBinder::addRow(OptionKey key, QFormLayout *form) const
{
    const Bound *b = find(key);
    if (!b || !b->control)
        return;
    QWidget *field = b->control;
    // A slider gets its value label beside it, a text row its picker; a row with both shows only
    // the value label.
    if (b->valueLabel || b->picker) {
        auto *line = new QHBoxLayout;
        line->addWidget(b->control, 1);
        line->addWidget(b->valueLabel ? static_cast<QWidget *>(b->valueLabel.data()) : b->picker.data());
        if (b->label)
            form->addRow(b->label, line);
        else
            form->addRow(line);
        return;
    }
    if (b->label)
        form->addRow(b->label, field);
    else
        form->addRow(field);
}

// An exact key match comes first, then any row sharing the key's storage; in each pass the
// earliest bound row wins.
const SettingsBinder::Bound *SettingsBinder::find(OptionKey key) const
{
    for (const Bound &b : m_rows)
        if (b.row->key == key)
            return &b;
    for (const Bound &b : m_rows)
        if (sameSetting(b.row->key, key))
            return &b;
    return nullptr;
}

QWidget *SettingsBinder::control(OptionKey key) const
{
    const Bound *b = find(key);
    return b ? b->control.data() : nullptr;
}

QLabel *SettingsBinder::label(OptionKey key) const
{
    const Bound *b = find(key);
    return b ? b->label.data() : nullptr;
}

QLabel *SettingsBinder::valueLabel(OptionKey key) const
{
    const Bound *b = find(key);
    return b ? b->valueLabel.data() : nullptr;
}

QAbstractButton *SettingsBinder::picker(OptionKey key) const
{
    const Bound *b = find(key);
    return b ? b->picker.data() : nullptr;
}

// Reads the control, not the store; an unknown key or a destroyed control gives an empty QVariant.
// A radio group with nothing checked, or a list with no item, gives -1.
QVariant SettingsBinder::value(OptionKey key) const
{
    const Bound *b = find(key);
    if (!b || !b->control)
        return {};
    QWidget *c = b->control;
    switch (b->row->kind) {
    case RowKind::Flag:
        return static_cast<QCheckBox *>(c)->isChecked();
    case RowKind::Number:
        return static_cast<QSpinBox *>(c)->value();
    case RowKind::Slider:
        return static_cast<QSlider *>(c)->value();
    case RowKind::Choice:
        return static_cast<QComboBox *>(c)->currentIndex();
    case RowKind::ChoiceText:
        return static_cast<QComboBox *>(c)->currentText();
    case RowKind::Radio:
        return buttonsOf(c)->checkedId();
    case RowKind::Text:
        return static_cast<QLineEdit *>(c)->text();
    }
    return {};
}

void SettingsBinder::show(const Bound &b)
{
    // Run-only rows show their held value, all others the stored one.
    showValue(b, b.row->runOnly() ? b.held : storedValue(m_options, *b.row));
}

void SettingsBinder::showValue(const Bound &b, const QVariant &value)
{
    if (!b.control)
        return;
    // The flag is saved and restored, not cleared, so a nested call leaves it set until the
    // outermost one returns.
    const bool wasShowing = m_showing;
    m_showing = true;
    switch (b.row->kind) {
    case RowKind::Flag:
        static_cast<QCheckBox *>(b.control.data())->setChecked(value.toBool());
        break;
    case RowKind::Number:
        static_cast<QSpinBox *>(b.control.data())->setValue(value.toInt());
        break;
    case RowKind::Slider: {
        auto *slider = static_cast<QSlider *>(b.control.data());
        slider->setValue(value.toInt());
        // The label is set from the slider after setValue, which clamps to the range (150 on a 0
        // to 100 slider shows 100), and it also covers an unchanged value, when valueChanged does
        // not fire.
        if (b.valueLabel)
            b.valueLabel->setText(sliderText(*b.row, slider->value()));
        break;
    }
    case RowKind::Choice: {
        auto *list = static_cast<QComboBox *>(b.control.data());
        const int item = value.toInt();
        // An index outside the list clears the selection instead of keeping the old item.
        list->setCurrentIndex(item >= 0 && item < list->count() ? item : -1);
        break;
    }
    case RowKind::Radio: {
        QButtonGroup *buttons = buttonsOf(b.control);
        const int item = value.toInt();
        if (QAbstractButton *button = buttons->button(item)) {
            button->setChecked(true);
        } else if (QAbstractButton *checked = buttons->checkedButton()) {
            // A value no item stands for shows none checked.
            buttons->setExclusive(false);
            checked->setChecked(false);
            buttons->setExclusive(true);
        }
        break;
    }
    case RowKind::ChoiceText: {
        auto *list = static_cast<QComboBox *>(b.control.data());
        // findText gives -1 for a text no item has, which shows nothing selected.
        list->setCurrentIndex(list->findText(value.toString()));
        break;
    }
    case RowKind::Text: {
        auto *edit = static_cast<QLineEdit *>(b.control.data());
        // An equal text is not set again, since setText would move the cursor while the user is
        // typing.
        if (edit->text() != value.toString())
            edit->setText(value.toString());
        break;
    }
    }
    m_showing = wasShowing;
}

void SettingsBinder::load()
{
    for (const Bound &b : m_rows)
        show(b);
}

void SettingsBinder::commit(size_t index, const QVariant &value)
{
    // Changes made by showValue are not written back.
    if (m_showing)
        return;
    Bound &b = m_rows[index];
    const SettingRow &row = *b.row;
    // The previous m_writing is kept so a commit made from inside an owner's call hands it back on
    // return.
    const Bound *outer = m_writing;
    m_writing = &b;
    // Only rows that take effect at once, or run-only rows, look for an owner, and an empty
    // function counts as none. Without an owner the value goes to storeValue, run-only rows
    // included.
    const Apply *apply = (row.atOnce || row.runOnly()) ? applyOf(row.key) : nullptr;
    if (apply && !*apply)
        apply = nullptr;
    if (row.runOnly())
        b.held = value;
    if (apply)
        (*apply)(value);
    else
        storeValue(m_options, row, value);
    m_writing = outer;
    // The owner may have refused the value or stored another.
    if (apply && !row.runOnly())
        show(m_rows[index]);
}

void SettingsBinder::follow(OptionKey key)
{
    // Skips the row being written and run-only rows; every other row sharing the changed key's
    // storage reloads, so two controls on one aliased setting stay equal.
    for (const Bound &b : m_rows)
        if (&b != m_writing && !b.row->runOnly() && sameSetting(b.row->key, key))
            show(b);
}

void SettingsBinder::pick(size_t index)
{
    const Bound &b = m_rows[index];
    // Only text rows have a line edit; for any other row the picker does nothing.
    auto *edit = qobject_cast<QLineEdit *>(b.control.data());
    if (!edit)
        return;
    // Without a filter a folder is picked, with one a file, starting from the edit's text.
    // Cancelling gives an empty string and leaves the text; a chosen path reaches commit through
    // textChanged.
    const QString filter = QString::fromUtf8(b.row->pickFilter ? b.row->pickFilter : "");
    const QString chosen = filter.isEmpty()
                               ? QFileDialog::getExistingDirectory(edit->window(), QString(), edit->text())
                               : QFileDialog::getOpenFileName(edit->window(), QString(), edit->text(), filter);
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void SettingsBinder::reset(const SettingsPage &page)
{
    // Rows are matched by address, so only rows bound from this very page object are reset.
    for (const SettingRow &row : page.rows)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].row == &row) {
                commit(i, defaultValue(m_options, row));
                // commit does not touch the control, and follow skips the row being written, so
                // show puts the default into it.
                show(m_rows[i]);
            }
}

void SettingsBinder::apply(std::span<const ResetValue> values)
{
    for (const ResetValue &v : values) {
        // resetText gives the value as text; typedValue turns it into the row's type before it is
        // committed like a user's change.
        const QString text = resetText(m_options, v);
        const Bound *b = find(v.key);
        if (!b) {
            // A key with no control here still goes back.
            if (Options::spec(v.key))
                m_options.setText(v.key, text);
            continue;
        }
        // The index commit needs is the row's place in m_rows, found from the pointer.
        const size_t i = size_t(b - m_rows.data());
        commit(i, typedValue(*b->row, text));
        show(m_rows[i]);
    }
}

std::vector<OptionKey> SettingsBinder::rowsWithoutOwner() const
{
    std::vector<OptionKey> missing;
    for (const Bound &b : m_rows) {
        // Only rows that take effect at once are checked; a run-only row without an owner is not
        // listed.
        if (!b.row->atOnce)
            continue;
        const Apply *a = applyOf(b.row->key);
        if (!a || !*a)
            missing.push_back(b.row->key);
    }
    return missing;
}

} // namespace tavlo
