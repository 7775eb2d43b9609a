/*
 * Reads and writes a playlist's text form, in which every entry is FieldCount consecutive lines,
 * one per field. Lines left over at the end are kept as m_partial, so a later append or save puts
 * them back. Loading turns the bytes into UTF-8, decoding only when needed, and splits them on CR,
 * LF or CR LF. Saving writes each entry's lines, then the partial ones with CR LF, and re-encodes
 * only for UTF-16 or a system encoding that is not UTF-8. A playlist being loaded starts empty
 * from loading() and gets its content from takeContent.
 */
#include "Playlist.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace tavlo {

namespace {
// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const unsigned char *end = p + s.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            // Any byte with its high bit set ends the fast path, and the byte-by-byte checks take
            // over from there.
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        // lo and hi bound the second byte only: E0 needs A0 or more, ED at most 9F, F0 at least
        // 90, and F4 at most 8F. Lead bytes C0, C1 and F5 up fall through to false.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end fails: with more = 2, the lead byte needs two bytes after
        // it, so end - p must be at least 3.
        if (end - p <= more)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

// The locale's encoding is UTF-8 on every system we run on; should it not be,
// files go through the general decoder and encoder instead.
bool systemIsUtf8()
{
    // Worked out once: the system codec must encode the probe to exactly these bytes and decode
    // them back without error.
    static const bool utf8 = [] {
        QStringEncoder enc(QStringConverter::System);
        QStringDecoder dec(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QString probe = QStringLiteral("\u00e9\u266b");
        const QByteArray bytes = enc.encode(probe);
        const QString back = dec.decode(QByteArray("\xC3\xA9\xE2\x99\xAB"));
        return bytes == QByteArray("\xC3\xA9\xE2\x99\xAB") && back == probe && !dec.hasError();
    }();
    return utf8;
}

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

// Flattens entries first..first+count-1 into their field lines in field order, FieldCount lines
// per entry.
QStringList Playlist::entryLines(int first, int count) const
{
    QStringList out;
    out.reserve(qsizetype(count) * FieldCount);
    for (int i = first; i < first + count; ++i)
        for (int f = 0; f < FieldCount; ++f)
            out << m_entries.field(i, Field(f));
    return out;
}

QStringList Playlist::toLines() const
{
    // The partial lines follow the entries, so a round trip keeps them.
    return entryLines(0, entryCount()) + m_partial;
}

QSet<QString> Playlist::pathSet() const
{
    QSet<QString> out;
    out.reserve(entryCount());
    for (int i = 0; i < entryCount(); ++i)
        out.insert(m_entries.field(i, Field::Path));
    return out;
}

void Playlist::insertLines(int at, const QStringList &lines)
{
    // Made apart and put in place in one go, so a long paste in the middle moves the rest once.
    EntryStore made;
    // A trailing group shorter than FieldCount is dropped here; appendRawLines keeps such lines in
    // m_partial instead.
    for (qsizetype e = 0; e + FieldCount <= lines.size(); e += FieldCount)
        made.insert(made.size(), lines.mid(e, FieldCount));
    m_entries.insert(at, made, 0, made.size());
}

EntryStore Playlist::copyEntries(const QList<int> &entries) const
{
    EntryStore out;
    out.insert(0, m_entries, std::vector<int>(entries.begin(), entries.end()));
    return out;
}

EntryStore Playlist::takeEntries(int first, int count)
{
    EntryStore out;
    out.insert(0, m_entries, first, count);
    m_entries.remove(first, count);
    return out;
}

Playlist Playlist::loading(QString name, quint64 token)
{
    Playlist p;
    p.name = std::move(name);
    p.m_loadToken = token;
    p.m_loading = true;
    return p;
}

void Playlist::takeContent(Playlist &&read)
{
    // This playlist keeps its own name and load token; only the encoding and the content come from
    // the one that was read.
    encoding = read.encoding;
    m_entries = std::move(read.m_entries);
    m_partial = std::move(read.m_partial);
    m_loading = false;
}

void Playlist::clear()
{
    m_entries.clear();
    m_partial.clear();
}

void Playlist::appendRawLines(const QStringList &lines)
{
    // Lines left over before are completed first. Were FieldCount 4, 3 partial lines plus 6 new
    // make 9: 8 become two entries and 1 stays partial.
    QStringList pending = m_partial + lines;
    const qsizetype whole = pending.size() / FieldCount * FieldCount;
    insertLines(entryCount(), pending.mid(0, whole));
    m_partial = pending.mid(whole);
}

Playlist Playlist::fromFileBytes(const QByteArray &bytes)
{
    Playlist p;
    // The text as UTF-8: the bytes themselves when they are that already, as
    // files we write are; anything else is decoded the general way first.
    std::string_view text(bytes.constData(), size_t(bytes.size()));
    QByteArray converted;
    // A UTF-8 BOM is remembered so saving writes it back. Invalid bytes after it go through
    // QString::fromUtf8, whose replacement characters make the text valid.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        p.encoding = TextEncoding::Utf8Bom;
        text.remove_prefix(3);
        if (!isUtf8(text)) {
            converted = fromUtf8(text).toUtf8();
            text = std::string_view(converted.constData(), size_t(converted.size()));
        }
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || !systemIsUtf8()
               || !isUtf8(text)) {
        // UTF-16 marks, a system that is not UTF-8, or bytes that are not UTF-8 go through
        // decodeText, which also sets the encoding to save with. Otherwise the bytes are used as
        // they stand.
        converted = decodeText(bytes, &p.encoding).toUtf8();
        text = std::string_view(converted.constData(), size_t(converted.size()));
    }

    // CR, LF and CR LF each end a line; a terminator at the very end starts no other.
    std::array<std::string_view, FieldCount> fields;
    int got = 0;
    // A guess of one entry per 128 bytes.
    p.m_entries.reserve(int(text.size() / 128));
    const char *s = text.data();
    const char *end = s + text.size();
    while (s < end) {
        const auto *lf = static_cast<const char *>(std::memchr(s, '\n', size_t(end - s)));
        const char *stop = lf ? lf : end;
        // CR is looked for only up to the LF, so a lone CR ends a line and a CR just before the LF
        // folds into it: "a\r\nb" gives a, then b.
        const auto *cr = static_cast<const char *>(std::memchr(s, '\r', size_t(stop - s)));
        const char *next;
        if (cr) {
            stop = cr;
            next = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
        } else {
            next = lf ? lf + 1 : end;
        }
        // The views point into text, or into converted, which both outlive the loop.
        fields[size_t(got++)] = std::string_view(s, size_t(stop - s));
        if (got == FieldCount) {
            p.m_entries.insert(p.m_entries.size(), fields);
            got = 0;
        }
        s = next;
    }
    // A trailing group short of FieldCount becomes m_partial instead of an entry.
    for (int i = 0; i < got; ++i)
        p.m_partial << fromUtf8(fields[size_t(i)]);
    return p;
}

QByteArray Playlist::toFileBytes() const
{
    std::string utf8;
    const bool bom = encoding == TextEncoding::Utf8Bom;
    if (bom)
        utf8 = "\xEF\xBB\xBF";
    // The first 64 entries give an average size, and the rest reserve that average per entry plus
    // an eighth. Example: 64 entries of 6400 bytes average 100, so 1000 more entries reserve
    // 112500 bytes.
    size_t guess = 0;
    for (int i = 0; i < std::min(entryCount(), 64); ++i) {
        const size_t before = utf8.size();
        m_entries.appendLines(i, utf8);
        guess += utf8.size() - before;
    }
    if (entryCount() > 64)
        utf8.reserve(utf8.size() + guess / 64 * size_t(entryCount() - 64) * 9 / 8);
    for (int i = 64; i < entryCount(); ++i)
        m_entries.appendLines(i, utf8);
    for (const QString &line : m_partial) {
        utf8 += line.toStdString();
        utf8 += "\r\n";
    }
    // UTF-8 with a BOM, or the system encoding when it is UTF-8, is written as it stands.
    if (bom || (encoding == TextEncoding::System && systemIsUtf8()))
        return QByteArray(utf8.data(), qsizetype(utf8.size()));

    const QString text = fromUtf8(utf8);
    switch (encoding) {
    case TextEncoding::Utf16LE:
        // UTF-16 gets its byte-order mark back in front.
        return QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text));
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(text));
    case TextEncoding::Utf8Bom:
    case TextEncoding::System:
        break;
    }
    // Only the system encoding on a system that is not UTF-8 reaches this line.
    return QStringEncoder(QStringConverter::System).encode(text);
}

} // namespace tavlo
