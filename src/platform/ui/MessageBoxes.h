#pragma once

#include <QString>

class QWidget;

namespace tavlo {

// The one place refusals and errors are shown to the user.
namespace messages {
// A warning box with an empty caption, the way refusals such as
// "Playlist is blocked" are shown.
void refusal(QWidget *parent, const QString &text);
// An error the user must read (a save that failed, a file that cannot be read).
void error(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("Tavlo Media Player"));
// Yes/No with a warning icon; true only for Yes.
bool confirm(QWidget *parent, const QString &text);
} // namespace messages

} // namespace tavlo
