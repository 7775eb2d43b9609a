#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace tavlo {

// Duration and bit rate of a file as MediaInfo measures them. One probe
// serves one thread; opening is the costly part, so each file is opened once.
class MediaInfoProbe {
public:
    enum class Kind { Video, Audio };
    struct Figures {
        qint64 durationSeconds = 0;
        int bitrateKbps = 0;
    };

    MediaInfoProbe();
    ~MediaInfoProbe();
    MediaInfoProbe(const MediaInfoProbe &) = delete;
    MediaInfoProbe &operator=(const MediaInfoProbe &) = delete;

    // The first stream of `kind`: nothing when the file cannot be opened or
    // has no such stream with a length. A stream without a rate of its own
    // takes the whole file's.
    std::optional<Figures> measure(const QString &path, Kind kind);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace tavlo
