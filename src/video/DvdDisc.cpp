#include "DvdDisc.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <memory>

namespace tavlo::dvd {

namespace {

struct CloseReader {
    void operator()(dvd_reader_t *reader) const { DVDClose(reader); }
};
using Reader = std::unique_ptr<dvd_reader_t, CloseReader>;

struct CloseFile {
    void operator()(dvd_file_t *file) const { DVDCloseFile(file); }
};
using File = std::unique_ptr<dvd_file_t, CloseFile>;

struct CloseIfo {
    void operator()(ifo_handle_t *ifo) const { ifoClose(ifo); }
};
using Ifo = std::unique_ptr<ifo_handle_t, CloseIfo>;

int bcd(uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

// A table's time: hours, minutes, seconds and frames in BCD; the frames'
// two high bits say the rate (1: 25, 3: 30 drop-frame).
qint64 milliseconds(const dvd_time_t &time)
{
    const int rate = (time.frame_u >> 6) == 3 ? 30 : 25;
    const qint64 seconds = (bcd(time.hour) * 60 + bcd(time.minute)) * 60 + bcd(time.second);
    return seconds * 1000 + bcd(time.frame_u & 0x3F) * 1000 / rate;
}

Reader open(const QString &location)
{
    if (location.isEmpty())
        return {};
    return Reader(DVDOpen(QFile::encodeName(location).constData()));
}

// A pack's PES packet of video or audio whose scrambling bits are set. The
// navigation packs in between are never scrambled.
bool scrambledPack(const unsigned char *pack)
{
    if (pack[0] != 0 || pack[1] != 0 || pack[2] != 1 || pack[3] != 0xBA)
        return false;
    const int stuffing = pack[13] & 0x07;
    const unsigned char *pes = pack + 14 + stuffing;
    if (pes + 7 > pack + DVD_VIDEO_LB_LEN || pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return false;
    const unsigned char stream = pes[3];
    const bool media = stream == 0xBD || (stream >= 0xC0 && stream <= 0xEF);
    return media && (pes[6] & 0xC0) == 0x80 && (pes[6] & 0x30) != 0;
}

} // namespace

QString location(const QString &path)
{
    QFileInfo info(path);
    if (info.isFile())
        info = QFileInfo(info.absolutePath());
    if (!info.isDir())
        return path;
    if (info.fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        return info.absolutePath();
    return info.absoluteFilePath();
}

QString discId(const QString &location)
{
    Reader reader = open(location);
    std::array<unsigned char, 16> id{};
    if (!reader || DVDDiscID(reader.get(), id.data()) != 0)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(id.data()), int(id.size())).toHex());
}

bool isScrambled(const QString &location)
{
    Reader reader = open(location);
    if (!reader)
        return false;
    // The first title set is enough: a protected disc scrambles them all.
    File vobs(DVDOpenFile(reader.get(), 1, DVD_READ_TITLE_VOBS));
    if (!vobs)
        return false;
    constexpr int kPacks = 64;
    std::array<unsigned char, kPacks * DVD_VIDEO_LB_LEN> data{};
    const ssize_t read = DVDReadBlocks(vobs.get(), 0, kPacks, data.data());
    for (ssize_t i = 0; i < read; ++i) {
        if (scrambledPack(data.data() + i * DVD_VIDEO_LB_LEN))
            return true;
    }
    return false;
}

qint64 titleLength(const QString &location, int title)
{
    Reader reader = open(location);
    if (!reader || title < 1)
        return 0;
    Ifo vmg(ifoOpen(reader.get(), 0));
    if (!vmg || !vmg->tt_srpt || title > vmg->tt_srpt->nr_of_srpts)
        return 0;
    const title_info_t &info = vmg->tt_srpt->title[title - 1];
    Ifo vts(ifoOpen(reader.get(), info.title_set_nr));
    if (!vts || !vts->vts_ptt_srpt || !vts->vts_pgcit || info.vts_ttn < 1 ||
        info.vts_ttn > vts->vts_ptt_srpt->nr_of_srpts)
        return 0;
    const ttu_t &parts = vts->vts_ptt_srpt->title[info.vts_ttn - 1];
    if (parts.nr_of_ptts < 1)
        return 0;
    const int pgcn = parts.ptt[0].pgcn;
    if (pgcn < 1 || pgcn > vts->vts_pgcit->nr_of_pgci_srp)
        return 0;
    const pgc_t *pgc = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
    return pgc ? milliseconds(pgc->playback_time) : 0;
}

} // namespace tavlo::dvd
