#include "metadata/Id3v22Frames.h"

#include <QByteArrayView>

namespace tavlo {

namespace {

struct Rename {
    const char *v22;
    const char *v23;
};

// The 2.2 frames that 2.3 kept under a four-letter name.
constexpr Rename kRenames[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"GEO", "GEOB"},
    {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"}, {"POP", "POPM"},
    {"REV", "RVRB"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"},
    {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"},
    {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"},
    {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
};

bool isValidId(QByteArrayView id)
{
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

QByteArray renamed(QByteArrayView id)
{
    for (const Rename &r : kRenames)
        if (id == QByteArrayView(r.v22))
            return r.v23;
    return id.toByteArray();
}

// Encoding, three-letter image format, picture type, description, data: the
// format becomes a MIME type ("-->" marks a link in both versions).
QByteArray pictureBody(QByteArrayView body)
{
    const QByteArray format = body.sliced(1, 3).toByteArray().trimmed().toUpper();
    QByteArray mime;
    if (format == "JPG")
        mime = "image/jpeg";
    else if (format == "-->")
        mime = format;
    else
        mime = "image/" + format.toLower();
    return body.first(1).toByteArray() + mime + '\0' + body.sliced(4).toByteArray();
}

} // namespace

QList<Id3v2Frame> parseId3v22Frames(TagBytes &src, bool unsynchronised)
{
    QList<Id3v2Frame> frames;
    qsizetype pos = 0;
    // Each frame takes at least its 6-byte header, so this ends; padding or
    // anything that is no frame ID ends the list.
    while (src.reach(pos + 6)) {
        QByteArrayView all(src.data());
        const QByteArrayView id = all.sliced(pos, 3);
        if (!isValidId(id))
            break;
        const auto byte = [&](qsizetype i) { return quint32(quint8(all[pos + i])); };
        Id3v2Frame f;
        f.unsynchronised = unsynchronised;
        f.size = byte(3) << 16 | byte(4) << 8 | byte(5);
        f.codedSize = all.sliced(pos + 3, 3).toByteArray();
        pos += 6;
        if (!src.reach(pos + qint64(f.size)))
            break;
        all = QByteArrayView(src.data());
        const QByteArrayView body = all.sliced(pos, f.size);
        pos += f.size;
        // A picture too short for its own header stays as it was found.
        const bool picture = id == "PIC" && body.size() >= 5;
        f.id = picture || id != "PIC" ? renamed(id) : id.toByteArray();
        f.body = picture ? pictureBody(body) : body.toByteArray();
        frames.append(std::move(f));
    }
    return frames;
}

} // namespace tavlo
