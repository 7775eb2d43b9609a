#pragma once

#include "AudioFormat.h"

#include <QString>

namespace tavlo {

// One stage of a stream's effect chain. prepare() and process() run on the
// audio thread: they must not block, lock or allocate. Settings change from
// other threads through the effect's own lock-free means.
class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    virtual QString name() const = 0;
    // Before the first block, and again when the format changes.
    virtual void prepare(const AudioFormat &format) = 0;
    // Processes `frames` interleaved frames in place.
    virtual void process(float *samples, int frames) = 0;
};

} // namespace tavlo
