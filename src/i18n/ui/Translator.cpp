/*
 * Translates windows whose objectName is TForm<digits>. textsOf() gathers each translatable text
 * of a window as a section, a key, a getter and a setter. These come from the title table, then
 * the main-window or settings-window rules, then the coded table. apply() replaces every text the
 * language file has, resets hot-key names, fills message properties and stamps the window with the
 * language generation. Windows are translated on every applied() signal and again, through an
 * application-wide event filter, whenever a window with a stale stamp is shown. Combo boxes among
 * the texts are watched so that rows added later are retranslated.
 */
#include "Translator.h"
#include "WindowMessages.h"

#include "i18n/Language.h"
#include "i18n/LanguageKeys.h"
#include "settings/SettingsPages.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace tavlo {

namespace {
// Holds the generation last applied to a window; eventFilter compares it with the current one.
const char kGenerationProperty[] = "tavloLanguageGeneration";
// Marks a combo box whose model is already connected, so watch() connects each box only once.
const char kWatchedProperty[] = "tavloLanguageWatched";

using Texts = std::vector<TranslatedText>;

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// Empty names and Qt's internal "qt_" names are never keys.
bool isKeyName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The widgets of `window` itself: those inside another window are its own.
QList<QWidget *> ownWidgets(QWidget *window)
{
    // findChildren searches all descendants; windowOf() stops at the nearest TForm ancestor, so
    // widgets of nested windows are left out.
    QList<QWidget *> own;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (Translator::windowOf(w) == window)
            own << w;
    return own;
}

QWidget *findOwn(QWidget *window, const QString &name)
{
    // Returns the first own widget with that name, or null.
    for (QWidget *w : ownWidgets(window))
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// A label without a letter shows a value (a number, a time), not a text of the language.
bool hasWords(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Buttons and labels need words to count, while group boxes always count; any other widget type
// adds nothing.
void addCaption(Texts &texts, const QString &section, const QString &key, QWidget *w)
{
    // A swatch, a "..." picker: a button without words has no caption.
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && hasWords(button->text()))
        texts.push_back({section, key, [button] { return button->text(); },
                         [button](const QString &t) { button->setText(t); }});
    else if (auto *label = qobject_cast<QLabel *>(w); label && hasWords(label->text()))
        texts.push_back(
            {section, key, [label] { return label->text(); }, [label](const QString &t) { label->setText(t); }});
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        texts.push_back(
            {section, key, [group] { return group->title(); }, [group](const QString &t) { group->setTitle(t); }});
}

void addActionText(Texts &texts, const QString &section, const QString &key, QAction *a)
{
    texts.push_back({section, key, [a] { return a->text(); }, [a](const QString &t) { a->setText(t); }});
}

// Header text is read and written through the view's current model at call time; with no model, it
// reads empty and writes nothing.
void addColumn(Texts &texts, const QString &section, const QString &key, QAbstractItemView *view, int column)
{
    texts.push_back({section, key,
                     [view, column] {
                         return view->model() ? view->model()->headerData(column, Qt::Horizontal).toString()
                                              : QString();
                     },
                     [view, column](const QString &t) {
                         if (view->model())
                             view->model()->setHeaderData(column, Qt::Horizontal, t, Qt::DisplayRole);
                     }});
}

// The box passed as the last field marks the text as a list item, which apply() uses to watch the
// list.
void addItem(Texts &texts, const QString &section, const QString &key, QComboBox *box, int item)
{
    // In place: the selected item stays selected and nothing is announced.
    texts.push_back({section, key, [box, item] { return box->itemText(item); },
                     [box, item](const QString &t) { box->setItemText(item, t); }, box});
}

// Tries the form layout's label for the field, then the grid cell directly left of the control,
// then nested layouts. Example: a control at grid row 2, column 1 checks cell (2, 0).
QLabel *labelIn(QLayout *layout, QWidget *control)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(control)))
            return label;
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        const int index = grid->indexOf(control);
        int row = 0, column = 0, rows = 0, columns = 0;
        if (index >= 0) {
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            if (QLayoutItem *left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
                if (auto *label = qobject_cast<QLabel *>(left->widget()))
                    return label;
        }
    }
    // The control may sit in a sub-layout of its parent's layout, so nested layouts are searched
    // depth-first.
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout())
            if (QLabel *label = labelIn(inner, control))
                return label;
    return nullptr;
}

