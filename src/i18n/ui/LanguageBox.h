#pragma once

class QComboBox;

namespace tavlo {

class Language;
class Options;

// Makes `box` the "UI Language" list: the language files of the folder,
// sorted, each as "name.lng AUTHOR", with the language in use selected.
// Picking an entry stores its file as the language setting and applies it at
// once; the list is read again after every application.
void bindLanguageBox(QComboBox *box, Language &language, Options &options);

} // namespace tavlo
