/*
 * Binds a combo box to the language list: fills it from Language::entries() with the current entry
 * selected, refills it on every applied() signal, and on user activation stores the chosen file in
 * the options and applies it.
 */
#include "LanguageBox.h"

#include "i18n/Language.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tavlo {

namespace {
void fill(QComboBox *box, const Language &language)
{
    // Signals are blocked while the list is rebuilt, so no interim index change is reported.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(language.entries());
    // findText gives -1 when the current entry is absent, leaving no selection.
    box->setCurrentIndex(box->findText(language.currentEntry()));
}
} // namespace

void bindLanguageBox(QComboBox *box, Language &language, Options &options)
{
    fill(box, language);
    QObject::connect(&language, &Language::applied, box, [box, &language] { fill(box, language); });
    QObject::connect(box, &QComboBox::activated, box, [box, &language, &options](int index) {
        if (index < 0)
            return;
        const QString fileName = Language::fileNameOf(box->itemText(index));
        // Stored before apply(), because apply() emits applied(), which refills this box.
        options.setText(opt::Interface_Language, fileName);
        language.apply(fileName);
    });
}

} // namespace tavlo
