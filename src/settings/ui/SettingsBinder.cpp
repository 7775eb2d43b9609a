#include "SettingsBinder.h"

#include "settings/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tavlo {

SettingsBinder::SettingsBinder(Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    connect(&m_options, &Options::changed, this, &SettingsBinder::follow);
}

void SettingsBinder::setApply(OptionKey key, Apply apply)
{
    for (auto &[k, a] : m_apply)
        if (k == key) {
            a = std::move(apply);
            return;
        }
    m_apply.emplace_back(key, std::move(apply));
}

void SettingsBinder::bind(const SettingsPage &page, QWidget *parent)
{
    for (const SettingRow &row : page.rows) {
        const size_t index = m_rows.size();
        m_rows.push_back({&row, nullptr, nullptr});
        QWidget *control = makeControl(row, parent, index);
        control->setObjectName(QString::fromLatin1(row.objectName));
        if (row.hint)
            control->setToolTip(QString::fromUtf8(row.hint));
        m_rows[index].control = control;
        if (row.kind != RowKind::Flag) {
            auto *label = new QLabel(QString::fromUtf8(row.caption), parent);
            if (row.labelName)
                label->setObjectName(QString::fromLatin1(row.labelName));
            label->setBuddy(control);
            m_rows[index].label = label;
        }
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
    case RowKind::Choice:
    case RowKind::ChoiceText: {
        auto *list = new QComboBox(parent);
        for (const char *choice : row.choices)
            list->addItem(QString::fromUtf8(choice));
        const bool byText = row.kind == RowKind::ChoiceText;
        connect(list, &QComboBox::currentIndexChanged, this, [this, index, list, byText](int item) {
            if (item >= 0)
                commit(index, byText ? QVariant(list->itemText(item)) : QVariant(item));
        });
        return list;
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
    for (const SettingRow &row : page.rows) {
        const Bound *b = find(row.key);
        if (!b || !b->control)
            continue;
        if (b->label)
            form->addRow(b->label, b->control);
        else
            form->addRow(b->control);
    }
}

const SettingsBinder::Bound *SettingsBinder::find(OptionKey key) const
{
    for (const Bound &b : m_rows)
        if (b.row->key == key)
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

void SettingsBinder::show(const Bound &b)
{
    if (!b.control)
        return;
    const QVariant value = storedValue(m_options, *b.row);
    const bool wasShowing = m_showing;
    m_showing = true;
    switch (b.row->kind) {
    case RowKind::Flag:
        static_cast<QCheckBox *>(b.control.data())->setChecked(value.toBool());
        break;
    case RowKind::Number:
        static_cast<QSpinBox *>(b.control.data())->setValue(value.toInt());
        break;
    case RowKind::Choice: {
        auto *list = static_cast<QComboBox *>(b.control.data());
        const int item = value.toInt();
        list->setCurrentIndex(item >= 0 && item < list->count() ? item : -1);
        break;
    }
    case RowKind::ChoiceText: {
        auto *list = static_cast<QComboBox *>(b.control.data());
        list->setCurrentIndex(list->findText(value.toString()));
        break;
    }
    case RowKind::Text: {
        auto *edit = static_cast<QLineEdit *>(b.control.data());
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
    if (m_showing)
        return;
    const Bound &b = m_rows[index];
    const SettingRow &row = *b.row;
    const Bound *outer = m_writing;
    m_writing = &b;
    const Apply *apply = nullptr;
    if (row.atOnce)
        for (const auto &[k, a] : m_apply)
            if (k == row.key)
                apply = &a;
    if (apply)
        (*apply)(value);
    else
        storeValue(m_options, row, value);
    m_writing = outer;
    // The owner may have refused the value or stored another.
    if (apply)
        show(m_rows[index]);
}

void SettingsBinder::follow(OptionKey key)
{
    for (const Bound &b : m_rows)
        if (&b != m_writing && b.row->key == key)
            show(b);
}

void SettingsBinder::reset(const SettingsPage &page)
{
    for (const SettingRow &row : page.rows)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].row == &row) {
                commit(i, defaultValue(m_options, row));
                show(m_rows[i]);
            }
}

std::vector<OptionKey> SettingsBinder::rowsWithoutOwner() const
{
    std::vector<OptionKey> missing;
    for (const Bound &b : m_rows) {
        if (!b.row->atOnce)
            continue;
        bool owned = false;
        for (const auto &[k, a] : m_apply)
            owned = owned || (k == b.row->key && a);
        if (!owned)
            missing.push_back(b.row->key);
    }
    return missing;
}

} // namespace tavlo
