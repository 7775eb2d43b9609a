#pragma once

namespace tavlo {

// The engine works on interleaved 32-bit float frames; streams are stereo at
// the sample rate of their file.
struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;

    bool operator==(const AudioFormat &) const = default;
};

} // namespace tavlo
