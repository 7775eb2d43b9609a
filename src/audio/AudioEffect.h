#pragma once

#include "AudioFormat.h"

#include <QString>

namespace tavlo {

// One stage of a stream's effect chain. prepare() runs on the control thread
// before the effect is handed to the audio thread (it may allocate), and never
// while process() runs. process() runs on the audio thread: it must not block,
// lock or allocate. Settings change from other threads through the effect's
// own lock-free means.
class AudioEffect {
public:
    virtual ~AudioEffect() = default;
    virtual QString name() const = 0;
    // Before the effect first processes a stream of this format.
    virtual void prepare(const AudioFormat &format) = 0;
    // Processes `frames` interleaved frames in place.
    virtual void process(float *samples, int frames) = 0;
};

} // namespace tavlo