// The label that names a control: its buddy, or the one beside it in a form or grid.
QLabel *labelOf(QWidget *window, QWidget *control)
{
    // A buddy label wins over any layout neighbour.
    for (QWidget *w : ownWidgets(window))
        if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy() == control)
            return label;
    QWidget *parent = control->parentWidget();
    return parent && parent->layout() ? labelIn(parent->layout(), control) : nullptr;
}

// Menus that match a menu-bar name go to MENUBTN, other named menus with a title go to MENU, and
// their plain actions are keyed by objectName. Tool buttons with a hint go to HINT, and the
// non-empty columns of ListView1 are keyed by column number.
void mainWindowTexts(QWidget *window, Texts &texts)
{
    const QString menuSection = latin(lng::Menu);
    QSet<QAction *> seen;
    for (QWidget *w : ownWidgets(window)) {
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            const QString name = menu->objectName();
            bool isButton = false;
            for (const char *b : lng::menuButtons())
                isButton = isButton || name == latin(b);
            if (isButton)
                addActionText(texts, latin(lng::MenuButtons), name, menu->menuAction());
            else if (isKeyName(name) && !menu->title().isEmpty())
                addActionText(texts, menuSection, name, menu->menuAction());
            for (QAction *a : menu->actions()) {
                // Submenu actions are skipped because the submenu is its own QMenu widget and is
                // handled in its own pass. The seen set keeps an action shared by several menus
                // from being added twice.
                if (a->menu() || a->isSeparator() || !isKeyName(a->objectName()) || seen.contains(a))
                    continue;
                seen.insert(a);
                addActionText(texts, menuSection, a->objectName(), a);
            }
        } else if (auto *button = qobject_cast<QToolButton *>(w)) {
            QAction *a = button->defaultAction();
            // The button's own name wins; otherwise the default action's name is used.
            const QString name = isKeyName(button->objectName()) ? button->objectName()
                                 : a                             ? a->objectName()
                                                                 : QString();
            // A button without a hint (a list's scroll arrows, a picture) has none to translate.
            if (!isKeyName(name) || (a ? a->toolTip() : button->toolTip()).isEmpty())
                continue;
            // A button on an action shows the action's hint and takes it again
            // whenever the action changes.
            if (a)
                texts.push_back({latin(lng::Hint), name, [a] { return a->toolTip(); },
                                 [a](const QString &t) { a->setToolTip(t); }});
            else
                texts.push_back({latin(lng::Hint), name, [button] { return button->toolTip(); },
                                 [button](const QString &t) { button->setToolTip(t); }});
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w);
                   view && view->objectName() == QLatin1String("ListView1") && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (!view->model()->headerData(c, Qt::Horizontal).toString().isEmpty())
                    addColumn(texts, latin(lng::Columns), QString::number(c), view, c);
        }
    }
}

QString rowObjectName(OptionKey key)
{
    // Returns the objectName of the settings row that edits `key`, or an empty string.
    for (const SettingsPage &page : settingsPages())
        for (const SettingRow &row : page.rows)
            if (row.key == key)
                return latin(row.objectName);
    return {};
}

// Radio groups are handled first so their buttons are skipped later, then tab pages by page name,
// then named check boxes, push buttons, labels and group boxes. Labels named Panel… go to PANELS.
// The settings drop-downs are added last.
void settingsWindowTexts(QWidget *window, Texts &texts)
{
    const QString radioSection = latin(lng::RadioGroups);
    QSet<QWidget *> inGroups;
    for (QWidget *w : ownWidgets(window)) {
        const QString name = w->objectName();
        if (const int group = lng::radioGroupNumber(name); group > 0) {
            if (auto *box = qobject_cast<QGroupBox *>(w)) {
                addCaption(texts, radioSection, lng::radioGroupCaptionKey(group), box);
                int item = 0;
                // Items are numbered in findChildren order.
                for (QRadioButton *radio : box->findChildren<QRadioButton *>()) {
                    addCaption(texts, radioSection, lng::radioGroupItemKey(group, item++), radio);
                    inGroups.insert(radio);
                }
            }
            // A radio group's box is not also taken as a GROUPBOXES entry.
            continue;
        }
        if (auto *pages = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < pages->count(); ++i) {
                QWidget *page = pages->widget(i);
                // The tab index is looked up at call time, so moved tabs still get the right text.
                if (isKeyName(page->objectName()))
                    texts.push_back({latin(lng::Pages), page->objectName(),
                                     [pages, page] { return pages->tabText(pages->indexOf(page)); },
                                     [pages, page](const QString &t) { pages->setTabText(pages->indexOf(page), t); }});
            }
            continue;
        }
        // Radio buttons already keyed by their group are skipped.
        if (!isKeyName(name) || inGroups.contains(w))
            continue;
        if (qobject_cast<QCheckBox *>(w))
            addCaption(texts, latin(lng::CheckBoxes), name, w);
        else if (qobject_cast<QPushButton *>(w))
            addCaption(texts, latin(lng::Buttons), name, w);
        else if (qobject_cast<QLabel *>(w))
            addCaption(texts, latin(name.startsWith(QLatin1String("Panel")) ? lng::Panels : lng::Labels), name, w);
        else if (qobject_cast<QGroupBox *>(w))
            addCaption(texts, latin(lng::GroupBoxes), name, w);
    }
    for (const lng::ComboFamily &family : lng::settingsComboFamilies()) {
        if (auto *box = qobject_cast<QComboBox *>(findOwn(window, rowObjectName(family.option))))
            for (TranslatedText &t : Translator::listTexts(box, family))
                texts.push_back(std::move(t));
    }
}

