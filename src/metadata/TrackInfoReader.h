#pragma once

#include "metadata/WavFile.h"
#include "playlists/PlaylistEntry.h"

#include <QString>

#include <memory>
#include <optional>

namespace tavlo {

class MediaInfoProbe;
class Options;

// The two extension lists of the file dialogs ("*.avi; *.mkv"), which decide
// what MediaInfo measures.
struct ExtensionLists {
    QString video;
    QString audio;
    static ExtensionLists from(const Options &options);
};

// Adding a file and scanning a folder read the same formats, with small
// differences in how the MPEG bit rate is rounded and which reader serves WMA.
enum class ReadRules { Adding, Scanning };

// Reads what a media file's own format says of it: tags, length and bit rate.
// One reader serves one thread; it holds no state between files apart from
// the MediaInfo handle it reuses.
class TrackInfoReader {
public:
    explicit TrackInfoReader(ExtensionLists lists);
    ~TrackInfoReader();
    TrackInfoReader(const TrackInfoReader &) = delete;
    TrackInfoReader &operator=(const TrackInfoReader &) = delete;

    // Everything adding a file does for a media file: the format's reader,
    // else MediaInfo for the video and audio lists. Nothing for playlists and
    // cue sheets (the caller expands those), for unknown extensions, and for
    // formats whose reader must open the file and could not.
    std::optional<TrackInfo> read(const QString &path);

    // Whether some reader is meant for this file's extension (a playlist or
    // cue sheet counts): when not, adding it gives nothing by its type alone.
    bool hasReaderFor(const QString &path) const;

    // The steps the folder scanner combines.
    struct ChainResult {
        bool matched = false;            // a reader exists for the extension
        std::optional<TrackInfo> info;   // what it gave
    };
    ChainResult readWithTagReader(const QString &path, ReadRules rules);
    std::optional<TrackInfo> measureVideo(const QString &path);
    std::optional<TrackInfo> measureAudio(const QString &path);

    // Re-reads the six tag fields for a rescan. Nothing for formats without a
    // tag reader (WAV, videos) and for files that cannot be opened, so their
    // entries keep what they have.
    struct Tags {
        QString title, artist, album, track, year, genre;
    };
    std::optional<Tags> readTags(const QString &path);

    const ExtensionLists &lists() const { return m_lists; }

private:
    std::optional<TrackInfo> measureWith(const QString &path, bool video);

    ExtensionLists m_lists;
    std::unique_ptr<MediaInfoProbe> m_mediaInfo;
};

// The entry for a file nothing more is known of: its name as title, "-" for
// every tag, no length, 0 kbps.
TrackInfo plainEntry(const QString &path);

// Whether adding this file means reading a list of other files.
bool isPlaylistFile(const QString &ext);

// Whether some reader is meant for this file's extension with these lists.
bool hasReaderFor(const ExtensionLists &lists, const QString &path);

} // namespace tavlo
