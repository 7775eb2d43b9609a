#pragma once

#include "Playercore.h"

#include <QList>
#include <QSize>

namespace tavlo::playercore {

// What playbin found in the media once it has prerolled.

// The first video stream's size with square pixels; empty when unknown.
QSize nativeVideoSize(GstElement *playbin);
// Each audio stream named by its title and language where the media tells them.
QList<Playercore::AudioTrack> audioTracks(GstElement *playbin);
// Out of range is ignored.
void selectAudioTrack(GstElement *playbin, int index);

} // namespace tavlo::playercore
