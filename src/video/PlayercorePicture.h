#pragma once

#include "Playercore.h"

#include <QSize>

namespace tavlo::playercore {

// The frame the video sink shows, at `native` size (empty: as shown); null
// when there is none.
VideoFrame grabShownFrame(GstElement *playbin, QSize native);

// Image adjustment on a videobalance element.
void applyImageBalance(GstElement *videobalance, const VideoBalance &balance);
VideoBalance currentImageBalance(GstElement *videobalance);

} // namespace tavlo::playercore
