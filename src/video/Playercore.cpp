#include "Playercore.h"

#include "Bluray.h"
#include "GstHandles.h"
#include "DvdDisc.h"
#include "PlayercoreDvd.h"
#include "PlayercoreElements.h"
#include "PlayercoreGapless.h"
#include "PlayercoreOutputs.h"
#include "PlayercorePicture.h"
#include "PlayercorePipeline.h"
#include "PlayercorePreroll.h"
#include "PlayercoreStreams.h"
#include "VideoGeometry.h"
#include "metadata/MediaKinds.h"
#include "playlists/PlaylistEntry.h"
#include "playlists/PlaylistFiles.h"

#include <gst/gst.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <cmath>

// The engine's state and the order of opening live here. Beside it: the
// pipeline and its parts (PlayercorePipeline, PlayercoreOutputs,
// PlayercoreAudioFilter), its bus (PlayercoreBus, PlayercorePreroll), and what
// is asked of a running pipeline (PlayercoreStreams, PlayercorePicture,
// PlayercoreElements).

namespace tavlo {

namespace {

using gsthandle::ensureGstreamer;
using playercore::BusEvent;
using playercore::Failure;
using playercore::Outcome;

QString uriFor(const QString &path, bool dvd)
{
    if (dvd) {
        if (path.startsWith(QLatin1String("dvd://")))
            return path;
        return QStringLiteral("dvd://") + dvd::location(path);
    }
    if (gst_uri_is_valid(path.toUtf8().constData()))
        return path;
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    return QString::fromUtf8(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded());
}

constexpr qint64 kSeekPatienceMs = 2000;

// The DVD source takes its preferred languages from the process's language
// list as it starts, and from nowhere else: the list is set for the open only.
class ScopedLanguages {
public:
    explicit ScopedLanguages(const QStringList &codes)
    {
        if (codes.isEmpty())
            return;
        m_set = true;
        const char *was = g_getenv("LANGUAGE");
        m_had = was != nullptr;
        if (was)
            m_previous = was;
        g_setenv("LANGUAGE", codes.join(u':').toLatin1().constData(), TRUE);
    }
    ~ScopedLanguages()
    {
        if (!m_set)
            return;
        if (m_had)
            g_setenv("LANGUAGE", m_previous.constData(), TRUE);
        else
            g_unsetenv("LANGUAGE");
    }
    ScopedLanguages(const ScopedLanguages &) = delete;
    ScopedLanguages &operator=(const ScopedLanguages &) = delete;

private:
    bool m_set = false;
    bool m_had = false;
    QByteArray m_previous;
};

} // namespace

// ---------------------------------------------------------------------------

struct Playercore::Private final : playercore::BusListener {
    explicit Private(Playercore *owner) : q(owner)
    {
        exposeTimer.setSingleShot(true);
        QObject::connect(&exposeTimer, &QTimer::timeout, owner, [this] {
            if (pipe && hasVideo)
                pipe->redraw();
            if (--exposesLeft > 0)
                exposeTimer.start();
        });
    }

    Playercore *q;
    std::unique_ptr<playercore::Pipeline> pipe;
    std::unique_ptr<playercore::DvdNavigator> navigator; // while a DVD plays

    QString path;
    bool dvd = false;
    PlayercoreSettings settings;
    quintptr window = 0;
    QSize windowSize;
    bool opening = false;
    bool video = false;
    bool hasVideo = false;
    QSize videoSize;
    bool endOfMedia = false;
    bool failedWhilePlaying = false;
    // A stream plays what it has as soon as it can, so that one that sends a
    // burst and pauses still starts; once its buffer has been full, running
    // low holds it still until it is full again. A live one plays as it comes.
    bool live = false;
    int bufferPercent = 100;
    bool bufferWasFull = false;
    bool heldForBuffer = false; // paused by us, to play once the buffer is full
    qint64 pendingSeek = -1; // ms
    double rate = 1.0;
    QElapsedTimer seekClock;
    mutable qint64 lastPosition = 0; // ms
    QTimer exposeTimer;
    int exposesLeft = 0;

    playercore::Preroll preroll;
    QString missingPlugin;
    // Gapless play of audio files: what playbin goes on with.
    playercore::NextUri nextUri;
    QString nextPath;
    double nextGain = 1.0;

