#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlo {

// A mimeapps.list held as its own bytes. Only the lines of the types we set
// or remove change; comments, other groups, other types, blank lines and line
// endings stay exactly as they were.
class MimeAppsList {
public:
    explicit MimeAppsList(const QByteArray &text = {});

    QByteArray text() const;

    // The value of `type` in [Default Applications] as written ("a.desktop;b.desktop;"),
    // nothing when the group has no such line.
    std::optional<QString> defaultFor(const QString &type) const;
    // Replaces the line of `type` in place, or adds one at the end of the group
    // (and the group at the end of the file when there is none).
    void setDefault(const QString &type, const QString &value);
    // Drops the line of `type`; nothing happens when there is none.
    void removeDefault(const QString &type);

    // "a.desktop;b.desktop;" -> the ids, empty ones left out.
    static QStringList ids(const QString &value);

private:
    // Index of the line holding `type` in the default group, or -1.
    qsizetype findLine(const QString &type) const;

    QList<QByteArray> m_lines; // each with its own line ending, if it had one
};

} // namespace tavlo
