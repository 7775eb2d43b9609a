#pragma once

#include "AudioError.h"
#include "AudioFormat.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tavlo {

// What an output pulls its samples from. render() runs on the output's own
// real-time thread.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills `out` with up to `frames` interleaved float frames and returns how
    // many it wrote; the output plays silence for the rest.
    virtual int render(float *out, int frames) = 0;
};

enum class SampleDepth { Int16, Float32 };

struct OutputOptions {
    SampleDepth depth = SampleDepth::Int16;
    // Clipping and conversion done by us rather than by the sound system.
    bool softwareMixing = false;
};

// A running connection from a source to a sound device.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool start(AudioError *error = nullptr) = 0;
    virtual void stop() = 0;
    // A paused output stops pulling; the source keeps its place.
    virtual void setPaused(bool paused) = 0;
    // The device stopped on its own while it should be playing.
    virtual bool hasFailed() const { return false; }
};

// The sound devices of the machine, as PortAudio sees them. Device numbers:
// 0 is "No sound" (a clock that consumes samples in real time), 1..N the
// enabled output devices in the order listed.
class AudioDevices {
public:
    static AudioDevices &instance();
    ~AudioDevices();

    // Names of devices 1..N.
    QStringList names();
    // Re-reads the device list (devices come and go).
    void refresh();
    // Whether device `number` can play `format`.
    bool canOpen(int number, const AudioFormat &format, AudioError *error = nullptr);

    std::unique_ptr<AudioOutput> open(int number, const AudioFormat &format, const OutputOptions &options,
                                      AudioSource &source, AudioError *error = nullptr);

private:
    AudioDevices() = default;
    bool ensureInitialised();
    struct Entry {
        int paIndex;
        QString name;
    };
    std::vector<Entry> m_devices;
    bool m_initialised = false;
    bool m_listed = false;
};

// Consumes samples at the real rate with no sound: device 0.
std::unique_ptr<AudioOutput> makeSilentOutput(const AudioFormat &format, AudioSource &source);

} // namespace tavlo
