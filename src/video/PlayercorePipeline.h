#pragma once

#include "GstHandles.h"
#include "PlayercoreAudioFilter.h"
#include "PlayercoreBus.h"
#include "playback/PlaybackEngine.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavlo {

struct PlayercoreSettings;

namespace playercore {

class BluraySource;
struct CdSource;

// Why an item could not be opened or started; Disc: a disc folder that cannot
// be played, told in words; Gone: the player was destroyed meanwhile.
enum class Failure { None, Media, Disc, Output, AudioOutput, Gone };
struct Outcome {
    Failure failure = Failure::None;
    QString text;
    explicit operator bool() const { return failure != Failure::None; }
};

// One item's playbin with the outputs and filters we put into it and the
// watch on its bus, stopped and let go as a whole.
class Pipeline {
public:
    // The pipeline for `uri`, not started: the outputs the settings choose (the
    // chosen audio device only with `useDevice`), our audio filter, image
    // adjustment with the X11 and OpenGL renderers, and `window` (0: none yet) for the
    // picture. Without a video output a file that is not a video by the
    // list still plays its sound. Extras that could not be added are told in
    // `notes`. Null, with the reason in `failure`, when it cannot be built.
    static std::unique_ptr<Pipeline> build(const QString &uri, const PlayercoreSettings &settings, bool video,
                                           bool useDevice, quintptr window, BusListener &listener,
                                           QStringList &notes, Outcome &failure);
    ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    GstElement *playbin() const { return m_playbin.get(); }
    // Null when the effects could not be set up.
    AudioFilter *audioFilter() const { return m_audioFilter.get(); }
    // The image adjustment filter; null with "Auto Detect".
    GstElement *imageBalance() const { return m_imageBalance.get(); }
    BusWatch &bus() { return *m_bus; }

    // An error from an output is that output's failure, any other the media's.
    Failure failureFrom(GstObject *source) const;
    // While the pipeline changes state, the state it is reaching.
    PlaybackEngine::State state() const;
    // The picture goes into `window`, which takes the clicks itself.
    void showIn(quintptr window);
    // Where in the window the picture goes, and a redraw there.
    void placePicture(const QRect &area);
    void redraw();
    void setVolume(double amplitude);

private:
    Pipeline() = default;

    gsthandle::Owned<GstElement> m_playbin, m_videoSink, m_audioSink;
    std::unique_ptr<AudioFilter> m_audioFilter;
    gsthandle::Owned<GstElement> m_imageBalance;
    std::unique_ptr<BusWatch> m_bus;
    std::unique_ptr<CdSource> m_cd; // what the disc source is pointed at, for the playbin's life
    std::unique_ptr<QByteArray> m_dvdDevice;
    std::unique_ptr<BluraySource> m_bluray; // read by the playbin's source until it stops
};

} // namespace playercore
} // namespace tavlo
