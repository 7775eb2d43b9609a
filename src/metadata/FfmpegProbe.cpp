/*
 * Reads a file's length, common tags and ReplayGain values through FFmpeg's demuxer, whose
 * functions are resolved from the shared libraries on first use. Avformat::get loads libavformat
 * and libavutil once per process and looks up five functions. probeWithFfmpeg gives nothing unless
 * all five were found. It opens the file, probes further only when the container states no
 * duration, picks the best audio stream, and takes each tag from the container's dictionary before
 * the stream's.
 */
#include "metadata/FfmpegProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/version.h>
}

#include <memory>

namespace tavlo {

namespace {

// The demuxer library is loaded the first time a file needs it: a command-line
// scan of tagged files never pays for starting FFmpeg.
struct Avformat {
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&av_find_best_stream) findBestStream = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_dict_get) dictGet = nullptr;
    // Checked by probeWithFfmpeg before any pointer is called; tag and InputCloser are only
    // reached after that check.
    bool ok = false;

    static const Avformat &get()
    {
        // The lambda runs once per process, a failed load included: a missing library is not
        // looked for again.
        static const Avformat loaded = [] {
            Avformat a;
            // Kept loaded for the life of the process; functions are looked up once.
            static QLibrary format(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
            // Passing the version major makes QLibrary look for the library matching the headers
            // compiled against.
            static QLibrary util(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
            if (!format.load() || !util.load())
                return a;
            a.openInput = reinterpret_cast<decltype(a.openInput)>(format.resolve("avformat_open_input"));
            a.findStreamInfo = reinterpret_cast<decltype(a.findStreamInfo)>(format.resolve("avformat_find_stream_info"));
            a.findBestStream = reinterpret_cast<decltype(a.findBestStream)>(format.resolve("av_find_best_stream"));
            a.closeInput = reinterpret_cast<decltype(a.closeInput)>(format.resolve("avformat_close_input"));
            a.dictGet = reinterpret_cast<decltype(a.dictGet)>(util.resolve("av_dict_get"));
            a.ok = a.openInput && a.findStreamInfo && a.findBestStream && a.closeInput && a.dictGet;
            return a;
        }();
        return loaded;
    }
};

struct InputCloser {
    // avformat_close_input takes the address of a pointer; here that is the parameter's own copy,
    // so the unique_ptr's pointer is left alone.
    void operator()(AVFormatContext *ctx) const { Avformat::get().closeInput(&ctx); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// A container entry with an empty value is passed over, so the stream's value can fill in; with
// the key in neither, the result is empty.
QString tag(const AVDictionary *container, const AVDictionary *stream, const char *key)
{
    for (const AVDictionary *d : {container, stream}) {
        if (const AVDictionaryEntry *e = Avformat::get().dictGet(d, key, nullptr, 0))
            if (e->value && *e->value)
                return QString::fromUtf8(e->value);
    }
    return {};
}

} // namespace

std::optional<FfmpegTags> probeWithFfmpeg(const QString &path)
{
    const Avformat &av = Avformat::get();
    if (!av.ok)
        return std::nullopt;
    AVFormatContext *raw = nullptr;
    if (av.openInput(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    Input input(raw);
    // Formats without a length in their header are measured from their first packets.
    if (input->duration <= 0 && av.findStreamInfo(input.get(), nullptr) < 0)
        return std::nullopt;
    // A negative result means no audio stream, and the file counts as not probed.
    const int audio = av.findBestStream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        return std::nullopt;
    const AVStream *stream = input->streams[audio];

    FfmpegTags t;
    // e.g. a container duration of 183500000 in AV_TIME_BASE units gives 183.5 s; else a stream
    // duration of 8092800 at a time base of 1/44100 gives the same; with neither, seconds stays 0.
    if (input->duration > 0)
        t.seconds = double(input->duration) / AV_TIME_BASE;
    else if (stream->duration > 0)
        t.seconds = double(stream->duration) * av_q2d(stream->time_base);
    t.fileSize = QFileInfo(path).size();
    const AVDictionary *c = input->metadata;
    const AVDictionary *s = stream->metadata;
    t.title = tag(c, s, "title");
    t.artist = tag(c, s, "artist");
    t.album = tag(c, s, "album");
    t.track = tag(c, s, "track");
    t.year = tag(c, s, "date");
    if (t.year.isEmpty())
        t.year = tag(c, s, "year");
    t.genre = tag(c, s, "genre");
    t.comment = tag(c, s, "comment");
    // Only names with a non-empty value are kept, in this order.
    for (const char *key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                            "REPLAYGAIN_ALBUM_PEAK"})
        if (const QString value = tag(c, s, key); !value.isEmpty())
            t.replayGain.append({QString::fromLatin1(key), value});
    return t;
}

} // namespace tavlo
