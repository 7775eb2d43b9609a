/*
 * Turns a media file path into a TrackInfo row by choosing a reader from the extension. read()
 * tries these in order: the format's own tag reader chosen by branchFor, then MediaInfo for
 * extensions in the video and audio lists, then a CD track header. readWithTagReader and the
 * measure methods expose those same steps one by one. Format readers fill tags, length and bit
 * rate, while MediaInfo results carry only the file name as title. One MediaInfoProbe is created
 * on first use and kept for the reader's lifetime, and readTags reuses the tag-reader step to
 * refresh only the six tag fields.
 */
#include "metadata/TrackInfoReader.h"

#include "metadata/ApeFile.h"
#include "metadata/ApeTag.h"
#include "metadata/AsfFile.h"
#include "metadata/ByteReader.h"
#include "metadata/FfmpegProbe.h"
#include "metadata/FlacTags.h"
#include "metadata/Id3v1Genres.h"
#include "metadata/Id3v1Tag.h"
#include "metadata/Id3v2Tag.h"
#include "metadata/MediaInfoProbe.h"
#include "metadata/MediaKinds.h"
#include "metadata/MpegAudio.h"
#include "metadata/OggVorbis.h"
#include "metadata/WavpackTags.h"
#include "platform/TextFile.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tavlo {

