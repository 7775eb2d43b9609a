// Where each format keeps its loudness values: readReplayGain.
#include "metadata/ReplayGain.h"

#include "metadata/ApeTag.h"
#include "metadata/FfmpegProbe.h"
#include "metadata/FlacTags.h"
#include "metadata/Id3v2Tag.h"
#include "metadata/MediaKinds.h"
#include "metadata/OggComments.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

namespace tavlo {

namespace {

// Values `from` has and `into` lacks.
void fillGaps(ReplayGainInfo &into, const ReplayGainInfo &from)
{
    // Fills only the slots that are still empty, so for each slot a value already in into wins
    // over the one in from.
    for (auto member : {&ReplayGainInfo::trackGain, &ReplayGainInfo::trackPeak, &ReplayGainInfo::albumGain,
                        &ReplayGainInfo::albumPeak})
        if (!(into.*member))
            into.*member = from.*member;
}

ReplayGainInfo fromApe(const QString &path)
{
    // No trailing APE tag means no values from this source.
    const std::optional<ApeTag> tag = readTrailingApeTag(path);
    if (!tag)
        return {};
    QList<QPair<QString, QString>> fields;
    for (const ApeItem &item : tag->items) {
        if (!item.isText())
            continue;
        // Several values are kept apart by zero bytes; the first one counts.
        const qsizetype end = item.value.indexOf('\0');
        fields.append({QString::fromUtf8(item.key), QString::fromUtf8(end < 0 ? item.value : item.value.left(end))});
    }
    return replayGainFromFields(fields);
}

ReplayGainInfo fromId3v2(const QString &path)
{
    Id3v2Tag tag;
    // Anything but a loaded tag, including a file with no tag at all, gives empty info.
    if (tag.loadFromFile(path) != Id3v2Tag::LoadResult::Loaded)
        return {};
    QList<QPair<QString, QString>> fields;
    for (const Id3v2Frame &frame : tag.frames()) {
        // Only TXXX frames whose body can be read directly are used; encrypted or compressed ones
        // are skipped.
        if (frame.id != "TXXX" || frame.encrypted || frame.compressed)
            continue;
        if (const auto text = userTextFrame(frame.body))
            fields.append(*text);
    }
    return replayGainFromFields(fields);
}

ReplayGainInfo fromOgg(const QString &path)
{
    const std::optional<OggComments> ogg = readOggComments(path);
    if (!ogg)
        return {};
    // Opus files carry R128 gains in their comments; other Ogg streams use the REPLAYGAIN names.
    if (ogg->codec == OggCodec::Opus)
        return replayGainFromR128(ogg->comments.fields);
    return replayGainFromFields(ogg->comments.fields);
}

} // namespace

ReplayGainInfo readReplayGain(const QString &path)
{
    // Addresses, disc tracks and folders are no files of ours to read.
    if (!QFileInfo(path).isFile())
        return {};
    const QString ext = extensionText(path);
    // Compares the extension text exactly against each listed name.
    auto is = [&ext](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(), [&ext](const char *n) { return ext == QLatin1String(n); });
    };
    // ID3v2 values come first; a trailing APE tag only fills the slots that the ID3v2 tag leaves
    // empty.
    if (is({"mp3", "mp2", "mp1"})) {
        ReplayGainInfo info = fromId3v2(path);
        fillGaps(info, fromApe(path));
        return info;
    }
    // FLAC comments are already name and value pairs, so they go straight to the common parser.
    if (is({"flac", "fla"}))
        return replayGainFromFields(readFlacComments(path));
    if (is({"ogg", "oga", "opus"}))
        return fromOgg(path);
    // For these formats the values are looked for only in a trailing APE tag.
    if (is({"wv", "ape", "mpc", "mp+", "mpp"}))
        return fromApe(path);
    // MP4 and the rest: what FFmpeg's demuxers read.
    if (const std::optional<FfmpegTags> tags = probeWithFfmpeg(path))
        return replayGainFromFields(tags->replayGain);
    // Reached when FFmpeg cannot probe the file.
    return {};
}

} // namespace tavlo
