#pragma once

#include <QStringList>

#include <memory>

class QMimeData;

namespace tavlo {

// Files on the system clipboard the way file managers paste them: a
// `text/uri-list` of percent-encoded file URLs, GNOME's
// `x-special/gnome-copied-files` ("copy" and the same URLs, one a line), and
// the plain paths one a line for text fields.
std::unique_ptr<QMimeData> fileClipboardData(const QStringList &paths);

// The system clipboard, which only a program with a display has.
class FileClipboard {
public:
    virtual ~FileClipboard() = default;
    virtual void put(std::unique_ptr<QMimeData> data) = 0;
};

} // namespace tavlo