namespace {

// One value per format reader; None means there is no tag reader, so the later steps of read() get
// their turn.
enum class Branch { None, Mpeg, Wma, Ogg, Ape, Flac, WavPack, Wav, Demuxed };

Branch branchFor(const QString &ext)
{
    // Built once, on the first call; an extension missing from the table gives Branch::None, and
    // every Demuxed extension goes through the FFmpeg probe.
    static const QHash<QString, Branch> branches = {
        {"mp3", Branch::Mpeg},     {"mp2", Branch::Mpeg},    {"mp1", Branch::Mpeg},    {"wma", Branch::Wma},
        {"ogg", Branch::Ogg},      {"oga", Branch::Ogg},     {"ape", Branch::Ape},     {"flac", Branch::Flac},
        {"fla", Branch::Flac},     {"wv", Branch::WavPack},  {"wav", Branch::Wav},     {"wave", Branch::Wav},
        {"aac", Branch::Demuxed},  {"mp4", Branch::Demuxed}, {"mpc", Branch::Demuxed}, {"mp+", Branch::Demuxed},
        {"mpp", Branch::Demuxed},  {"spx", Branch::Demuxed}, {"tta", Branch::Demuxed},
    };
    return branches.value(ext, Branch::None);
}

TrackInfo baseEntry(const QString &path)
{
    TrackInfo t;
    t.path = path;
    t.fileName = QFileInfo(path).fileName();
    t.ext = extensionText(path);
    return t;
}

// Tag fields start empty: a format that has no such tag shows nothing.
TrackInfo taggedEntry(const QString &path)
{
    TrackInfo t = baseEntry(path);
    // Overrides whatever defaults TrackInfo holds for these five; title keeps its default until a
    // tag reader sets it.
    t.artist = t.album = t.track = t.year = t.genre = QString();
    return t;
}

// An entry with the six tag fields a reader found, in the list's column order.
TrackInfo taggedEntry(const QString &path, const QString &title, const QString &artist, const QString &album,
                      const QString &track, const QString &year, const QString &genre)
{
    TrackInfo t = baseEntry(path);
    t.title = title;
    t.artist = artist;
    t.album = album;
    t.track = track;
    t.year = year;
    t.genre = genre;
    return t;
}

// The length of a whole second for the bit rate: kbps = bytes / (125 × seconds).
int kbpsFloor(qint64 bytes, qint64 wholeSeconds)
{
    // Bytes × 8 / 1000 / seconds folds to bytes / (125 × seconds), truncated: 5,000,000 bytes over
    // 300 s gives 133 (133.3). A zero length gives 0 instead of dividing by zero.
    return wholeSeconds > 0 ? int(bytes / (125 * wholeSeconds)) : 0;
}

// Same formula on fractional seconds, rounded to nearest: 5,000,000 bytes over 300.9 s is 132.9,
// shown as 133.
int kbpsNearest(qint64 bytes, double seconds)
{
    return seconds > 0 ? int(double(bytes) / (125.0 * seconds) + 0.5) : 0;
}

// ID3v2 first; an APE tag (loudness taggers add one) and then an ID3v1 tag at
// the end fill what it leaves out.
void fillMpegTags(TrackInfo &t, const QString &path)
{
    Id3v2Tag v2;
    if (v2.loadFromFile(path) == Id3v2Tag::LoadResult::Loaded) {
        t.title = v2.title();
        t.artist = v2.artist();
        t.album = v2.album();
        t.track = v2.track();
        t.year = v2.year();
        t.genre = v2.genre();
    }
    // Writes only into an empty field, so ID3v2 values always win and each later source supplies
    // only what the earlier ones lacked.
    auto fill = [](QString &field, const QString &value) {
        if (field.isEmpty())
            field = value;
    };
    if (const std::optional<ApeTag> ape = readTrailingApeTag(path)) {
        fill(t.title, ape->text("Title"));
        fill(t.artist, ape->text("Artist"));
        fill(t.album, ape->text("Album"));
        fill(t.track, ape->text("Track"));
        fill(t.year, ape->text("Year"));
        fill(t.genre, ape->text("Genre"));
    }
    const std::optional<Id3v1Tag> v1 = readId3v1(path);
    if (!v1)
        return;
    fill(t.title, v1->title);
    fill(t.artist, v1->artist);
    fill(t.album, v1->album);
    fill(t.year, v1->year);
    // Track 0 is skipped so the field stays empty instead of showing 0.
    if (v1->track > 0)
        fill(t.track, QString::number(v1->track));
    fill(t.genre, id3v1GenreName(v1->genre));
}

TrackInfo readMpeg(const QString &path, ReadRules rules)
{
    TrackInfo t = taggedEntry(path);
    fillMpegTags(t, path);
    // Read after the tags: an invalid MPEG stream still returns the entry with its tags, but with
    // no length or rate.
    const MpegAudioInfo mpeg = readMpegAudioInfo(path);
    if (!mpeg.valid)
        return t;
    // The frames alone: tags and their pictures are no part of the rate.
    const qint64 bytes = mpeg.audioBytes;
    // Both rules store truncated seconds; only the rate differs. With 4,838,400 audio bytes and
    // 300.9 s, scanning gives 129 (128.6 rounded) while adding gives 128.
    if (rules == ReadRules::Scanning) {
        t.durationSeconds = qint64(mpeg.seconds);
        t.bitrateKbps = kbpsNearest(bytes, mpeg.seconds);
    } else {
        t.durationSeconds = qint64(mpeg.seconds);
        // Whole seconds, then down to an even rate: 129 shows as 128.
        t.bitrateKbps = kbpsFloor(bytes, t.durationSeconds) & ~1;
    }
    return t;
}

TrackInfo readWma(const QString &path)
{
    const AsfTags asf = readAsf(path);
    TrackInfo t = taggedEntry(path, asf.title, asf.author, asf.albumTitle, asf.trackNumber, asf.year, asf.genre);
    t.durationSeconds = asf.durationSeconds;
    // The rate is taken over the whole file size, so headers and tags count toward it; it is then
    // floored to an even value, like the MPEG adding rule.
    t.bitrateKbps = kbpsFloor(QFileInfo(path).size(), asf.durationSeconds) & ~1;
    return t;
}

TrackInfo readOggFile(const QString &path)
{
    const OggInfo ogg = readOgg(path);
    TrackInfo t = taggedEntry(path, ogg.title, ogg.artist, ogg.album, ogg.trackNumber, ogg.date, ogg.genre);
    // The fractional length is truncated to whole seconds; the rate is used as the Ogg reader
    // computed it.
    t.durationSeconds = qint64(ogg.duration);
    t.bitrateKbps = ogg.bitrateKbps;
    return t;
}

// The fixed-width texts of a 128-byte ID3v1 record, up to the first zero byte.
QString recordText(const QByteArray &record, int offset, int width)
{
    // Cut at the first NUL because ID3v1 pads its fields with zeros; trimmed then drops
    // surrounding whitespace.
    QByteArray bytes = record.mid(offset, width);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return decodeText(bytes).trimmed();
}

TrackInfo readApeFile(const QString &path)
{
    TrackInfo t = taggedEntry(path);
    const ApeRead ape = readApe(path);
    // Only a full 128-byte record is read; the offsets follow the ID3v1 layout: title at 3, artist
    // at 33 and album at 63 (30 bytes each), year at 93 (4 bytes), track byte at 126, genre byte
    // at 127.
    if (ape.id3v1Record.size() == 128) {
        const QByteArray &r = ape.id3v1Record;
        t.title = recordText(r, 3, 30);
        t.artist = recordText(r, 33, 30);
        t.album = recordText(r, 63, 30);
        t.year = recordText(r, 93, 4);
        t.track = QString::number(quint8(r.at(126)));
        t.genre = id3v1GenreName(quint8(r.at(127)));
    }
    // Integer division drops the partial second: 245,999 ms gives 245.
    t.durationSeconds = ape.info.lengthMs / 1000;
    t.bitrateKbps = ape.info.averageBitrateKbps;
    return t;
}

TrackInfo readFlacFile(const QString &path)
{
    const FlacRead flac = readFlac(path);
    const FlacTag &tag = flac.tag;
    TrackInfo t = taggedEntry(path, tag.title, tag.artist, tag.album, tag.trackNumber, tag.date, tag.genre);
    const FlacStreamInfo &info = flac.info;
    t.durationSeconds = info.durationSeconds;
    // When the stream info gives no audio byte count, the whole file size is used, tags and
    // pictures included.
    const qint64 audioBytes = info.audioBytes > 0 ? info.audioBytes : QFileInfo(path).size();
    // Bits per second, then kbps, truncated: 30,000,000 bytes over 240 s gives 1000. A zero length
    // leaves the rate at its default.
    if (info.durationSeconds > 0)
        t.bitrateKbps = int(audioBytes * 8 / info.durationSeconds / 1000);
    return t;
}

TrackInfo readWavpackFile(const QString &path)
{
    const WavpackRead wv = readWavpack(path);
    const WavpackTag &tag = wv.tag;
    TrackInfo t = taggedEntry(path, tag.title, tag.artist, tag.album, tag.track, tag.year, tag.genre);
    t.durationSeconds = wv.info.durationSeconds;
    // The library's average is in bits per second; dividing by 1000 truncates, so 1,411,200 gives
    // 1411.
    t.bitrateKbps = wv.info.averageBitrate / 1000;
    return t;
}

TrackInfo readWavFile(const QString &path)
{
    // Starts from plainEntry, so the title is the file name; a file that cannot be opened leaves
    // length and rate unset.
    TrackInfo t = plainEntry(path);
    if (const auto wav = readWavFigures(path)) {
        t.durationSeconds = wav->durationSeconds;
        t.bitrateKbps = wav->bitrateKbps;
    }
    return t;
}

std::optional<TrackInfo> readDemuxed(const QString &path, ReadRules rules)
{
    const std::optional<FfmpegTags> probe = probeWithFfmpeg(path);
    // No probe result gives nullopt, yet readWithTagReader still reports a match, so read() does
    // not go on to MediaInfo for these extensions.
    if (!probe)
        return std::nullopt;
    const FfmpegTags &f = *probe;
    TrackInfo t = taggedEntry(path, f.title, f.artist, f.album, f.track, f.year, f.genre);
    t.durationSeconds = qint64(probe->seconds);
    // The rate is over the whole file size; scanning rounds over the exact length, while adding
    // floors over whole seconds without the even-rate step used for MPEG.
    t.bitrateKbps = rules == ReadRules::Scanning ? kbpsNearest(probe->fileSize, probe->seconds)
                                                 : kbpsFloor(probe->fileSize, t.durationSeconds);
    return t;
}

// A CD track file: the disc's track number and length in CD frames.
std::optional<TrackInfo> readCdTrack(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The track number sits at offset 22 and a frame count at 32; dividing by 75, the CD frames
    // per second, gives whole seconds.
    const QByteArray head = f.read(44);
    TrackInfo t = plainEntry(path);
    t.artist = t.album = QString();
    if (head.size() == 44) {
        t.track = QString::number(le16(head, 22));
        t.durationSeconds = le32(head, 32) / 75;
    } else {
        // A short header still yields an entry, with track "0" and no length.
        t.track = QStringLiteral("0");
    }
    // The fixed CD audio rate: 44,100 samples × 16 bits × 2 channels is 1411.2 kbps.
    t.bitrateKbps = 1411;
    return t;
}

} // namespace