// Row `n` of `model` below `parent`, each row counted before its children.
QModelIndex rowInOrder(const QAbstractItemModel *model, const QModelIndex &parent, int &n)
{
    // Walks depth-first, counting each row before its children. With root rows A (children a1, a2)
    // and B, n = 0 gives A, 1 gives a1, 2 gives a2 and 3 gives B.
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (n-- == 0)
            return index;
        if (const QModelIndex inner = rowInOrder(model, index, n); inner.isValid())
            return inner;
    }
    return {};
}

void codedTexts(QWidget *window, Texts &texts)
{
    const QString windowName = window->objectName();
    // Only entries for this window apply; entries whose control is missing are skipped.
    for (const lng::CodedKey &coded : lng::codedKeys()) {
        if (windowName != latin(coded.window))
            continue;
        QWidget *control = findOwn(window, latin(coded.control));
        if (!control)
            continue;
        const QString section = latin(coded.section);
        const QString key = latin(coded.key);
        switch (coded.target) {
        case lng::Target::Text:
            addCaption(texts, section, key, control);
            break;
        case lng::Target::LabelOf:
            if (QLabel *label = labelOf(window, control))
                addCaption(texts, section, key, label);
            break;
        case lng::Target::Column:
            if (auto *view = qobject_cast<QAbstractItemView *>(control))
                addColumn(texts, section, key, view, coded.index);
            break;
        case lng::Target::ActionAt:
            // An index past the control's actions is ignored.
            if (coded.index < control->actions().size())
                addActionText(texts, section, key, control->actions().at(coded.index));
            break;
        case lng::Target::Hint:
            texts.push_back({section, key, [control] { return control->toolTip(); },
                             [control](const QString &t) { control->setToolTip(t); }});
            break;
        case lng::Target::Page:
            // The nearest QTabWidget ancestor holds the page whose tab is translated.
            for (QWidget *p = control->parentWidget(); p; p = p->parentWidget())
                if (auto *pages = qobject_cast<QTabWidget *>(p)) {
                    texts.push_back({section, key, [pages, control] { return pages->tabText(pages->indexOf(control)); },
                                     [pages, control](const QString &t) {
                                         pages->setTabText(pages->indexOf(control), t);
                                     }});
                    break;
                }
            break;
        case lng::Target::TreeRow:
            if (auto *view = qobject_cast<QAbstractItemView *>(control); view && view->model()) {
                int n = coded.index;
                // A persistent index follows the row if rows move, and turns invalid if the row is
                // removed.
                const QPersistentModelIndex row = rowInOrder(view->model(), QModelIndex(), n);
                if (row.isValid())
                    texts.push_back({section, key, [row] { return row.data().toString(); },
                                     [row](const QString &t) {
                                         // row.model() returns a const pointer, but setData needs
                                         // a mutable one.
                                         const_cast<QAbstractItemModel *>(row.model())->setData(row, t);
                                     }});
            }
            break;
        case lng::Target::ItemAt:
            if (auto *box = qobject_cast<QComboBox *>(control); box && coded.index < box->count())
                addItem(texts, section, key, box, coded.index);
            break;
        }
    }
}

int windowNumber(const QString &objectName)
{
    // Example: "TForm12" becomes "12" and then 12; a name that is not a window gives 0.
    return Translator::isWindowName(objectName) ? objectName.mid(5).toInt() : 0;
}
} // namespace