    bool busy() const { return opening || !pipe; }
    GstElement *playbin() const { return pipe ? pipe->playbin() : nullptr; }
    playercore::AudioFilter *audioFilter() const { return pipe ? pipe->audioFilter() : nullptr; }
    PlaybackEngine::State pipelineState() const { return pipe ? pipe->state() : State::Stopped; }

    void teardown()
    {
        exposeTimer.stop();
        navigator.reset();
        pipe.reset();
        nextUri.reset();
        nextPath.clear();
        hasVideo = false;
        videoSize = {};
        endOfMedia = false;
        failedWhilePlaying = false;
        live = false;
        bufferPercent = 100;
        bufferWasFull = false;
        heldForBuffer = false;
        pendingSeek = -1;
        lastPosition = 0;
        rate = 1.0;
        missingPlugin.clear();
    }

    void onBusEvent(const BusEvent &event) override
    {
        switch (event.kind) {
        case BusEvent::Kind::Error:
            if (opening) {
                preroll.failed(classify(event));
            } else if (!failedWhilePlaying) {
                failedWhilePlaying = true;
                emit q->failed(event.text); // the receiver may destroy us
            }
            break;
        case BusEvent::Kind::EndOfStream:
            if (!opening) {
                endOfMedia = true;
                emit q->ended(); // the receiver may destroy us
            }
            break;
        case BusEvent::Kind::Prerolled:
            pendingSeek = -1;
            preroll.prerolled();
            break;
        case BusEvent::Kind::MissingPlugin:
            missingPlugin = event.text;
            break;
        case BusEvent::Kind::Buffering:
            bufferFilled(event.percent);
            break;
        case BusEvent::Kind::StreamStarted:
            if (!opening && nextUri.takeHandedOver()) {
                path = std::exchange(nextPath, QString());
                lastPosition = 0;
                // Its loudness correction, as its first buffers reach the sink.
                settings.gain = nextGain;
                if (pipe)
                    applyVolume();
                emit q->advanced(); // the receiver may destroy us
            }
            break;
        case BusEvent::Kind::Other:
            break;
        }
    }

    void bufferFilled(int percent)
    {
        if (live || percent == bufferPercent)
            return;
        bufferPercent = percent;
        bufferWasFull = bufferWasFull || percent == 100;
        // While opening, start() decides whether to play.
        if (!opening && pipe) {
            if (mustFill() && !heldForBuffer && pipe->state() == State::Playing) {
                heldForBuffer = true;
                gst_element_set_state(playbin(), GST_STATE_PAUSED);
            } else if (percent == 100 && heldForBuffer) {
                heldForBuffer = false;
                gst_element_set_state(playbin(), GST_STATE_PLAYING);
            }
        }
        emit q->buffering(percent);
    }

    bool mustFill() const { return !live && bufferWasFull && bufferPercent < 100; }