ExtensionLists ExtensionLists::from(const Options &options)
{
    // The braced order is video then audio, matching the struct's member order.
    return {options.text(opt::Associations_vExt), options.text(opt::Associations_aExt)};
}

TrackInfo plainEntry(const QString &path)
{
    TrackInfo t = baseEntry(path);
    // The file name serves as title; duration and rate keep TrackInfo's defaults.
    t.title = t.fileName;
    return t;
}

bool isPlaylistFile(const QString &ext)
{
    // Exact, case-sensitive comparisons: only these five lower-case extensions match.
    return ext == QLatin1String("tvl") || ext == QLatin1String("m3u") || ext == QLatin1String("m3u8") ||
           ext == QLatin1String("pls") || ext == QLatin1String("cue");
}

TrackInfoReader::TrackInfoReader(ExtensionLists lists) : m_lists(std::move(lists)) {}

TrackInfoReader::~TrackInfoReader() = default;

// matched is false only for Branch::None; every other branch reports a match even when its reader
// found nothing, which stops read() from trying MediaInfo.
TrackInfoReader::ChainResult TrackInfoReader::readWithTagReader(const QString &path, ReadRules rules)
{
    const QString ext = extensionText(path);
    switch (branchFor(ext)) {
    case Branch::None:
        return {};
    case Branch::Mpeg:
        return {true, readMpeg(path, rules)};
    case Branch::Wma:
        return {true, readWma(path)};
    case Branch::Ogg:
        return {true, readOggFile(path)};
    case Branch::Ape:
        return {true, readApeFile(path)};
    case Branch::Flac:
        return {true, readFlacFile(path)};
    case Branch::WavPack:
        return {true, readWavpackFile(path)};
    case Branch::Wav:
        return {true, readWavFile(path)};
    case Branch::Demuxed:
        return {true, readDemuxed(path, rules)};
    }
    // Reached only if the switch misses an enum value; it is treated as no match.
    return {};
}

