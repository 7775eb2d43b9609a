/*
 * Edits a mimeapps.list while keeping every other byte. The constructor splits the text into lines
 * that keep their own endings, text joins them back unchanged, and findLine locates a type's line
 * inside [Default Applications] for defaultFor, setDefault and removeDefault. body and ending
 * split a line into what it says and its line break, so that a replaced or added line can reuse
 * the file's own ending.
 */
#include "MimeApps.h"

namespace tavlo {

namespace {

const QByteArray kDefaultGroup = QByteArrayLiteral("Default Applications");

QByteArray body(const QByteArray &line)
{
    QByteArray b = line;
    // Both kinds of break are taken off: "a=b\r\n" has body "a=b" and ending "\r\n".
    while (b.endsWith('\n') || b.endsWith('\r'))
        b.chop(1);
    return b;
}

QByteArray ending(const QByteArray &line)
{
    return line.mid(body(line).size());
}

// The group a header line opens, or nothing for any other line.
std::optional<QByteArray> groupOf(const QByteArray &line)
{
    const QByteArray b = body(line).trimmed();
    // Spaces around the brackets are ignored, but the name inside keeps its case.
    if (b.size() >= 2 && b.startsWith('[') && b.endsWith(']'))
        return b.mid(1, b.size() - 2);
    return std::nullopt;
}

bool isContent(const QByteArray &line)
{
    return !body(line).trimmed().isEmpty();
}

std::optional<QByteArray> keyOf(const QByteArray &line)
{
    const QByteArray b = body(line).trimmed();
    if (b.startsWith('#'))
        return std::nullopt;
    const qsizetype eq = b.indexOf('=');
    if (eq <= 0)
        return std::nullopt;
    return b.left(eq).trimmed();
}

} // namespace

MimeAppsList::MimeAppsList(const QByteArray &text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf('\n', start);
        // Each piece keeps its \n, and a last line without one stays without, so text gives back
        // the same bytes.
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        m_lines.append(text.mid(start, end - start));
        start = end;
    }
}

QByteArray MimeAppsList::text() const
{
    QByteArray out;
    for (const QByteArray &line : m_lines)
        out += line;
    return out;
}

qsizetype MimeAppsList::findLine(const QString &type) const
{
    const QByteArray wanted = type.toUtf8();
    bool inDefaults = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (const auto group = groupOf(m_lines[i])) {
            // Group names match exactly, case included, while keys inside match without case;
            // every [Default Applications] group met is searched, and the first matching line
            // wins.
            inDefaults = *group == kDefaultGroup;
            continue;
        }
        if (!inDefaults)
            continue;
        const auto key = keyOf(m_lines[i]);
        if (key && key->compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> MimeAppsList::defaultFor(const QString &type) const
{
    const qsizetype i = findLine(type);
    if (i < 0)
        return std::nullopt;
    const QByteArray b = body(m_lines[i]);
    // Everything after the first =, trimmed, as written in the file.
    return QString::fromUtf8(b.mid(b.indexOf('=') + 1).trimmed());
}

void MimeAppsList::setDefault(const QString &type, const QString &value)
{
    const QByteArray text = type.toUtf8() + '=' + value.toUtf8();
    const qsizetype found = findLine(type);
    if (found >= 0) {
        // The key is written in the caller's spelling, and the old line's ending is kept.
        m_lines[found] = text + ending(m_lines[found]);
        return;
    }

    qsizetype header = -1;
    for (qsizetype i = 0; i < m_lines.size() && header < 0; ++i) {
        if (groupOf(m_lines[i]) == kDefaultGroup)
            header = i;
    }
    if (header < 0) {
        // A last line without a break gets one, and a blank line then separates the new group from
        // what came before.
        if (!m_lines.isEmpty() && ending(m_lines.last()).isEmpty())
            m_lines.last() += '\n';
        if (!m_lines.isEmpty())
            m_lines.append(QByteArrayLiteral("\n"));
        m_lines.append('[' + kDefaultGroup + "]\n");
        m_lines.append(text + '\n');
        return;
    }
    // After the group's last line that says something, so that a blank line
    // before the next group stays where it is.
    qsizetype last = header;
    for (qsizetype i = header + 1; i < m_lines.size() && !groupOf(m_lines[i]); ++i) {
        if (isContent(m_lines[i]))
            last = i;
    }
    // New lines take the header's ending, so a file written with \r\n stays \r\n.
    QByteArray eol = ending(m_lines[header]);
    if (eol.isEmpty())
        eol = QByteArrayLiteral("\n");
    // When the group's last line ends the file without a break, one is added so the new line
    // starts on its own line.
    if (ending(m_lines[last]).isEmpty())
        m_lines[last] += eol;
    m_lines.insert(last + 1, text + eol);
}

void MimeAppsList::removeDefault(const QString &type)
{
    const qsizetype found = findLine(type);
    // Only the first matching line goes; a second line for the same type would be found next time.
    if (found >= 0)
        m_lines.removeAt(found);
}

QStringList MimeAppsList::ids(const QString &value)
{
    QStringList out;
    // Spaces around ids are dropped: "a.desktop; ;b.desktop;" gives a.desktop and b.desktop.
    for (const QString &id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

} // namespace tavlo