    // Runs the pipeline, or holds it until the buffer is full.
    bool run()
    {
        if (mustFill()) {
            heldForBuffer = true;
            return true;
        }
        heldForBuffer = false;
        return gst_element_set_state(playbin(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    // A failing output is told as it is; a failing media by the plug-in it lacks, when that is known.
    Outcome classify(const BusEvent &error) const
    {
        const Failure failure = pipe->failureFrom(error.source);
        if (failure == Failure::Media && !missingPlugin.isEmpty())
            return {failure, missingPlugin};
        return {failure, error.text};
    }

    Outcome build(const QString &uri, bool useDevice, QStringList &notes)
    {
        Outcome failure;
        pipe = playercore::Pipeline::build(uri, settings, video, useDevice, window, *this, notes, failure);
        if (!pipe)
            return failure;
        nextUri.joinTo(pipe->playbin());
        applyVolume();
        return {};
    }

    void applyVolume()
    {
        const double gain = std::isfinite(settings.gain) ? std::clamp(settings.gain, 0.0, 10.0) : 1.0;
        pipe->setVolume(Playercore::amplitudeFor(settings.volume) * gain);
    }

    void attach(quintptr handle, int width, int height)
    {
        if (!pipe || !hasVideo)
            return;
        window = handle;
        pipe->showIn(handle);
        fit(width, height, 0, 0, 0);
    }

    void fit(int width, int height, int margin, int dx, int dy)
    {
        if (!pipe || !hasVideo || !window)
            return;
        windowSize = QSize(width, height);
        place(fitVideoRect(videoSize, width, height, margin, dx, dy));
    }

    void place(const QRect &r)
    {
        if (!pipe || !hasVideo || !window || r.width() <= 0 || r.height() <= 0)
            return;
        pipe->placePicture(r);
        // glimagesink resizes its own window, and a redraw that comes before it
        // has seen the new size paints at the old one; while paused nothing
        // would paint again. Redraw for a while as the resize settles (on a
        // busy machine that can take a second or two).
        exposesLeft = 30;
        exposeTimer.start(100);
    }

    Outcome start(int width, int height)
    {
        gint videoStreams = 0;
        g_object_get(playbin(), "n-video", &videoStreams, nullptr);
        hasVideo = videoStreams > 0;
        videoSize = hasVideo ? playercore::nativeVideoSize(playbin()) : QSize();
        if (window)
            attach(window, width, height);
        applyVolume();
        if (!run())
            return {Failure::Output, QObject::tr("Playback could not be started.")};
        return {};
    }
};

// ---------------------------------------------------------------------------

Playercore::Playercore(QObject *parent) : PlaybackEngine(parent), d(std::make_unique<Private>(this))
{
    ensureGstreamer();
}

Playercore::Playercore(const PlayercoreSettings &settings, quintptr window, int width, int height, QObject *parent)
    : PlaybackEngine(parent), d(std::make_unique<Private>(this))
{
    d->settings = settings;
    d->window = window;
    d->windowSize = QSize(width, height);
    ensureGstreamer();
}

Playercore::~Playercore()
{
    d->preroll.cancel();
    d->teardown();
}

bool Playercore::open(const QString &path, bool dvd, const PlayercoreSettings &settings, quintptr window,
                      int width, int height)
{
    if (d->opening)
        return false;
    d->teardown();
    d->path = path;
    d->dvd = dvd;
    d->settings = settings;
    d->window = window;
    d->windowSize = QSize(width, height);
    const QString ext = extensionText(path);
    d->video = dvd || bluray::isIndexFile(path) ||
               (!ext.isEmpty() && extensionListContains(settings.videoExtensions, ext));

    if (!ensureGstreamer()) {
        emit warning(tr("GStreamer could not be initialised."));
        return false;
    }
    const QString uri = uriFor(path, dvd);
    if (uri.isEmpty()) {
        emit renderFailed(path);
        return false;
    }

    const QPointer<Playercore> alive(this);
    QStringList notes;
    d->opening = true;
    Outcome outcome = d->build(uri, true, notes);
    if (!outcome) {
        const ScopedLanguages languages(dvd ? settings.dvdLanguages : QStringList());
        outcome = d->preroll.run(*d->pipe, alive);
    }
    if (outcome.failure == Failure::Gone)
        return false;
    if (outcome.failure == Failure::AudioOutput && playercore::usesChosenDevice(d->settings)) {
        // The chosen device is an extra: fall back to the default output.
        notes << tr("The audio device \"%1\" could not be used (%2); the default output is used.")
                     .arg(d->settings.audioDevice, outcome.text);
        d->teardown();
        outcome = d->build(uri, false, notes);
        if (!outcome)
            outcome = d->preroll.run(*d->pipe, alive);
        if (outcome.failure == Failure::Gone)
            return false;
    }
    d->live = d->preroll.live();
    if (!outcome)
        outcome = d->start(width, height);
    d->opening = false;

    if (outcome) {
        d->teardown();
        qWarning("Playercore: %s cannot be played: %s", qUtf8Printable(path), qUtf8Printable(outcome.text));
        // Nothing of ours is touched after the signal: its receiver may destroy us.
        if (outcome.failure == Failure::Media)
            emit renderFailed(path);
        else
            emit warning(outcome.text);
        return false;
    }
    if (dvd)
        d->navigator = std::make_unique<playercore::DvdNavigator>(
            d->playbin(), dvd::location(uri.mid(6)), [this](qint64 ms) { return seek(ms); },
            [this] { return position(); });
    for (const QString &note : std::as_const(notes)) {
        emit warning(note);
        if (!alive)
            return false;
    }
    return true;
}

DiscNavigation *Playercore::disc()
{
    return d->opening ? nullptr : d->navigator.get();
}

bool Playercore::open(const OpenRequest &request)
{
    PlayercoreSettings settings = d->settings;
    settings.volume = attenuationFor(request.volume);
    settings.gain = request.gain;
    const bool dvd = request.path.startsWith(QLatin1String("dvd://"));
    if (!open(request.path, dvd, settings, d->window, d->windowSize.width(), d->windowSize.height()))
        return false;
    setBalance(request.balance);
    if (request.startMs > 0)
        seek(request.startMs);
    return true;
}

bool Playercore::setNext(const OpenRequest &request)
{
    // One handed to playbin already takes over next: nothing can follow it yet.
    if (!d->nextUri.clear())
        return false;
    d->nextPath.clear();
    // Audio files only, from their start, after an audio file: a picture or
    // a disc, a stream or a cue track's index cannot be joined by playbin.
    const auto isLocalAudio = [this](const QString &path) {
        const QString ext = extensionText(path);
        return !path.isEmpty() && !isAddress(path) && QFileInfo(path).isFile()
               && !(!ext.isEmpty() && extensionListContains(d->settings.videoExtensions, ext));
    };
    if (d->busy() || d->dvd || d->video || d->hasVideo || d->live || request.startMs > 0
        || !isLocalAudio(d->path) || !isLocalAudio(request.path))
        return false;
    const QString uri = uriFor(request.path, false);
    if (uri.isEmpty())
        return false;
    d->nextUri.set(uri.toUtf8());
    d->nextPath = request.path;
    d->nextGain = request.gain;
    return true;
}

void Playercore::clearNext()
{
    if (d->nextUri.clear())
        d->nextPath.clear();
}

bool Playercore::isOpening() const
{
    return d->opening;
}

bool Playercore::isVideo() const
{
    return d->video;
}

bool Playercore::hasVideo() const
{
    return d->hasVideo;
}

QSize Playercore::videoSize() const
{
    return d->videoSize;
}

void Playercore::playOrResume()
{
    if (d->opening)
        return;
    switch (d->pipelineState()) {
    case State::Paused:
        d->run();
        break;
    case State::Playing:
    case State::Opening:
        break;
    case State::Stopped:
        if (!d->path.isEmpty()) {
            const QString path = d->path;
            const PlayercoreSettings settings = d->settings;
            open(path, d->dvd, settings, d->window, d->windowSize.width(), d->windowSize.height());
        }
        break;
    }
}

bool Playercore::play()
{
    playOrResume();
    return !d->busy();
}

void Playercore::togglePause()
{
    if (d->busy())
        return;
    if (state() == State::Paused)
        playOrResume();
    else
        pause();
}

void Playercore::pause()
{
    if (d->busy())
        return;
    d->heldForBuffer = false;
    gst_element_set_state(d->playbin(), GST_STATE_PAUSED);
}

void Playercore::stop()
{
    if (!d->opening)
        d->teardown();
}

PlaybackEngine::State Playercore::state() const
{
    if (d->opening)
        return State::Opening;
    // Held for the buffer, the item is still meant to play.
    return d->heldForBuffer ? State::Playing : d->pipelineState();
}

qint64 Playercore::position() const
{
    if (!d->pipe)
        return 0;
    if (d->pendingSeek >= 0 && d->seekClock.elapsed() < kSeekPatienceMs)
        return d->pendingSeek;
    gint64 ns = 0;
    if (gst_element_query_position(d->playbin(), GST_FORMAT_TIME, &ns) && ns >= 0)
        d->lastPosition = ns / GST_MSECOND;
    return d->lastPosition;
}

bool Playercore::setRate(double rate)
{
    if (d->busy() || rate <= 0)
        return false;
    // From where a seek on its way will land, else from where it plays.
    const gint64 ns = position() * GST_MSECOND;
    if (!gst_element_seek(d->playbin(), rate, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET, ns,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    d->rate = rate;
    return true;
}

double Playercore::rate() const
{
    return d->rate;
}

qint64 Playercore::length() const
{
    if (d->navigator && !d->opening)
        return d->navigator->titleLength();
    gint64 ns = 0;
    if (!d->pipe || !gst_element_query_duration(d->playbin(), GST_FORMAT_TIME, &ns) || ns < 0)
        return 0;
    return ns / GST_MSECOND;
}

bool Playercore::seek(qint64 ms)
{
    if (d->busy())
        return false;
    const qint64 target = std::max<qint64>(0, ms);
    // A plain seek would drop the speed back to normal.
    if (!gst_element_seek(d->playbin(), d->rate, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                          target * GST_MSECOND, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    d->pendingSeek = target;
    d->seekClock.start();
    d->endOfMedia = false;
    return true;
}

void Playercore::setGain(double gain)
{
    if (d->busy())
        return;
    d->settings.gain = gain;
    d->applyVolume();
}

void Playercore::setAttenuation(int hundredthsDb)
{
    if (d->busy())
        return;
    d->settings.volume = hundredthsDb;
    d->applyVolume();
}

int Playercore::attenuationFor(double amplitude)
{
    if (!(amplitude > 0))
        return -10000;
    return int(std::clamp<long>(std::lround(2000.0 * std::log10(amplitude)), -10000, 0));
}

double Playercore::amplitudeFor(int hundredthsDb)
{
    const int v = std::min(hundredthsDb, 0);
    return v <= -10000 ? 0.0 : std::pow(10.0, v / 2000.0);
}

void Playercore::setVolume(double amplitude)
{
    setAttenuation(attenuationFor(amplitude));
}

double Playercore::volume() const
{
    return amplitudeFor(d->settings.volume);
}

void Playercore::setBalance(int balance)
{
    if (d->busy() || !d->audioFilter())
        return;
    d->audioFilter()->setBalance(balance);
}

void Playercore::applyEqualizer(const std::array<int, 18> &gains, bool on)
{
    if (d->busy())
        return;
    d->settings.gains = gains;
    d->settings.equalizerOn = on;
    if (d->audioFilter())
        d->audioFilter()->setEqualizer(gains, on);
}

void Playercore::applyReverb(const PlayercoreSettings &settings)
{
    if (d->busy())
        return;
    d->settings.reverb = settings.reverb;
    d->settings.reverbGain = settings.reverbGain;
    d->settings.reverbFrequency = settings.reverbFrequency;
    d->settings.reverbTime = settings.reverbTime;
    if (d->audioFilter() && !d->audioFilter()->setReverb(d->settings))
        emit warning(tr("The reverb could not be added."));
}

void Playercore::attachWindowed(quintptr window, int width, int height)
{
    if (d->busy())
        return;
    d->attach(window, width, height);
}

void Playercore::fillWindow(int width, int height)
{
    if (!d->busy())
        d->place(QRect(0, 0, width, height));
}

void Playercore::fitVideo(int width, int height, int zoomMargin, int offsetX, int offsetY)
{
    if (d->busy())
        return;
    d->fit(width, height, zoomMargin, offsetX, offsetY);
}

void Playercore::setImageAdjustment(int brightness, int contrast, int hue, int saturation)
{
    if (d->busy() || !d->hasVideo || !d->pipe->imageBalance())
        return;
    playercore::applyImageBalance(d->pipe->imageBalance(), balanceFor(brightness, contrast, hue, saturation));
}

void Playercore::resetImageAdjustment()
{
    setImageAdjustment(50, 50, 50, 50);
}

VideoBalance Playercore::imageAdjustment() const
{
    if (d->busy() || !d->hasVideo || !d->pipe->imageBalance())
        return {};
    return playercore::currentImageBalance(d->pipe->imageBalance());
}

VideoFrame Playercore::grabCurrentImage() const
{
    if (!d->pipe || !d->hasVideo)
        return {};
    return playercore::grabShownFrame(d->playbin(), d->videoSize);
}

QStringList Playercore::filterNames() const
{
    return d->pipe ? playercore::elementNames(d->playbin()) : QStringList();
}

QList<QPair<QString, QVariant>> Playercore::elementProperties(const QString &name) const
{
    const auto element = playercore::findElement(d->playbin(), name);
    return element ? playercore::readableProperties(element.get()) : QList<QPair<QString, QVariant>>();
}

bool Playercore::setElementProperty(const QString &name, const QString &property, const QVariant &value)
{
    if (d->opening)
        return false;
    const auto element = playercore::findElement(d->playbin(), name);
    return element && playercore::setPropertyFromText(element.get(), property, value);
}

QList<Playercore::AudioTrack> Playercore::audioTracks() const
{
    return d->pipe ? playercore::audioTracks(d->playbin()) : QList<AudioTrack>();
}

void Playercore::selectAudioTrack(int index)
{
    if (!d->busy())
        playercore::selectAudioTrack(d->playbin(), index);
}

bool Playercore::pollEndOfMedia()
{
    if (!d->endOfMedia)
        return false;
    d->endOfMedia = false;
    return true;
}

QStringList Playercore::audioDevices()
{
    if (!ensureGstreamer())
        return {QStringLiteral("Default")};
    return playercore::audioDeviceNames();
}

GstElement *Playercore::pipeline() const
{
    return d->playbin();
}

} // namespace tavlo
