#pragma once

#include <gst/gst.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavlo::playercore {

// A disc track as playbin gets it: "cdda://N" as the address, and the drive
// or CD image the source is to read, which the address cannot carry (the CD
// sources ignore a fragment that is a path).
struct CdSource {
    QByteArray uri;
    QByteArray device;
    int track = 0;
};

// The source for an entry's "cdda://N#DEVICE"; nothing for any other address.
std::optional<CdSource> cdSourceFor(const QString &address);

// cdda:// addresses go to libcdio's source, which reads BIN/CUE images as
// well as drives; by rank GStreamer would pick cdparanoia's, which reads
// drives only.
void preferImageReadingCdSource();

// Points playbin's freshly made source at the track's device.
void setUpCdSource(GstElement *source, const CdSource &cd);

} // namespace tavlo::playercore
