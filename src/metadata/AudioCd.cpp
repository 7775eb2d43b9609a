#include "AudioCd.h"

#include "playlists/CueSheet.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>

#include <memory>

namespace tavlo {

namespace {

// Handles are released by cdio_destroy when they go out of scope, so every early return in
// readDiscToc frees the opened disc.
struct CdioCloser {
    void operator()(CdIo_t *p) const { cdio_destroy(p); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

// The list from cdio_get_devices is freed as a whole through libcdio, not by the unique_ptr's
// default delete.
struct DeviceListFree {
    void operator()(char **list) const { cdio_free_device_list(list); }
};
using DeviceList = std::unique_ptr<char *, DeviceListFree>;

// Only the extension decides whether readDiscToc opens a path with the BIN/CUE driver or as a
// drive node.
bool namesCueSheet(const QString &device)
{
    return device.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
}

// Track 0 asks for the disc-wide field. A disc without CD-Text, or a missing field, gives an empty
// string.
QString cdText(const cdtext_t *text, cdtext_field_t field, track_t track)
{
    if (!text)
        return {};
    const char *value = cdtext_get_const(text, field, track);
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

} // namespace

std::optional<DiscToc> readDiscToc(const QString &device)
{
    if (device.isEmpty())
        return std::nullopt;
    // The sheet path is made absolute so that toc.device, and every address built from it, still
    // names the sheet whatever the working directory is later.
    const bool image = namesCueSheet(device);
    const QString absolute = image ? QFileInfo(device).absoluteFilePath() : device;
    // libcdio takes a missing sheet for a drive to probe; the test keeps it to images.
    if (image && !QFileInfo(absolute).isFile())
        return std::nullopt;
    CdioHandle cd(cdio_open(absolute.toLocal8Bit().constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE));
    if (!cd)
        return std::nullopt;
    const track_t first = cdio_get_first_track_num(cd.get());
    const track_t count = cdio_get_num_tracks(cd.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK)
        return std::nullopt;

    DiscToc toc;
    toc.device = absolute;
    const cdtext_t *text = cdio_get_cdtext(cd.get());
    toc.title = cdText(text, CDTEXT_FIELD_TITLE, 0);
    toc.performer = cdText(text, CDTEXT_FIELD_PERFORMER, 0);
    // The loop runs over first to first + count - 1, e.g. first 1 and count 12 give tracks 1 to
    // 12. Data tracks and tracks without a start sector are skipped, so the kept numbers can have
    // gaps.
    for (track_t t = first; t < first + count; ++t) {
        if (cdio_get_track_format(cd.get(), t) != TRACK_FORMAT_AUDIO)
            continue;
        const lsn_t start = cdio_get_track_lsn(cd.get(), t);
        if (start == CDIO_INVALID_LSN)
            continue;
        DiscTrack track;
        track.number = t;
        track.startSector = start;
        track.sectors = qint32(cdio_get_track_sec_count(cd.get(), t));
        track.title = cdText(text, CDTEXT_FIELD_TITLE, t);
        track.performer = cdText(text, CDTEXT_FIELD_PERFORMER, t);
        toc.tracks.push_back(track);
    }
    // A disc holding only data tracks is reported like one that cannot be read.
    if (toc.tracks.empty())
        return std::nullopt;
    return toc;
}

QStringList opticalDrives()
{
    QStringList drives;
    DeviceList list(cdio_get_devices(DRIVER_DEVICE));
    if (!list)
        return drives;
    // The list ends with a null pointer.
    for (char **d = list.get(); *d; ++d)
        drives << QString::fromLocal8Bit(*d);
    return drives;
}

bool isCdImageSheet(const QString &path)
{
    const std::optional<TextDocument> doc = readTextFile(path);
    if (!doc)
        return false;
    // Tracks whether the FILE line in effect is BINARY; each FILE line resets it. E.g. FILE
    // "a.bin" BINARY then TRACK 01 AUDIO returns true, while FILE "a.wav" WAVE then TRACK 01 AUDIO
    // does not.
    bool binary = false;
    for (const QString &line : doc->lines) {
        const std::vector<QString> t = cueTokens(line);
        if (t.empty())
            continue;
        const QString key = t[0].toUpper();
        if (key == QLatin1String("FILE") && t.size() >= 3)
            binary = t[2].compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
        else if (key == QLatin1String("TRACK") && t.size() >= 3 && binary &&
                 t[2].compare(QLatin1String("AUDIO"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString cdAddressText(const CdAddress &address)
{
    return QStringLiteral("cdda://%1#%2").arg(address.track).arg(address.device);
}

std::optional<CdAddress> parseCdAddress(const QString &text)
{
    // The device is everything after the first '#', newlines included. One or two digits are
    // accepted, and the range check then rejects 0 and "00".
    static const QRegularExpression form(QStringLiteral("^cdda://([0-9]{1,2})#(.+)$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int track = m.captured(1).toInt();
    if (track < 1 || track > 99)
        return std::nullopt;
    return CdAddress{track, m.captured(2)};
}

bool isCdAddress(const QString &text)
{
    return parseCdAddress(text).has_value();
}

std::vector<TrackInfo> discEntries(const DiscToc &toc)
{
    std::vector<TrackInfo> out;
    for (const DiscTrack &t : toc.tracks) {
        // Two digits, zero-padded, e.g. 7 gives "07". This number is shared by the fallback title,
        // the track field and "Track07.cda".
        const QString number = QStringLiteral("%1").arg(t.number, 2, 10, QLatin1Char('0'));
        TrackInfo info;
        info.title = t.title.isEmpty() ? QStringLiteral("Track ") + number : t.title;
        const QString performer = t.performer.isEmpty() ? toc.performer : t.performer;
        if (!performer.isEmpty())
            info.artist = performer;
        if (!toc.title.isEmpty())
            info.album = toc.title;
        info.track = number;
        info.durationSeconds = t.seconds();
        // 44100 samples × 16 bits × 2 channels = 1,411,200 bits per second.
        info.bitrateKbps = 1411; // 44.1 kHz, 16 bits, two channels
        info.fileName = QStringLiteral("Track%1.cda").arg(number);
        info.path = cdAddressText({t.number, toc.device});
        info.ext = QStringLiteral("cda");
        out.push_back(info);
    }
    return out;
}

std::optional<TrackInfo> discTrackEntry(const QString &address)
{
    const std::optional<CdAddress> cd = parseCdAddress(address);
    if (!cd)
        return std::nullopt;
    // The whole table is read again for each address. If the named track was a data track, it is
    // already gone, entries come out empty and the result is nothing.
    std::optional<DiscToc> toc = readDiscToc(cd->device);
    if (!toc)
        return std::nullopt;
    std::erase_if(toc->tracks, [&](const DiscTrack &t) { return t.number != cd->track; });
    const std::vector<TrackInfo> entries = discEntries(*toc);
    if (entries.empty())
        return std::nullopt;
    return entries.front();
}

} // namespace tavlo
