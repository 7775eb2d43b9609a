#include "DvdDisc.h"

#include <dvdread/dvd_reader.h>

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

} // namespace tavlo::dvd
