#pragma once

#include "GstHandles.h"

#include <QString>
#include <QStringList>

namespace tavlo {

struct PlayercoreSettings;

// Internals of Playercore.
namespace playercore {

// The video output the settings choose, falling back as the renderer allows;
// null with the reason in `problem` when none works.
gsthandle::Owned<GstElement> makeVideoSink(const PlayercoreSettings &settings, QString *problem);
// The audio output the settings choose: the chosen device only with
// `useDevice` (a missing one is told in `notes` and the default used); null
// with the reason in `problem` when none can be made.
gsthandle::Owned<GstElement> makeAudioSink(const PlayercoreSettings &settings, bool useDevice, QStringList &notes,
                                           QString *problem);
// `sink` behind a volume element of ours, in a bin for playbin's "audio-sink",
// so that playsink moves our volume and adds none of its own; `sink` as it is
// when the two cannot be joined.
gsthandle::Owned<GstElement> behindOwnVolume(gsthandle::Owned<GstElement> sink);
// An output device other than the default is chosen, and no override replaces it.
bool usesChosenDevice(const PlayercoreSettings &settings);
// Display names of the audio output devices, "Default" first.
QStringList audioDeviceNames();

} // namespace playercore
} // namespace tavlo
