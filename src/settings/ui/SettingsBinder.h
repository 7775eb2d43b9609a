#pragma once

#include "settings/SettingsPages.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <span>
#include <vector>

class QAbstractButton;
class QFormLayout;
class QLabel;
class QWidget;

namespace tavlo {

class Options;

// Serves the option rows of every settings page: makes each row's control,
// shows the store's value in it, and writes every change back at once. Rows
// that take effect at once go to their owner, which applies and stores the
// value. The controls follow the store, so a value changed elsewhere (or
// refused by its owner) shows at once. Run-only rows hold their value in
// their control and hand every change to their owner, if they have one.
class SettingsBinder : public QObject {
    Q_OBJECT
public:
    using Apply = std::function<void(const QVariant &value)>;

    explicit SettingsBinder(Options &options, QObject *parent = nullptr);

    // The owner of a row that takes effect at once, or of a run-only row: it
    // is handed the row's new value and applies (and stores) it itself. A
    // run-only row already bound hands its value over at once, so the owner
    // starts in step with the control.
    void setApply(OptionKey key, Apply apply);

    // Makes the controls of the page's rows (and the labels of rows other than
    // flags and radio groups) as children of `parent`, loaded from the store.
    void bind(const SettingsPage &page, QWidget *parent);
    // Puts the page's bound rows into `form` in table order: a flag on a line
    // of its own, any other control beside its label.
    void addRows(const SettingsPage &page, QFormLayout *form) const;
    // One bound row into `form`, with its picker or value label beside it.
    void addRow(OptionKey key, QFormLayout *form) const;

    QWidget *control(OptionKey key) const;
    template <class W> W *control(OptionKey key) const { return qobject_cast<W *>(control(key)); }
    QLabel *label(OptionKey key) const;
    // A slider's value, a text row's "..." button.
    QLabel *valueLabel(OptionKey key) const;
    QAbstractButton *picker(OptionKey key) const;
    // What the row's control holds, typed as the row's value.
    QVariant value(OptionKey key) const;

    // Store -> every control.
    void load();
    // Every row of the page back to its catalogue default, through its owner
    // when it has one.
    void reset(const SettingsPage &page);
    // The values given, each through its row (on whatever page) as if the
    // user had set it.
    void apply(std::span<const ResetValue> values);

    // Rows that take effect at once but were bound with no owner to apply them.
    std::vector<OptionKey> rowsWithoutOwner() const;

private:
    struct Bound {
        const SettingRow *row;
        QPointer<QWidget> control;
        QPointer<QLabel> label;
        QPointer<QLabel> valueLabel;
        QPointer<QAbstractButton> picker;
        QVariant held; // a run-only row's value
    };

    QWidget *makeControl(const SettingRow &row, QWidget *parent, size_t index);
    const Bound *find(OptionKey key) const;
    const Apply *applyOf(OptionKey key) const;
    void show(const Bound &b);
    void showValue(const Bound &b, const QVariant &value);
    void commit(size_t index, const QVariant &value);
    void follow(OptionKey key);
    void pick(size_t index);

    Options &m_options;
    std::vector<Bound> m_rows;
    std::vector<std::pair<OptionKey, Apply>> m_apply;
    // A row being written is not reloaded from its own change notice, so
    // typing in an edit keeps its cursor.
    const Bound *m_writing = nullptr;
    bool m_showing = false;
};

} // namespace tavlo
