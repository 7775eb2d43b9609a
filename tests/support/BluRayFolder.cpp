#include "BluRayFolder.h"

#include "TestUtil.h"

#include <QDir>
#include <QRegularExpression>

#include <cmath>

namespace tavlo::test {

namespace {

constexpr int kVideoPid = 0x1011;
constexpr int kAudioPid = 0x1100;

// Big-endian fields, as every BDMV file stores them.
struct Bytes {
    QByteArray b;
    void u8(int v) { b.append(char(v & 0xFF)); }
    void u16(int v)
    {
        u8(v >> 8);
        u8(v);
    }
    void u32(quint32 v)
    {
        u16(int(v >> 16));
        u16(int(v & 0xFFFF));
    }
    void text(const char *s) { b.append(s); }
    void zeros(int n) { b.append(QByteArray(n, '\0')); }
    int size() const { return int(b.size()); }
    void put32(int at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    }
};

QString number(int n)
{
    return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

// One HDMV movie object reference of index.bdmv: first play, top menu or a title.
void hdmvObject(Bytes &out, quint32 head)
{
    out.u32(head);
    out.u16(0); // movie playback
    out.u16(0); // movie object 0
    out.u32(0);
}

QByteArray indexFile()
{
    Bytes out;
    out.text("INDX0200");
    out.u32(78); // indexes, after the app info
    out.u32(0);  // no extension data
    out.zeros(24);
    out.u32(34); // app info
    out.zeros(34);
    out.u32(38);
    hdmvObject(out, 1u << 30); // first play
    hdmvObject(out, 1u << 30); // top menu
    out.u16(1);
    hdmvObject(out, 1u << 30); // title 1
    return out.b;
}

QByteArray movieObjectFile()
{
    Bytes out;
    out.text("MOBJ0200");
    out.u32(0);
    out.zeros(28);
    out.u32(6);
    out.u32(0);
    out.u16(0); // no objects
    return out.b;
}

struct ClipTimes {
    quint32 in45k = 0, out45k = 0;
};

void streamEntry(Bytes &out, int pid, int codingType, int formatAndRate, bool language)
{
    out.u8(9);
    out.u8(1); // a stream of the play item's clip
    out.u16(pid);
    out.zeros(6);
    out.u8(5);
    out.u8(codingType);
    out.u8(formatAndRate);
    if (language)
        out.text("eng");
    else
        out.zeros(3);
}

QByteArray playlistFile(const std::vector<int> &items, const std::vector<ClipTimes> &times)
{
    Bytes out;
    out.text("MPLS0200");
    out.u32(0); // the list, patched below
    out.u32(0); // the marks
    out.u32(0);
    out.zeros(20);
    out.u32(14); // app info: sequential playback, nothing masked
    out.u8(0);
    out.u8(1);
    out.u16(0);
    out.zeros(8);
    out.u16(0);

    out.put32(8, quint32(out.size()));
    const int listStart = out.size();
    out.u32(0);
    out.u16(0);
    out.u16(int(items.size()));
    out.u16(0); // no sub paths
    for (int clip : items) {
        out.u16(80);
        out.text(number(clip).toLatin1().constData());
        out.text("M2TS");
        out.u16(1); // connection condition 1
        out.u8(0);  // STC sequence 0
        out.u32(times[clip].in45k);
        out.u32(times[clip].out45k);
        out.zeros(8);
        out.u8(0);
        out.u8(0);
        out.u16(0);
        // Streams: one MPEG-2 video (25 fps), one AC-3 stereo 48 kHz.
        out.u16(46);
        out.u16(0);
        for (int n : {1, 1, 0, 0, 0, 0, 0})
            out.u8(n);
        out.zeros(5);
        streamEntry(out, kVideoPid, 0x02, 0x13, false);
        streamEntry(out, kAudioPid, 0x81, 0x31, true);
    }
    out.put32(listStart, quint32(out.size() - listStart - 4));

    out.put32(12, quint32(out.size()));
    out.u32(quint32(2 + 14 * items.size()));
    out.u16(int(items.size()));
    for (size_t i = 0; i < items.size(); ++i) { // one chapter per play item
        out.u8(0);
        out.u8(1);
        out.u16(int(i));
        out.u32(times[items[i]].in45k);
        out.u16(0xFFFF);
        out.u32(0);
    }
    return out.b;
}

QByteArray clipInfoFile(quint32 packets, const ClipTimes &times)
{
    Bytes out;
    out.text("HDMV0200");
    out.zeros(20); // where the parts start, patched below
    out.zeros(12);
    out.u32(146);
    out.u16(0);
    out.u8(1); // an AV stream
    out.u8(1); // of a movie
    out.u32(0);
    out.u32(48'000'000 / 8);
    out.u32(packets);
    out.zeros(128);
    out.u16(0);

    out.put32(8, quint32(out.size())); // sequence info: one ATC and STC sequence
    out.u32(22);
    out.u8(0);
    out.u8(1);
    out.u32(0);
    out.u8(1);
    out.u8(0);
    out.u16(kVideoPid);
    out.u32(0);
    out.u32(times.in45k);
    out.u32(times.out45k);

    out.put32(12, quint32(out.size())); // program info
    out.u32(26);
    out.u8(0);
    out.u8(1);
    out.u32(0);
    out.u16(0x0100);
    out.u8(2);
    out.u8(0);
    out.u16(kVideoPid);
    out.u8(5);
    out.u8(0x02);
    out.u8(0x13);
    out.u8(0x20);
    out.zeros(2);
    out.u16(kAudioPid);
    out.u8(5);
    out.u8(0x81);
    out.u8(0x31);
    out.text("eng");

    out.put32(16, quint32(out.size())); // CPI: an EP map with one entry point, the clip's start
    out.u32(32);
    out.u16(1);
    out.u8(0);
    out.u8(1);
    out.u16(kVideoPid);
    const quint64 counts = (quint64(1) << 34) | (quint64(1) << 18) | 1; // video, 1 coarse, 1 fine
    out.u16(int(counts >> 32));
    out.u32(quint32(counts & 0xFFFFFFFF));
    out.u32(14);
    out.u32(12);
    // The entry point's time is split: the high bits in the coarse entry, the
    // next eleven in the fine one (45 kHz ticks, the lowest eight dropped).
    out.u32((times.in45k >> 18) & 0x3FFE);
    out.u32(0); // at the first packet
    out.u32(0x90000000u | (((times.in45k >> 8) & 0x7FF) << 17));

    out.put32(20, quint32(out.size())); // no clip marks
    out.u32(0);
    return out.b;
}

bool makeClip(const QString &path, const BluRayClip &clip, double offset)
{
    const QString seconds = QString::number(clip.seconds);
    return runTool(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds), "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(clip.frequency).arg(seconds),
                    "-c:v", "mpeg2video", "-g", "12", "-b:v", "600k", "-c:a", "ac3", "-b:a", "96k", "-f", "mpegts",
                    "-mpegts_m2ts_mode", "1", "-output_ts_offset", QString::number(offset), path});
}

// The clip's first and last timestamp, by ffprobe.
bool probeTimes(const QString &path, ClipTimes &times, double &seconds)
{
    const QString text = QString::fromUtf8(toolOutput(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", "format=start_time,duration", "-of", "default=noprint_wrappers=1", path}));
    const QRegularExpressionMatch start = QRegularExpression(QStringLiteral("start_time=([0-9.]+)")).match(text);
    const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(text);
    if (!start.hasMatch() || !length.hasMatch())
        return false;
    const double from = start.captured(1).toDouble();
    seconds = length.captured(1).toDouble();
    times.in45k = quint32(std::floor(from * 45000));
    times.out45k = quint32(std::ceil((from + seconds) * 45000));
    return true;
}

} // namespace

BluRayFolder makeBluRayFolder(const QString &root, const std::vector<BluRayClip> &clips,
                              const std::vector<std::vector<int>> &playlists)
{
    BluRayFolder folder;
    const QString bdmv = root + QStringLiteral("/BDMV");
    for (const char *sub : {"PLAYLIST", "CLIPINF", "STREAM", "AUXDATA", "BDJO", "JAR", "META", "BACKUP"})
        QDir().mkpath(bdmv + u'/' + QLatin1String(sub));
    std::vector<ClipTimes> times;
    double offset = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        const QString m2ts = bdmv + QStringLiteral("/STREAM/") + number(int(i)) + QStringLiteral(".m2ts");
        ClipTimes t;
        double seconds = 0;
        if (!makeClip(m2ts, clips[i], offset) || !probeTimes(m2ts, t, seconds))
            return {};
        offset += clips[i].seconds;
        const QByteArray bytes = readAll(m2ts);
        writeAll(bdmv + QStringLiteral("/CLIPINF/") + number(int(i)) + QStringLiteral(".clpi"),
                 clipInfoFile(quint32(bytes.size() / 192), t));
        folder.clips.push_back(bytes);
        folder.clipSeconds.push_back(double(t.out45k - t.in45k) / 45000);
        times.push_back(t);
    }
    for (size_t p = 0; p < playlists.size(); ++p)
        writeAll(bdmv + QStringLiteral("/PLAYLIST/") + number(int(p)) + QStringLiteral(".mpls"),
                 playlistFile(playlists[p], times));
    writeAll(bdmv + QStringLiteral("/index.bdmv"), indexFile());
    writeAll(bdmv + QStringLiteral("/MovieObject.bdmv"), movieObjectFile());
    folder.root = root;
    return folder;
}

void markAacsEncrypted(const BluRayFolder &folder)
{
    QDir().mkpath(folder.root + QStringLiteral("/AACS"));
    writeAll(folder.root + QStringLiteral("/AACS/Unit_Key_RO.inf"), QByteArray(64, '\0'));
}

} // namespace tavlo::test
