#pragma once

#include "AudioError.h"
#include "AudioFormat.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tavlo {

struct AudioStreamInfo {
    // What read() delivers: always stereo float at the file's own sample rate.
    AudioFormat format;
    qint64 totalFrames = 0;     // 0 when the file does not say
    double durationSeconds = 0; // totalFrames / sample rate when that is known
    int bitrateKbps = 0;
    int sourceChannels = 0;
    int sourceSampleRate = 0;
    QString codecName;          // FFmpeg's short name: "mp3", "flac", "pcm_s16le", ...
    qint64 fileSize = 0;
};

// Reads the headers only; needs no output device and may run on any thread.
AudioStreamInfo measureAudio(const QString &path, AudioError *error = nullptr);

// One file's audio as interleaved stereo float frames. Not thread-safe: one
// thread at a time drives a decoder.
class AudioDecoder {
public:
    static std::unique_ptr<AudioDecoder> open(const QString &path, AudioError *error = nullptr);
    ~AudioDecoder();

    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    const AudioStreamInfo &info() const;

    // Fills up to maxFrames frames of out. Returns the frames written, 0 at the
    // end of the stream, -1 once a decoding error has ended it.
    int read(float *out, int maxFrames);

    // The next read() starts exactly at `frame`; the end of the stream is a
    // valid place. False, changing nothing, outside 0..totalFrames (when known);
    // false, and left at the end, when the audio stops short of `frame`.
    bool seek(qint64 frame);

    // Index of the next frame read() delivers.
    qint64 position() const;

private:
    struct Private;
    explicit AudioDecoder(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace tavlo