std::optional<TrackInfo> TrackInfoReader::measureWith(const QString &path, bool video)
{
    // Created lazily on the first MediaInfo request, then reused for every later file on this
    // reader.
    if (!m_mediaInfo)
        m_mediaInfo = std::make_unique<MediaInfoProbe>();
    const auto figures =
        m_mediaInfo->measure(path, video ? MediaInfoProbe::Kind::Video : MediaInfoProbe::Kind::Audio);
    if (!figures)
        return std::nullopt;
    // Only length and rate come from MediaInfo; the title is the file name and the tags stay as
    // plainEntry leaves them.
    TrackInfo t = plainEntry(path);
    t.durationSeconds = figures->durationSeconds;
    t.bitrateKbps = figures->bitrateKbps;
    return t;
}

std::optional<TrackInfo> TrackInfoReader::measureVideo(const QString &path)
{
    // Gated by the dialog's video list, so an extension outside it is never measured.
    if (!extensionListContains(m_lists.video, extensionText(path)))
        return std::nullopt;
    return measureWith(path, true);
}

std::optional<TrackInfo> TrackInfoReader::measureAudio(const QString &path)
{
    if (!extensionListContains(m_lists.audio, extensionText(path)))
        return std::nullopt;
    return measureWith(path, false);
}

bool hasReaderFor(const ExtensionLists &lists, const QString &path)
{
    const QString ext = extensionText(path);
    // Counting "cda" keeps this in step with read(), which handles CD track files after the lists.
    return branchFor(ext) != Branch::None || isPlaylistFile(ext) || ext == QLatin1String("cda") ||
           extensionListContains(lists.video, ext) || extensionListContains(lists.audio, ext);
}

bool TrackInfoReader::hasReaderFor(const QString &path) const
{
    return tavlo::hasReaderFor(m_lists, path);
}

std::optional<TrackInfo> TrackInfoReader::read(const QString &path)
{
    const QString ext = extensionText(path);
    if (isPlaylistFile(ext))
        return std::nullopt;
    // Adding rules, so MPEG rates are floored to an even value.
    const ChainResult chain = readWithTagReader(path, ReadRules::Adding);
    if (chain.matched)
        return chain.info;
    // An extension in both lists tries video first and falls back to audio only when the video
    // measurement fails; for an extension in the video list alone, its result, even an empty one,
    // is final.
    if (extensionListContains(m_lists.video, ext))
        if (auto video = measureWith(path, true); video || !extensionListContains(m_lists.audio, ext))
            return video;
    if (extensionListContains(m_lists.audio, ext))
        return measureWith(path, false);
    // Checked after both lists, so a list that names cda sends it to MediaInfo instead.
    if (ext == QLatin1String("cda"))
        return readCdTrack(path);
    return std::nullopt;
}

std::optional<TrackInfoReader::Tags> TrackInfoReader::readTags(const QString &path)
{
    const QString ext = extensionText(path);
    const Branch branch = branchFor(ext);
    // WAV, WMA and unmatched extensions give nothing, as do paths that are not regular files.
    if (branch == Branch::None || branch == Branch::Wav || branch == Branch::Wma || !QFileInfo(path).isFile())
        return std::nullopt;
    // A file that is there but cannot be read would come back with empty fields.
    if (QFile probe(path); !probe.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The tag step also computes length and rate; only the six tag fields are kept.
    const ChainResult chain = readWithTagReader(path, ReadRules::Adding);
    // A demuxed file whose probe failed arrives here with no info.
    if (!chain.info)
        return std::nullopt;
    const TrackInfo &t = *chain.info;
    return Tags{t.title, t.artist, t.album, t.track, t.year, t.genre};
}

} // namespace tavlo