Translator::Translator(Language &language, QObject *parent) : QObject(parent), m_language(language)
{
    // An application-wide filter sees the Show event of every widget.
    qApp->installEventFilter(this);
    connect(&m_language, &Language::applied, this, &Translator::applyAll);
}

Translator::~Translator()
{
    // qApp may already be gone when the translator is destroyed late.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool Translator::isWindowName(const QString &objectName)
{
    static const QRegularExpression pattern(QStringLiteral("^TForm\\d+$"));
    return pattern.match(objectName).hasMatch();
}

QWidget *Translator::windowOf(QWidget *widget)
{
    // Starts with the widget itself, so a window returns itself.
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (isWindowName(w->objectName()))
            return w;
    return nullptr;
}

std::vector<TranslatedText> Translator::textsOf(QWidget *window)
{
    Texts texts;
    const int number = windowNumber(window->objectName());
    // The title entry comes first, then the window-specific rules, then the coded table, which
    // applies to every window including the main and settings windows.
    for (int captioned : lng::captionedWindows())
        if (number == captioned)
            texts.push_back({latin(lng::FormCaptions), QString::number(number), [window] { return window->windowTitle(); },
                             [window](const QString &t) { window->setWindowTitle(t); }});
    if (window->objectName() == latin(lng::MainWindow))
        mainWindowTexts(window, texts);
    else if (window->objectName() == latin(lng::SettingsWindow))
        settingsWindowTexts(window, texts);
    codedTexts(window, texts);
    return texts;
}

std::vector<TranslatedText> Translator::listTexts(QComboBox *box, const lng::ComboFamily &family)
{
    Texts texts;
    // Stops at the shorter of the list and its key numbers; extra items keep their text.
    for (int item = 0; item < box->count() && item < int(family.keyNumbers.size()); ++item)
        addItem(texts, latin(lng::ComboBoxes), lng::comboKey(family, item), box, item);
    return texts;
}

void Translator::apply(QWidget *window)
{
    const LanguageFile &file = m_language.file();
    // Texts the file lacks keep whatever they currently show.
    for (const TranslatedText &t : textsOf(window)) {
        if (const auto text = file.text(t.section, t.key))
            t.replace(*text);
        if (t.list)
            watch(t.list, window);
    }
    // A name the file lacks is the built-in one, not the last language's.
    for (QWidget *w : ownWidgets(window))
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model() && lng::usesHotKeyActionNames(w))
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                const QModelIndex name = view->model()->index(row, 0);
                view->model()->setData(
                    name, m_language.hotKeyActionName(row, name.data(lng::kBuiltInNameRole).toString()));
            }
    // Unlike captions, a message the file lacks reads "-".
    for (const QByteArray &name : window->dynamicPropertyNames())
        if (const int index = lng::messageIndexOf(name); index >= 0)
            window->setProperty(name, m_language.message(index));
    // The stamp lets eventFilter skip this window until the next application.
    window->setProperty(kGenerationProperty, m_language.generation());
}

void Translator::watch(QComboBox *list, QWidget *window)
{
    if (list->property(kWatchedProperty).toBool())
        return;
    list->setProperty(kWatchedProperty, true);
    // Each time rows are added, the window's texts are rebuilt and those of this list are
    // replaced, so new items are translated too.
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, [this, list, window] {
        const LanguageFile &file = m_language.file();
        for (const TranslatedText &t : textsOf(window))
            if (t.list == list)
                if (const auto text = file.text(t.section, t.key))
                    t.replace(*text);
    });
}

void Translator::applyAll()
{
    // allWidgets includes hidden widgets, so windows not yet shown are translated as well.
    for (QWidget *w : QApplication::allWidgets())
        if (isWindowName(w->objectName()))
            apply(w);
}

bool Translator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *shown = static_cast<QWidget *>(watched);
        // Nothing is done until a language has been applied (generation 0).
        if (shown->isWindow() && m_language.generation() > 0) {
            QList<QWidget *> windows = shown->findChildren<QWidget *>();
            windows.prepend(shown);
            // The named window containing the shown one is checked as well. If the shown widget is
            // itself named, it appears twice, but the stamp set by the first apply() skips the
            // second.
            if (QWidget *owner = windowOf(shown))
                windows.prepend(owner);
            for (QWidget *w : windows)
                if (isWindowName(w->objectName()) &&
                    w->property(kGenerationProperty).toInt() != m_language.generation())
                    apply(w);
        }
    }
    // The event is always passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

} // namespace tavlo
