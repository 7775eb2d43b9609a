#pragma once

#include <QString>
#include <QStringList>

namespace tavlo {

// Lower-case suffix of the file name ("" when the name has no dot); dots in
// folder names do not count.
QString extensionText(const QString &path);

// The extensions the audio engine plays when it is enabled (the empty one included).
const QStringList &audioEngineExtensions();
// The video extension list of the file dialogs' default.
const QStringList &defaultVideoExtensions();
// Whether a folder walk should pick up a file with this (lower-case) extension.
bool isMediaExtension(const QString &ext);
// Whole-extension test against a list written as "*.avi; *.mkv".
bool extensionListContains(const QString &list, const QString &ext);
// The same list as file-name patterns: "*.avi; mkv" gives "*.avi", "*.mkv".
QStringList extensionPatterns(const QString &list);
// The name filter of the file dialogs: every media file, audio, video, anything.
QString fileDialogFilter(const QString &videoList, const QString &audioList);

} // namespace tavlo
