#pragma once

#include "playback/PlaybackEngine.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>

typedef struct _GstElement GstElement;

namespace tavlo {

// One picture, RGBX 8 bits a channel (QImage::Format_RGBX8888 reads it as it is).
struct VideoFrame {
    QSize size;
    int bytesPerLine = 0;
    QByteArray pixels;
    bool isNull() const { return size.isEmpty(); }
};

// Colour controls in videobalance's own units; the defaults leave the picture
// untouched.
struct VideoBalance {
    double brightness = 0.0; // -1 .. 1
    double contrast = 1.0;   // 0 .. 2
    double hue = 0.0;        // -1 .. 1
    double saturation = 1.0; // 0 .. 2
    bool operator==(const VideoBalance &) const = default;
};

// Image adjustment slider positions (0 .. 100, clamped) to colour controls,
// each linear over its whole range, so 50 leaves the picture as it is.
VideoBalance balanceFor(int brightness, int contrast, int hue, int saturation);

struct PlayercoreSettings {
    // 0 automatic (glimagesink when it works, else ximagesink), 1 X11
    // (xvimagesink, else ximagesink), 2 OpenGL (glimagesink).
    int videoRenderer = 0;
    // "Deinterlacing", used with renderer 2 only: 0 Bob on interlaced
    // content, 1 Bob always, 2 none, 3 Half Interlace on interlaced content,
    // 4 Half Interlace always (see PlayercoreDeinterlace.h).
    int deinterlacing = 0;
    // Which files count as video, by whole extension.
    QString videoExtensions = QStringLiteral("*.avi; *.mkv");
    // Our equalizer in the audio path; its sliders and "On", in dB as the
    // audio engine takes them.
    bool equalizer = true;
    std::array<int, 18> gains{};
    bool equalizerOn = false;
    // Reverb sliders: gain -96000..0 (x0.001 dB), high-frequency ratio
    // 1..999000 (x0.001), time 1..3000000 (x0.001 ms).
    bool reverb = false;
    int reverbGain = 0;
    int reverbFrequency = 1;
    int reverbTime = 1000000;
    // A name from Playercore::audioDevices(); empty or "Default" for the default output.
    QString audioDevice;
    // Hundredths of a dB: -10000 silence .. 0 full.
    int volume = 0;
    // A DVD's preferred languages, two-letter codes, first first; the
    // navigator picks the menus and streams by them as the disc starts.
    QStringList dvdLanguages;
    // The item's loudness correction, an amplitude multiplying the volume
    // (0 .. 10, the volume element's range).
    double gain = 1.0;
    // Headless runs and tests: element names or gst-launch style bin
    // descriptions used in place of the chosen outputs.
    QString videoSinkOverride;
    QString audioSinkOverride;
};

// Plays one file, URL, DVD or Blu-ray folder through a GStreamer playbin, from
// open to destruction. Times are in milliseconds.
class Playercore : public PlaybackEngine {
    Q_OBJECT
public:
    explicit Playercore(QObject *parent = nullptr);
    // What open(const OpenRequest &) uses: the settings and where the picture goes.
    Playercore(const PlayercoreSettings &settings, quintptr window, int width, int height,
               QObject *parent = nullptr);
    ~Playercore() override;

    EngineKind kind() const override { return EngineKind::Video; }

    // Builds the pipeline, prerolls (the Qt event loop keeps running meanwhile;
    // every other call is ignored until it returns), places the video in
    // `window` (0: none yet), sets the volume and runs. False on a real
    // failure, after renderFailed (the item cannot be played) or warning (the
    // output could not be set up, or a Blu-ray folder cannot be played: why,
    // in words). Extras that fail (equalizer, reverb, the
    // chosen audio device) are reported through warning and playback goes on.
    bool open(const QString &path, bool dvd, const PlayercoreSettings &settings, quintptr window = 0,
              int width = 0, int height = 0);
    // The same with the settings and window given at construction; then the
    // balance, and the start position once the item runs.
    bool open(const OpenRequest &request) override;
    bool isOpening() const;
    // Gapless: an audio file after an audio file, handed to playbin as the
    // playing one is about to finish.
    bool setNext(const OpenRequest &request) override;
    void clearNext() override;
    // The navigator while a DVD plays.
    DiscNavigation *disc() override;

    // By the extension list of the settings; a DVD or Blu-ray folder always is.
    bool isVideo() const;
    // The media has a video stream.
    bool hasVideo() const;
    // Native size with square pixels; empty when unknown.
    QSize videoSize() const;

    // Resumes a paused item; reopens the last one when stopped.
    void playOrResume();
    bool play() override;
    void togglePause();
    void pause() override;
    // Takes the pipeline down; playOrResume opens the item again.
    void stop() override;
    // While the pipeline changes state, the state it is reaching.
    State state() const override;

    qint64 position() const override;
    qint64 length() const override;
    // Accurate; position() reports the target until the seek has landed.
    bool seek(qint64 ms) override;
    // Playback speed, 1.0 normal; kept through later seeks. False when the
    // pipeline refused it.
    bool setRate(double rate);
    double rate() const;

    // Hundredths of a dB: -10000 is silence, anything else 10^(v/2000) of full scale.
    void setAttenuation(int hundredthsDb);
    // The same as an amplitude (0 is silence), to the nearest hundredth of a dB.
    void setVolume(double amplitude) override;
    double volume() const override;
    static int attenuationFor(double amplitude);
    static double amplitudeFor(int hundredthsDb);
    // -10000 (left only) .. 10000 (right only).
    void setBalance(int balance) override;
    void setGain(double gain) override;
    void applyEqualizer(const std::array<int, 18> &gains, bool on);
    void applyReverb(const PlayercoreSettings &settings);

    void attachWindowed(quintptr window, int width, int height);
    // Places the picture in a width x height window; see fitVideoRect (VideoGeometry.h).
    void fitVideo(int width, int height, int zoomMargin, int offsetX, int offsetY);
    // The picture fills the window: for windows that are themselves placed to fit it.
    void fillWindow(int width, int height);

    // Image adjustment slider positions, see balanceFor. Ignored without video.
    void setImageAdjustment(int brightness, int contrast, int hue, int saturation);
    // Back to the middle of every range.
    void resetImageAdjustment();
    // As the picture is adjusted now; the defaults without video.
    VideoBalance imageAdjustment() const;

    // The frame on screen; null when there is none.
    VideoFrame grabCurrentImage() const;

    // The elements in the pipeline, bins included, our equalizer left out: each
    // by its name, or by its path below the pipeline ("playsink/abin/aconv/conv")
    // where the name is not unique. Both forms are accepted below.
    QStringList filterNames() const;
    // Readable properties of the named element, values as Qt types (enums by nick).
    QList<QPair<QString, QVariant>> elementProperties(const QString &name) const;
    // False for an unknown element or property, a read-only one, or a value
    // that does not fit it.
    bool setElementProperty(const QString &name, const QString &property, const QVariant &value);

    struct AudioTrack {
        int index;
        QString name;
        bool current;
    };
    QList<AudioTrack> audioTracks() const;
    void selectAudioTrack(int index);

    // True once for each time the media played to its end (ended() says so too).
    bool pollEndOfMedia();

    // Output device names, "Default" first.
    static QStringList audioDevices();

    // The playbin, for tools and tests; null before open. Owned by this object.
    GstElement *pipeline() const;

signals:
    void renderFailed(const QString &path);
    void warning(const QString &text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavlo
