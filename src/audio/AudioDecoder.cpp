#include "AudioDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

namespace tavlo {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext *p) const { avformat_close_input(&p); }
};
struct CodecCloser {
    void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
struct FrameFreer {
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};
struct PacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwrFreer {
    void operator()(SwrContext *p) const { swr_free(&p); }
};
struct DictFreer {
    void operator()(AVDictionary *p) const { av_dict_free(&p); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

// Custom layouts own an allocated map, so a layout kept past its frame is a copy.
class ChannelLayout {
public:
    ChannelLayout() = default;
    ~ChannelLayout() { av_channel_layout_uninit(&m_layout); }
    ChannelLayout(const ChannelLayout &) = delete;
    ChannelLayout &operator=(const ChannelLayout &) = delete;

    bool assign(const AVChannelLayout &from)
    {
        av_channel_layout_uninit(&m_layout);
        return av_channel_layout_copy(&m_layout, &from) >= 0;
    }
    void setDefault(int channels)
    {
        av_channel_layout_uninit(&m_layout);
        av_channel_layout_default(&m_layout, channels);
    }
    const AVChannelLayout *get() const { return &m_layout; }
    AVChannelLayout *get() { return &m_layout; }

private:
    AVChannelLayout m_layout{};
};

const AVChannelLayout kStereo = AV_CHANNEL_LAYOUT_STEREO;

// Corrupt packets are skipped as the ffmpeg tool does; only a long run of them
// ends the stream.
constexpr int kMaxBadPacketsInARow = 100;
// Enough decoded audio ahead of a seek target for an overlapped transform and
// MP3's bit reservoir to settle.
constexpr qint64 kSeekPreroll = 8192;

void quietLogs()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// iTunes' gapless note on an MP4 (a freeform iTunSMPB tag), in hexadecimal:
// a zero, the encoder's priming, its padding, and the frames of real audio.
struct ItunesGapless {
    qint64 priming = 0;
    qint64 frames = 0;
};

std::optional<ItunesGapless> itunesGapless(const AVDictionary *metadata)
{
    const AVDictionaryEntry *tag = av_dict_get(metadata, "iTunSMPB", nullptr, 0);
    if (!tag || !tag->value)
        return std::nullopt;
    const QList<QByteArray> fields = QByteArray(tag->value).simplified().split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    bool primingOk = false, framesOk = false;
    const qint64 priming = fields[1].toLongLong(&primingOk, 16);
    const qint64 frames = fields[3].toLongLong(&framesOk, 16);
    if (!primingOk || !framesOk || priming < 0 || frames <= 0)
        return std::nullopt;
    return ItunesGapless{priming, frames};
}

struct Input {
    FormatPtr format;
    AVStream *stream = nullptr;
    const AVCodec *codec = nullptr;
    int64_t startTs = 0; // the stream's first timestamp, frame 0
    bool exactLength = false;
    // The decoder reports the samples to skip instead of skipping them.
    bool manualSkips = false;
    // Encoder priming before frame 0 that nothing in the container trims.
    qint64 priming = 0;
    bool mp4 = false;
    std::optional<ItunesGapless> itunes;
};

// FFmpeg ends an edited MP4 where its edit list ends, in the movie's time
// units (often milliseconds), up to a few dozen frames before the last one.
// The sample table itself, read with the edits ignored, has the exact end.
qint64 uneditedSamples(const char *url, int streamIndex, int rate)
{
    AVDictionary *rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "ignore_editlist", "1", 0);
    AVFormatContext *raw = nullptr;
    const int opened = avformat_open_input(&raw, url, nullptr, &rawOptions);
    std::unique_ptr<AVDictionary, DictFreer> options(rawOptions);
    if (opened < 0)
        return 0;
    FormatPtr format(raw);
    if (streamIndex >= int(raw->nb_streams) || raw->streams[streamIndex]->duration <= 0)
        return 0;
    const AVStream *stream = raw->streams[streamIndex];
    return av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
}

AudioError openInput(const QString &path, Input &in, AudioStreamInfo &info)
{
    quietLogs();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable())
        return AudioError::FileOpen;
    info.fileSize = file.size();

    // "file:" keeps a local name such as "http:x.mp3" a file; the whitelist
    // stops playlist-like containers from opening anything but files.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    AVDictionary *rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &rawOptions);
    std::unique_ptr<AVDictionary, DictFreer> options(rawOptions);
    if (opened < 0) {
        if (opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) || opened == AVERROR(EPERM)
            || opened == AVERROR(EISDIR))
            return AudioError::FileOpen;
        return AudioError::FileFormat;
    }
    in.format.reset(raw);

    if (avformat_find_stream_info(raw, nullptr) < 0)
        return AudioError::FileFormat;
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index == AVERROR_DECODER_NOT_FOUND)
        return AudioError::Codec;
    if (index < 0)
        return AudioError::FileFormat;
    AVStream *stream = raw->streams[index];
    const AVCodecParameters *par = stream->codecpar;
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
        return AudioError::FileFormat;
    if (!codec)
        return AudioError::Codec;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (int(i) != index)
            raw->streams[i]->discard = AVDISCARD_ALL;
    }
    in.stream = stream;
    in.codec = codec;
    in.startTs = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

    const int rate = par->sample_rate;
    const AVRational perFrame{1, rate};
    qint64 frames = 0;
    if (stream->duration > 0)
        frames = av_rescale_q(stream->duration, stream->time_base, perFrame);
    else if (raw->duration > 0)
        frames = av_rescale_q(raw->duration, AV_TIME_BASE_Q, perFrame);
    // The MP3 reader counts the encoder delay it skips (its start time) in the length.
    if (frames > 0 && std::strcmp(raw->iformat->name, "mp3") == 0 && stream->start_time > 0)
        frames = std::max<qint64>(0, frames - av_rescale_q(stream->start_time, stream->time_base, perFrame));

    // MP4 edit lists give the exact length, but FFmpeg trims only the priming
    // at the start, not the padding at the end; the decoder stops there itself.
    const bool mp4 = std::strstr(raw->iformat->name, "mp4") != nullptr;
    in.exactLength = frames > 0 && mp4;
    // Without an edit list an iTunes file says it in a tag instead; one whose
    // container already trimmed the priming is as long as the tag's count.
    // (Which of the two applies shows on the first packet.)
    in.mp4 = mp4;
    if (mp4) {
        in.itunes = itunesGapless(raw->metadata);
        if (in.itunes)
            frames = in.itunes->frames;
    }
    // Ogg Vorbis: the last page's position gives the exact length, but FFmpeg
    // counts the first packet (which decodes to nothing) as audio and so cuts
    // the padding it works out from it that much too early, losing the end
    // of the stream. The decoder keeps the end here, and the length cuts it.
    if (frames > 0 && std::strcmp(raw->iformat->name, "ogg") == 0 && par->codec_id == AV_CODEC_ID_VORBIS) {
        in.exactLength = true;
        in.manualSkips = true;
    }

    info.format = AudioFormat{rate, 2};
    info.totalFrames = frames;
    info.durationSeconds = double(frames) / rate;
    // Ogg streams state only the encoder's nominal rate; the file's own
    // average is the truer figure there.
    const bool nominalOnly = std::strcmp(raw->iformat->name, "ogg") == 0;
    const int64_t bitsPerSecond = par->bit_rate > 0 && !nominalOnly ? par->bit_rate : raw->bit_rate;
    info.bitrateKbps = bitsPerSecond > 0 ? int((bitsPerSecond + 500) / 1000) : 0;
    info.sourceChannels = par->ch_layout.nb_channels;
    info.sourceSampleRate = rate;
    info.codecName = QString::fromLatin1(avcodec_get_name(par->codec_id));
    return AudioError::Ok;
}

void report(AudioError *error, AudioError value)
{
    if (error)
        *error = value;
}

} // namespace

AudioStreamInfo measureAudio(const QString &path, AudioError *error)
{
    Input in;
    AudioStreamInfo info;
    const AudioError result = openInput(path, in, info);
    report(error, result);
    return result == AudioError::Ok ? info : AudioStreamInfo{};
}

struct AudioDecoder::Private {
    enum class Next { Frame, End, Error };

    Input in;
    AudioStreamInfo info;
    CodecPtr codec;
    FramePtr frame{av_frame_alloc()};
    PacketPtr packet{av_packet_alloc()};
    int outRate = 0;
    qint64 preroll = 0;

    // The conversion the current frames need.
    SwrPtr swr;
    int swrFormat = AV_SAMPLE_FMT_NONE;
    int swrRate = 0;
    ChannelLayout swrLayout;
    bool direct = false;     // already interleaved stereo float at the output rate
    bool resampling = false; // the stream changed rate midway
    std::vector<const uint8_t *> planes;

    // Resampled frames do not map one to one, so they pass through here.
    std::vector<float> stage;
    int stageFrames = 0;
    int stageOffset = 0;

    bool haveFrame = false;
    int frameOffset = 0; // samples of `frame` already delivered or dropped
    bool inputEnded = false;
    bool readError = false;
    bool ended = false;
    bool failed = false;
    int badPackets = 0;
    qint64 position = 0;

    int64_t firstTs = AV_NOPTS_VALUE; // of the first packet, which may lie before frame 0

    AudioError openCodec();
    bool takeFirstPacket();
    Next nextFrame();
    bool configure(const AVFrame &f);
    void pointPlanes();
    int convert(float *out, int maxFrames);
    bool resampleRest();
    void flushResampler();
    void reset();
    bool seekTo(qint64 target);
    bool rewindTo(qint64 target);
    bool skipPriming();
    void takeMp4Trim();
    bool dropUntil(qint64 target, qint64 at);
    qint64 indexOf(const AVFrame &f) const;
    qint64 outFramesIn(int samples, int rate) const;
};

AudioDecoder::AudioDecoder(std::unique_ptr<Private> p) : d(std::move(p)) {}
AudioDecoder::~AudioDecoder() = default;

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QString &path, AudioError *error)
{
    auto p = std::make_unique<Private>();
    AudioError result = openInput(path, p->in, p->info);
    if (result != AudioError::Ok) {
        report(error, result);
        return nullptr;
    }
    if (!p->frame || !p->packet) {
        report(error, AudioError::Memory);
        return nullptr;
    }
    result = p->openCodec();
    if (result != AudioError::Ok) {
        report(error, result);
        return nullptr;
    }
    p->outRate = p->info.format.sampleRate;
    p->preroll = std::max<qint64>(kSeekPreroll, 2 * qint64(p->in.stream->codecpar->seek_preroll));
    if (!p->takeFirstPacket() || (p->in.priming > 0 && !p->skipPriming())) {
        report(error, AudioError::FileFormat);
        return nullptr;
    }
    report(error, AudioError::Ok);
    return std::unique_ptr<AudioDecoder>(new AudioDecoder(std::move(p)));
}

const AudioStreamInfo &AudioDecoder::info() const
{
    return d->info;
}

qint64 AudioDecoder::position() const
{
    return d->position;
}

int AudioDecoder::read(float *out, int maxFrames)
{
    if (!out || maxFrames <= 0)
        return 0;
    if (d->failed)
        return -1;
    if (d->in.exactLength)
        maxFrames = int(std::min<qint64>(maxFrames, std::max<qint64>(0, d->info.totalFrames - d->position)));
    int written = 0;
    while (written < maxFrames) {
        float *dst = out + 2 * std::size_t(written);
        const int space = maxFrames - written;
        if (d->stageOffset < d->stageFrames) {
            const int n = std::min(space, d->stageFrames - d->stageOffset);
            std::memcpy(dst, d->stage.data() + 2 * std::size_t(d->stageOffset), sizeof(float) * 2 * std::size_t(n));
            d->stageOffset += n;
            written += n;
            continue;
        }
        if (d->haveFrame && d->frameOffset < d->frame->nb_samples) {
            if (d->resampling) {
                if (!d->resampleRest()) {
                    d->failed = true;
                    break;
                }
                continue;
            }
            const int n = d->convert(dst, space);
            if (n < 0) {
                d->failed = true;
                break;
            }
            written += n;
            continue;
        }
        d->haveFrame = false;
        if (d->ended)
            break;
        const Private::Next next = d->nextFrame();
        if (next == Private::Next::End) {
            d->ended = true;
            d->flushResampler();
        } else if (next == Private::Next::Error) {
            d->failed = true;
            break;
        }
    }
    d->position += written;
    if (written == 0 && d->failed)
        return -1;
    return written;
}

bool AudioDecoder::seek(qint64 frame)
{
    const qint64 total = d->info.totalFrames;
    if (frame < 0 || (total > 0 && frame > total))
        return false;
    if (d->seekTo(frame))
        return true;
    d->ended = true;
    d->haveFrame = false;
    return false;
}

AudioError AudioDecoder::Private::openCodec()
{
    codec.reset(avcodec_alloc_context3(in.codec));
    if (!codec)
        return AudioError::Memory;
    AVCodecContext *ctx = codec.get();
    if (avcodec_parameters_to_context(ctx, in.stream->codecpar) < 0)
        return AudioError::Codec;
    // Lets the decoder move timestamps past the samples it trims.
    ctx->pkt_timebase = in.stream->time_base;
    // The engine runs one decoder per stream on its own thread.
    ctx->thread_count = 1;
    // Decoders that can deliver interleaved float then need no conversion.
    ctx->request_sample_fmt = AV_SAMPLE_FMT_FLT;
    if (in.manualSkips)
        ctx->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    return avcodec_open2(ctx, in.codec, nullptr) < 0 ? AudioError::Codec : AudioError::Ok;
}

// Hands the stream's first packet to the decoder, noting where it lies:
// rewinding must come back to it, not to frame 0, which priming packets
// may precede.
bool AudioDecoder::Private::takeFirstPacket()
{
    for (;;) {
        const int r = av_read_frame(in.format.get(), packet.get());
        if (r < 0)
            return r == AVERROR_EOF;
        if (packet->stream_index == in.stream->index)
            break;
        av_packet_unref(packet.get());
    }
    firstTs = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (in.mp4)
        takeMp4Trim();
    const int r = avcodec_send_packet(codec.get(), packet.get());
    av_packet_unref(packet.get());
    if (r < 0 && r != AVERROR(EAGAIN))
        ++badPackets;
    return true;
}

AudioDecoder::Private::Next AudioDecoder::Private::nextFrame()
{
    AVCodecContext *ctx = codec.get();
    for (;;) {
        int r = avcodec_receive_frame(ctx, frame.get());
        if (r >= 0) {
            badPackets = 0;
            if (frame->nb_samples <= 0)
                continue;
            if (!configure(*frame))
                return Next::Error;
            frameOffset = 0;
            if (in.manualSkips) {
                // Only the skip at the start is taken; the end is the length's.
                if (const AVFrameSideData *skip = av_frame_get_side_data(frame.get(), AV_FRAME_DATA_SKIP_SAMPLES);
                    skip && skip->size >= 4) {
                    const int start = int(AV_RL32(skip->data));
                    if (start >= frame->nb_samples)
                        continue;
                    frameOffset = std::max(0, start);
                }
            }
            haveFrame = true;
            return Next::Frame;
        }
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && inputEnded))
            return readError ? Next::Error : Next::End;
        if (r != AVERROR(EAGAIN)) {
            if (r == AVERROR(ENOMEM) || ++badPackets > kMaxBadPacketsInARow)
                return Next::Error;
            continue;
        }

        r = av_read_frame(in.format.get(), packet.get());
        if (r == AVERROR(EAGAIN))
            continue;
        if (r < 0) {
            // A damaged tail ends the audio like the end of the file does;
            // a failing disk is an error once the decoder has given back what it holds.
            if (r != AVERROR_EOF && r != AVERROR_INVALIDDATA)
                readError = true;
            inputEnded = true;
            avcodec_send_packet(ctx, nullptr);
            continue;
        }
        if (packet->stream_index == in.stream->index)
            r = avcodec_send_packet(ctx, packet.get());
        else
            r = 0;
        av_packet_unref(packet.get());
        if (r < 0 && r != AVERROR(EAGAIN)) {
            if (r == AVERROR(ENOMEM) || ++badPackets > kMaxBadPacketsInARow)
                return Next::Error;
        }
    }
}

bool AudioDecoder::Private::configure(const AVFrame &f)
{
    const int rate = f.sample_rate > 0 ? f.sample_rate : outRate;
    ChannelLayout layout;
    const int channels = f.ch_layout.nb_channels;
    if (channels <= 0)
        return false;
    // A single channel is mono whatever the file calls it, so it reaches both sides.
    if (channels == 1 || f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        layout.setDefault(channels);
    else if (!layout.assign(f.ch_layout))
        return false;

    if (f.format == swrFormat && rate == swrRate
        && av_channel_layout_compare(layout.get(), swrLayout.get()) == 0)
        return true;

    swr.reset();
    swrFormat = AV_SAMPLE_FMT_NONE;
    resampling = rate != outRate;
    direct = !resampling && f.format == AV_SAMPLE_FMT_FLT
        && av_channel_layout_compare(layout.get(), &kStereo) == 0;
    if (!direct) {
        SwrContext *raw = nullptr;
        // Takes its layouts by non-const pointer, though it only copies them.
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, outRate, layout.get(),
                                AVSampleFormat(f.format), rate, 0, nullptr) < 0)
            return false;
        swr.reset(raw);
        // Mono plays at its own level on both sides rather than 3 dB down.
        static const double monoToBoth[2] = {1.0, 1.0};
        if (channels == 1 && swr_set_matrix(raw, monoToBoth, 1) < 0)
            return false;
        if (swr_init(raw) < 0)
            return false;
    }
    swrFormat = f.format;
    swrRate = rate;
    swrLayout.assign(*layout.get());
    planes.assign(std::size_t(channels), nullptr);
    return true;
}

// Points `planes` at the unused part of the current frame.
void AudioDecoder::Private::pointPlanes()
{
    const AVFrame &f = *frame;
    const AVSampleFormat format = AVSampleFormat(f.format);
    const std::size_t skip = std::size_t(frameOffset) * std::size_t(av_get_bytes_per_sample(format));
    if (av_sample_fmt_is_planar(format)) {
        for (std::size_t c = 0; c < planes.size(); ++c)
            planes[c] = f.extended_data[c] + skip;
    } else {
        planes[0] = f.extended_data[0] + skip * planes.size();
    }
}

// Converts from the current frame straight into the caller's buffer.
int AudioDecoder::Private::convert(float *out, int maxFrames)
{
    const AVFrame &f = *frame;
    const int n = std::min(maxFrames, f.nb_samples - frameOffset);
    if (direct) {
        std::memcpy(out, reinterpret_cast<const float *>(f.extended_data[0]) + 2 * std::size_t(frameOffset),
                    sizeof(float) * 2 * std::size_t(n));
        frameOffset += n;
        return n;
    }
    pointPlanes();
    uint8_t *dst = reinterpret_cast<uint8_t *>(out);
    const int done = swr_convert(swr.get(), &dst, n, planes.data(), n);
    if (done < 0)
        return -1;
    frameOffset += n;
    return done;
}

bool AudioDecoder::Private::resampleRest()
{
    const AVFrame &f = *frame;
    pointPlanes();
    const int n = f.nb_samples - frameOffset;
    const int room = swr_get_out_samples(swr.get(), n);
    if (room < 0)
        return false;
    if (stage.size() < 2 * std::size_t(room))
        stage.resize(2 * std::size_t(room));
    uint8_t *dst = reinterpret_cast<uint8_t *>(stage.data());
    const int done = swr_convert(swr.get(), &dst, room, planes.data(), n);
    if (done < 0)
        return false;
    frameOffset = f.nb_samples;
    stageFrames = done;
    stageOffset = 0;
    return true;
}

void AudioDecoder::Private::flushResampler()
{
    if (!resampling || !swr)
        return;
    const int room = swr_get_out_samples(swr.get(), 0);
    if (room <= 0)
        return;
    if (stage.size() < 2 * std::size_t(room))
        stage.resize(2 * std::size_t(room));
    uint8_t *dst = reinterpret_cast<uint8_t *>(stage.data());
    const int done = swr_convert(swr.get(), &dst, room, nullptr, 0);
    stageFrames = std::max(0, done);
    stageOffset = 0;
}

void AudioDecoder::Private::reset()
{
    avcodec_flush_buffers(codec.get());
    if (resampling) {
        // Drops the resampler's history along with the old position.
        swr.reset();
        swrFormat = AV_SAMPLE_FMT_NONE;
    }
    stageFrames = stageOffset = 0;
    haveFrame = false;
    frameOffset = 0;
    inputEnded = readError = ended = failed = false;
    badPackets = 0;
}

qint64 AudioDecoder::Private::indexOf(const AVFrame &f) const
{
    const int64_t ts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
    if (ts == AV_NOPTS_VALUE)
        return -1;
    return av_rescale_q(ts - in.startTs, in.stream->time_base, AVRational{1, outRate});
}

qint64 AudioDecoder::Private::outFramesIn(int samples, int rate) const
{
    return rate == outRate ? samples : av_rescale(samples, outRate, rate);
}

bool AudioDecoder::Private::seekTo(qint64 target)
{
    qint64 back = preroll;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const qint64 from = target - back;
        if (from <= 0)
            break;
        reset();
        const int64_t ts = in.startTs + av_rescale_q(from, AVRational{1, outRate}, in.stream->time_base);
        if (av_seek_frame(in.format.get(), in.stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0)
            break;
        if (nextFrame() != Next::Frame)
            break;
        const qint64 at = indexOf(*frame);
        if (at < 0)
            break;
        if (at <= from)
            return dropUntil(target, at);
        // The container's index put us too late: ask for an earlier point.
        back = 2 * back + (at - from) + 1;
    }
    return rewindTo(target);
}

// Decodes from the first frame, which is frame 0 by definition, as a plain
// sequential read would.
bool AudioDecoder::Private::rewindTo(qint64 target)
{
    reset();
    // A fresh decoder, not a flushed one: some keep state that a flush leaves
    // (AAC's noise generator), and from the start the audio must come out as
    // it did the first time.
    if (openCodec() != AudioError::Ok) {
        failed = true;
        return false;
    }
    AVFormatContext *fmt = in.format.get();
    const int64_t ts = firstTs != AV_NOPTS_VALUE ? firstTs : in.startTs;
    if (av_seek_frame(fmt, in.stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0
        && avformat_seek_file(fmt, in.stream->index, INT64_MIN, ts, ts, 0) < 0)
        return false;
    const Next next = nextFrame();
    if (next != Next::Frame) {
        position = 0;
        return next == Next::End && target == 0;
    }
    return dropUntil(target, -in.priming);
}

// Where an MP4's audio starts and ends. An edit list trims the priming
// (FFmpeg tells how much on the first packet); its exact end is then the
// sample table's, unless the edit cuts more than its own rounding away, and
// then the edit holds. With no edit list, iTunes' note tells both. Only for
// playing: measuring a file for a list need not open it twice.
void AudioDecoder::Private::takeMp4Trim()
{
    size_t size = 0;
    const uint8_t *skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
    const qint64 trimmed = skip && size >= 4 ? qint64(AV_RL32(skip)) : 0;
    if (trimmed == 0 && in.itunes) {
        in.priming = in.itunes->priming;
        in.startTs += av_rescale_q(in.priming, AVRational{1, outRate}, in.stream->time_base);
        return;
    }
    if (trimmed == 0 || in.itunes || info.totalFrames <= 0)
        return;
    const qint64 exact = uneditedSamples(in.format->url, in.stream->index, outRate) - trimmed;
    const qint64 rounding = std::max(1, outRate / 500); // 2 ms
    if (exact > 0 && std::abs(exact - info.totalFrames) <= rounding) {
        info.totalFrames = exact;
        info.durationSeconds = double(exact) / outRate;
    }
}

// Leaves the decoder at frame 0, past the priming the first frames hold.
bool AudioDecoder::Private::skipPriming()
{
    if (nextFrame() != Next::Frame)
        return false;
    return dropUntil(0, -in.priming);
}

// `frame` holds audio from index `at` on; skips to `target` without converting.
bool AudioDecoder::Private::dropUntil(qint64 target, qint64 at)
{
    for (;;) {
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : outRate;
        const qint64 length = outFramesIn(frame->nb_samples, rate);
        if (target < at + length) {
            const qint64 skip = target - at;
            frameOffset = int(rate == outRate ? skip : av_rescale(skip, rate, outRate));
            position = target;
            return true;
        }
        at += length;
        const Next next = nextFrame();
        if (next != Next::Frame) {
            haveFrame = false;
            ended = true;
            failed = next == Next::Error;
            position = at;
            // Sitting at the very end is a valid place to be.
            return next == Next::End && at == target;
        }
    }
}

} // namespace tavlo
