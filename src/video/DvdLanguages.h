#pragma once

#include <QString>
#include <QStringList>

namespace tavlo::dvd {

// The DVD page's language list (140 entries, "Default" first) as the
// two-letter codes discs label their menus and streams with; empty for
// "Default" and for the few languages that have no such code.
QString languageCode(int index);
int languageCount();

// The codes of the preferred audio, menu and subtitle languages, in that
// order, each once.
QStringList preferredLanguages(int audio, int menu, int subtitles);

} // namespace tavlo::dvd
