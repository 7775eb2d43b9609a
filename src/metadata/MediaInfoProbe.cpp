#include "metadata/MediaInfoProbe.h"

#include <MediaInfo/MediaInfo.h>

namespace tavlo {

namespace {
QString fromWide(const MediaInfoLib::String &s)
{
    return QString::fromStdWString(s);
}
} // namespace

struct MediaInfoProbe::Handle {
    MediaInfoLib::MediaInfo info;
};

MediaInfoProbe::MediaInfoProbe() : m_handle(std::make_unique<Handle>())
{
    // Never reach out to the network on a file's behalf.
    m_handle->info.Option(L"Internet", L"No");
}

MediaInfoProbe::~MediaInfoProbe() = default;

std::optional<MediaInfoProbe::Figures> MediaInfoProbe::measure(const QString &path, Kind kind)
{
    MediaInfoLib::MediaInfo &mi = m_handle->info;
    if (mi.Open(path.toStdWString()) == 0)
        return std::nullopt;
    const MediaInfoLib::stream_t stream = kind == Kind::Video ? MediaInfoLib::Stream_Video : MediaInfoLib::Stream_Audio;
    QString bitrate = fromWide(mi.Get(stream, 0, L"BitRate"));
    const QString duration = fromWide(mi.Get(stream, 0, L"Duration"));
    // Opus, and Matroska and WebM written by most muxers, keep no rate per
    // stream: the whole file's rate stands in for it.
    if (bitrate.isEmpty() && !duration.isEmpty())
        bitrate = fromWide(mi.Get(MediaInfoLib::Stream_General, 0, L"OverallBitRate"));
    mi.Close();
    if (bitrate.isEmpty() || duration.isEmpty())
        return std::nullopt;
    Figures f;
    // Either may be a list for mixed-rate streams ("128000 / 96000"); the first counts.
    f.bitrateKbps = int(bitrate.section(u' ', 0, 0).toDouble() / 1000);
    f.durationSeconds = qint64(duration.section(u' ', 0, 0).toDouble() * 0.001);
    return f;
}

} // namespace tavlo
