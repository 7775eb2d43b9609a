#include "metadata/FfmpegProbe.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <memory>

namespace tavlo {

namespace {

struct InputCloser {
    void operator()(AVFormatContext *ctx) const { avformat_close_input(&ctx); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

QString tag(const AVDictionary *container, const AVDictionary *stream, const char *key)
{
    for (const AVDictionary *d : {container, stream}) {
        if (const AVDictionaryEntry *e = av_dict_get(d, key, nullptr, 0))
            if (e->value && *e->value)
                return QString::fromUtf8(e->value);
    }
    return {};
}

} // namespace

std::optional<FfmpegTags> probeWithFfmpeg(const QString &path)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    Input input(raw);
    // Formats without a length in their header are measured from their first packets.
    if (input->duration <= 0 && avformat_find_stream_info(input.get(), nullptr) < 0)
        return std::nullopt;
    const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        return std::nullopt;
    const AVStream *stream = input->streams[audio];

    FfmpegTags t;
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
    return t;
}

} // namespace tavlo
