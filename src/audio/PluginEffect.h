#pragma once

#include "AudioEffect.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace tavlo {

// One control input port of an effect plug-in, in the port's own units at the
// sample rate the effect is prepared for.
struct PluginControl {
    int port = 0;
    QString name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool toggled = false;     // off at 0, on at 1
    bool integer = false;     // whole numbers only
    bool logarithmic = false; // only set when both bounds are above zero
    bool sampleRateRelative = false;
};

// Whole numbers of an integer control lie in [ceil(minimum), floor(maximum)].
float clampControlValue(const PluginControl &control, float value);

// What the LADSPA and LV2 effects share: the stereo road into the plug-in's
// mono or stereo audio ports, and control values that any thread may change.
//
// Threading: prepare() runs on the control thread before the effect is handed
// to the audio thread and never while process() runs; it creates the plug-in
// instances, so it may load and allocate. process() runs on the audio thread
// and neither locks nor allocates: it copies the current control values into
// the ports at the start of every block and runs the instances. setControl(),
// control() and controls() may be called from any thread but the audio thread.
class PluginEffect : public AudioEffect {
public:
    // The longest run handed to a plug-in; process() splits longer calls.
    static constexpr int kBlockFrames = 1024;

    ~PluginEffect() override;

    QString name() const override { return m_name; }
    // 1: one instance per channel; 2: one instance for the stereo pair.
    int pluginChannels() const { return m_pluginChannels; }

    std::vector<PluginControl> controls() const;
    // NaN for a port that is not a control input.
    float control(int port) const;
    // Clamps to the control's range; false for a port that is not a control input.
    bool setControl(int port, float value);
    void resetControls();

    void prepare(const AudioFormat &format) final;
    // Leaves the samples untouched while no instance runs.
    void process(float *samples, int frames) final;

    // Instances running after the last prepare(); 0 when the plug-in refused
    // the format or could not be instantiated.
    int instanceCount() const { return m_instances; }

protected:
    PluginEffect(QString name, int pluginChannels, std::vector<PluginControl> controls);

    // The controls at `sampleRate` (bounds of rate-relative ports differ).
    virtual std::vector<PluginControl> describeControls(int sampleRate) const = 0;
    // Creates and activates `count` instances with every port connected:
    // instance i reads audioIn() and writes audioOut() of channel i (mono
    // plug-ins) or of channels 0 and 1 (stereo), and reads its control inputs
    // from controlValues(i). False, with nothing left behind, on failure.
    virtual bool createInstances(int count, int sampleRate) = 0;
    virtual void destroyInstances() = 0;
    // Runs every instance over `frames` frames (audio thread).
    virtual void runInstances(int frames) = 0;

    float *audioIn(int channel) { return m_audio.data() + channel * kBlockFrames; }
    float *audioOut(int channel) { return m_audio.data() + (2 + channel) * kBlockFrames; }
    // The control inputs of `instance`, in the order of controls().
    float *controlValues(int instance) { return m_controlPorts.data() + instance * m_controlCount; }

    // Derived classes call this from their destructor: instances must go
    // while the derived object still exists.
    void releaseInstances();

private:
    int slotOf(int port) const;

    QString m_name;
    int m_pluginChannels;
    int m_controlCount;
    std::unique_ptr<std::atomic<float>[]> m_values;
    mutable QMutex m_metaMutex; // guards m_controls and m_sampleRate
    std::vector<PluginControl> m_controls;
    int m_sampleRate = 0;

    int m_channels = 0;
    int m_instances = 0;
    std::vector<float> m_audio;        // 2 inputs then 2 outputs, kBlockFrames each
    std::vector<float> m_controlPorts; // m_controlCount per instance
};

} // namespace tavlo
