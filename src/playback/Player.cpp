#include "Player.h"

#include "audio/AudioEngine.h"
#include "audio/EqualizerSettings.h"
#include "metadata/AudioCd.h"
#include "metadata/MediaKinds.h"
#include "playlists/CueSheet.h"
#include "playlists/PlaylistEntry.h"
#include "playlists/PlaylistFiles.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/DvdLanguages.h"
#include "video/Playercore.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace tavlo {

EngineKind engineFor(const QString &path, bool audioEngineEnabled)
{
    // The audio engine reads local files; a stream ("http://…/live.mp3")
    // plays where every network address does.
    if (isAddress(path))
        return EngineKind::Video;
    if (audioEngineEnabled && audioEngineExtensions().contains(extensionText(path)))
        return EngineKind::Audio;
    return EngineKind::Video;
}

Player::Player(Options &options, QObject *parent) : QObject(parent), m_options(options) {}

Player::~Player() = default;

bool Player::setAudioEngineEnabled(bool on)
{
    if (on == m_enabled)
        return m_enabled;
    if (!on) {
        if (audioEngine())
            stop();
        m_enabled = false;
        m_options.setFlag(opt::Audio_UseBASS, false);
        return false;
    }
    // The audio files are the audio engine's from now on: a video playing on
    // the other engine ends first.
    if (video())
        stop();
    AudioDevices &devices = AudioDevices::instance();
    devices.refresh();
    m_devices = devices.names();
    m_deviceIndex = 0;
    emit devicesChanged();
    bool ok = true;
    for (int number = 1; number <= m_devices.size(); ++number) {
        AudioError error = AudioError::Ok;
        if (!devices.canOpen(number, AudioFormat{44100, 2}, &error)) {
            ok = false;
            emit message(QStringLiteral("Can't initialize device"), QString::number(audioErrorCode(error)));
        }
    }
    m_enabled = ok;
    m_options.setFlag(opt::Audio_UseBASS, ok);
    return ok;
}

void Player::selectDevice(int index)
{
    if (index < 0 || index >= m_devices.size() || index == m_deviceIndex)
        return;
    m_deviceIndex = index;
    if (audioEngine())
        stop();
}

int Player::outputDevice() const
{
    if (m_outputOverride)
        return *m_outputOverride;
    return m_devices.isEmpty() ? 0 : m_deviceIndex + 1;
}

AudioEngine *Player::audioEngine() const
{
    return qobject_cast<AudioEngine *>(m_engine.get());
}

Playercore *Player::video() const
{
    return qobject_cast<Playercore *>(m_engine.get());
}

PlaybackEngine::State Player::state() const
{
    return m_engine ? m_engine->state() : PlaybackEngine::State::Stopped;
}

void Player::adopt(std::unique_ptr<PlaybackEngine> engine)
{
    m_engine = std::move(engine);
    m_ended = false;
    const quint64 item = ++m_item;
    connect(m_engine.get(), &PlaybackEngine::ended, this, [this, item] {
        // A DVD's program ran out: the disc is done, not an item of a playlist.
        if (m_engine->disc()) {
            QTimer::singleShot(0, this, [this, item] {
                if (item == m_item)
                    stop();
            });
            return;
        }
        m_ended = true;
        emit reachedEnd();
    });
    connect(m_engine.get(), &PlaybackEngine::advanced, this, &Player::engineAdvanced);
    connect(m_engine.get(), &PlaybackEngine::buffering, this, [this](int percent) {
        m_bufferPercent = percent;
        emit buffering(percent);
    });
    // Taken up once the engine is out of its own signal, since ending the
    // item ends the engine; a report from an engine already gone is dropped.
    connect(
        m_engine.get(), &PlaybackEngine::failed, this,
        [this, item](const QString &reason) {
            if (item == m_item && m_engine)
                engineFailed(reason);
        },
        Qt::QueuedConnection);
}

void Player::releaseEngine()
{
    m_next.reset();
    m_advanced.reset();
    if (m_engine) {
        m_engine->stop();
        m_engine.reset();
    }
    if (m_bufferPercent < 100) {
        m_bufferPercent = 100;
        emit buffering(100);
    }
}

void Player::engineFailed(const QString &reason)
{
    const quint64 item = m_item;
    emit failed(reason);
    if (item == m_item)
        endItem();
}

bool Player::openAudio(const QString &path, qint64 startMs, qint64 cueLengthMs)
{
    m_playingFile = path;
    AudioStream::Options streamOptions;
    streamOptions.device = outputDevice();
    streamOptions.depth = m_options.flag(opt::Audio_32Bit) ? SampleDepth::Float32 : SampleDepth::Int16;
    streamOptions.softwareMixing = m_options.flag(opt::Audio_SWM);
    auto engine = std::make_unique<AudioEngine>(streamOptions, m_chainBuilder);
    if (!engine->open(requestFor(path, startMs, EngineKind::Audio))) {
        emit message(QString::number(audioErrorCode(engine->openError())), QString());
        return false;
    }
    // The audio engine counts whole seconds.
    m_length = m_cue ? cueLengthMs : engine->length() / 1000 * 1000;
    adopt(std::move(engine));
    emit started();
    return true;
}

bool Player::openVideo(const QString &path, qint64 startMs, qint64 cueLengthMs)
{
    PlayercoreSettings settings;
    settings.videoRenderer = m_options.integer(opt::Video_VideoRender);
    settings.deinterlacing = m_options.integer(opt::Video_Deinterlacing);
    settings.videoExtensions = m_options.text(opt::Associations_vExt);
    settings.equalizer = m_options.flag(opt::Video_Eq);
    if (m_equalizer) {
        settings.equalizerOn = m_equalizer->isEnabled();
        std::copy(m_equalizer->gains().begin(), m_equalizer->gains().end(), settings.gains.begin());
    }
    settings.audioDevice = m_options.text(opt::DefaultRenderer_Renderer);
    if (settings.audioDevice == QLatin1String("Default"))
        settings.audioDevice.clear();
    settings.dvdLanguages = dvd::preferredLanguages(m_options.integer(opt::DVD_Audio), m_options.integer(opt::DVD_Menu),
                                                    m_options.integer(opt::DVD_Subtitles));
    settings.videoSinkOverride = m_videoSink;
    settings.audioSinkOverride = m_audioSink;
    const VideoTarget target = m_videoTarget ? m_videoTarget() : VideoTarget{};

    auto engine = std::make_unique<Playercore>(settings, target.window, target.width, target.height);
    Playercore *video = engine.get();
    connect(video, &Playercore::renderFailed, this, &Player::renderFailed);
    connect(video, &Playercore::warning, this, [this](const QString &text) { emit message(text, QString()); });
    // The item is the playing one while it opens: a Stop meanwhile ends it,
    // and another item started meanwhile replaces it.
    adopt(std::move(engine));
    const quint64 request = m_requests;
    const bool opened = video->open(requestFor(path, startMs, EngineKind::Video));
    if (request != m_requests) {
        // What the later request started or stopped is none of this open's business.
        m_overtaken = true;
        return false;
    }
    if (!opened) {
        endItem();
        m_engine.reset();
        return false;
    }
    m_playingFile = path;
    m_length = m_cue ? cueLengthMs : video->length();
    emit started();
    return true;
}

void Player::setEqualizer(const EqualizerSettings *equalizer)
{
    m_equalizer = equalizer;
    connect(equalizer, &EqualizerSettings::gainChanged, this, &Player::applyVideoEqualizer);
    connect(equalizer, &EqualizerSettings::enabledChanged, this, &Player::applyVideoEqualizer);
}

void Player::applyVideoEqualizer()
{
    Playercore *engine = video();
    if (!engine || !m_equalizer)
        return;
    std::array<int, 18> gains{};
    std::copy(m_equalizer->gains().begin(), m_equalizer->gains().end(), gains.begin());
    engine->applyEqualizer(gains, m_equalizer->isEnabled());
}

bool Player::playFile(const QString &requested, const CueEntry *cue)
{
    ++m_requests;
    m_overtaken = false;
    m_paused = false;
    emit pausedChanged(false);

    // A place Stop kept is the same item's only.
    m_requested = {requested, cue ? cue->trackField : QString(), 0};
    const std::optional<Place> kept = std::exchange(m_keptPlace, std::nullopt);
    const qint64 resumeMs =
        kept && kept->path == m_requested.path && kept->cueTrack == m_requested.cueTrack ? kept->ms : 0;

    const QString track = cue ? cue->trackField : QString();
    if (auto advanced = std::exchange(m_advanced, std::nullopt);
        advanced && advanced->requested == requested && advanced->cueTrack == track && m_engine) {
        // The engine plays it already, from its first sample on.
        m_next.reset();
        m_playingFile = advanced->item.path;
        m_cue = advanced->item.cue;
        m_cueStart = advanced->item.cueStart;
        m_cueTrack = advanced->item.cueTrack;
        m_cueEnd = advanced->item.cueEndMs;
        m_length = m_cue ? advanced->item.cueLengthMs
                         : (m_engine->kind() == EngineKind::Audio ? m_engine->length() / 1000 * 1000
                                                                  : m_engine->length());
        m_ended = false;
        emit started();
        return true;
    }

    const int previousTrack = m_cue ? m_cueTrack : 0;
    const Resolved item = resolve(requested, cue);
    const QString path = item.path;
    m_cue = item.cue;
    m_cueStart = item.cueStart;
    m_cueTrack = item.cueTrack;
    m_cueEnd = item.cueEndMs;
    const qint64 cueLengthMs = item.cueLengthMs;

    if (m_cue && previousTrack != 0 && m_cueTrack != previousTrack && continuesPlayingTrack(path)) {
        clearNext();
        m_length = cueLengthMs;
        m_ended = false;
        emit started();
        return true;
    }

    releaseEngine();
    // Cue tracks play on the audio engine whenever it is on.
    const qint64 startMs = (m_cue ? m_cueStart : 0) + resumeMs;
    if (m_enabled && (m_cue || engineFor(path, true) == EngineKind::Audio))
        return openAudio(path, startMs, cueLengthMs);
    return openVideo(path, startMs, cueLengthMs);
}

Player::Resolved Player::resolve(const QString &requested, const CueEntry *cue) const
{
    Resolved r;
    r.path = requested;
    // A disc track's address may name a CD image's sheet: it is no cue track.
    if (extensionText(requested) == QLatin1String("cue") && !isCdAddress(requested)) {
        // A track of a cue sheet: it plays the sheet's audio file from the track's start.
        const auto sheet = readCueSheet(requested, {m_options.flag(opt::System_NormCue)});
        const int number = cue ? cue->trackField.toInt() : 0;
        const CueTrack *track = sheet ? sheet->track(number) : nullptr;
        r.cueStart = track ? track->startSeconds * 1000 : 0;
        r.cueTrack = track ? track->number : 0;
        r.cueLengthMs = cue ? durationSeconds(cue->durationField) * 1000 : 0;
        r.path = track && !track->file.isEmpty() ? track->file : (sheet ? sheet->firstFile : QString());
        r.cue = true;
        if (track && sheet) {
            const auto it = std::find_if(sheet->tracks.begin(), sheet->tracks.end(),
                                         [track](const CueTrack &t) { return t.number == track->number; });
            if (it != sheet->tracks.end() && it + 1 != sheet->tracks.end() && (it + 1)->file == track->file)
                r.cueEndMs = (it + 1)->startSeconds * 1000;
        }
    }
    return r;
}

void Player::setNext(const QString &requested, const CueEntry *cue)
{
    const QString track = cue ? cue->trackField : QString();
    if (m_next && m_next->requested == requested && m_next->cueTrack == track)
        return;
    clearNext();
    // Once the engine has moved on, the next item is chosen again after it is announced.
    if (!m_engine || m_advanced || m_engine->state() == PlaybackEngine::State::Opening)
        return;
    NextItem next{requested, track, resolve(requested, cue), false};
    const EngineKind kind = m_enabled && (next.item.cue || engineFor(next.item.path, true) == EngineKind::Audio)
                                ? EngineKind::Audio
                                : EngineKind::Video;
    // A cue track that stops short of its file's end is joined only by the
    // track that starts there; the engine then changes items at that index.
    const bool followsOn = !m_cue || m_cueEnd < 0
                           || (next.item.cue && next.item.path == m_playingFile && next.item.cueStart == m_cueEnd);
    if (kind == m_engine->kind() && !next.item.path.isEmpty() && followsOn) {
        const qint64 startMs = next.item.cue ? next.item.cueStart : 0;
        const OpenRequest request = requestFor(next.item.path, startMs, kind);
        next.gain = request.gain;
        next.joined = m_engine->setNext(request);
    }
    m_next = std::move(next);
}

void Player::clearNext()
{
    if (m_next && m_next->joined && m_engine)
        m_engine->clearNext();
    m_next.reset();
}

void Player::engineAdvanced()
{
    m_ended = true;
    // Dropped too late, as the engine moved on: this item ended all the same,
    // and what is asked for next opens as usual.
    if (m_next && m_next->joined)
        m_advanced = std::exchange(m_next, std::nullopt);
    emit reachedEnd();
}

bool Player::continuesPlayingTrack(const QString &path) const
{
    // The clock moves on a tick after the boundary has been crossed; a track
    // picked by hand further away starts at its index as usual.
    constexpr qint64 kReachMs = 500;
    if (!audioEngine() || path != m_playingFile || m_engine->state() != PlaybackEngine::State::Playing)
        return false;
    const qint64 at = m_engine->position();
    return at >= m_cueStart && at < m_cueStart + kReachMs;
}

void Player::stop()
{
    ++m_requests;
    endItem();
}

DiscNavigation *Player::disc() const
{
    return m_engine ? m_engine->disc() : nullptr;
}

void Player::stopKeepingPlace()
{
    if (m_engine)
        emit stopRequested();
    // An item still opening has no place yet.
    if (m_resumeAfterStop && m_engine && m_engine->state() != PlaybackEngine::State::Opening)
        m_keptPlace = Place{m_requested.path, m_requested.cueTrack, position()};
    stop();
}

void Player::setResumeAfterStop(bool on)
{
    m_resumeAfterStop = on;
    if (!on)
        m_keptPlace.reset();
}

void Player::endItem()
{
    if (!m_engine)
        return;
    releaseEngine();
    m_cue = false;
    m_paused = false;
    m_ended = false;
    m_length = 0;
    emit stopped();
}

void Player::pause()
{
    if (!m_engine)
        return;
    const PlaybackEngine::State state = m_engine->state();
    // An item still opening takes no pause (the engine would ignore it).
    if (state == PlaybackEngine::State::Opening)
        return;
    // The audio engine's state is exact; a pipeline changes state on its own
    // time, so there what was asked is what counts.
    const bool pausing =
        m_engine->kind() == EngineKind::Audio ? state == PlaybackEngine::State::Playing : !m_paused;
    if (pausing)
        m_engine->pause();
    else
        m_engine->play();
    m_paused = pausing;
    emit pausedChanged(m_paused);
}

void Player::setPaused(bool paused)
{
    if (isActive() && paused != m_paused)
        pause();
}

void Player::refreshEffects()
{
    if (AudioEngine *engine = audioEngine())
        engine->refreshEffects();
}

void Player::refreshGain()
{
    if (!m_engine || !m_gainFor || m_playingFile.isEmpty())
        return;
    m_engine->setGain(m_gainFor(m_playingFile));
    // Dropped only when its gain is another now: the sequence sets it again.
    if (m_next && m_next->joined && m_gainFor(m_next->item.path) != m_next->gain)
        clearNext();
}

float Player::audioVolume(int level, int sensitivity)
{
    sensitivity = std::clamp(sensitivity, 1, 10);
    return float(std::clamp(level, 0, sensitivity * 100)) / float(sensitivity * 100);
}

int Player::videoVolume(int level, int sensitivity)
{
    sensitivity = std::clamp(sensitivity, 1, 10);
    level = std::clamp(level, 0, sensitivity * 100);
    if (level == 0)
        return -10000;
    return (level - sensitivity * 100) * (50 / sensitivity);
}

double Player::volumeFor(EngineKind kind) const
{
    if (m_muted)
        return 0.0;
    if (kind == EngineKind::Audio)
        return double(audioVolume(m_level, m_sensitivity));
    return Playercore::amplitudeFor(videoVolume(m_level, m_sensitivity));
}

OpenRequest Player::requestFor(const QString &path, qint64 startMs, EngineKind kind) const
{
    OpenRequest request{path, startMs, volumeFor(kind), m_balance};
    if (m_gainFor)
        request.gain = m_gainFor(path);
    return request;
}

void Player::applyVolume()
{
    if (!m_engine)
        return;
    m_engine->setVolume(volumeFor(m_engine->kind()));
    m_engine->setBalance(m_balance);
}

double Player::appliedVolume() const
{
    return m_engine ? m_engine->volume() : 0.0;
}

void Player::setVolume(int level, int sensitivity)
{
    m_sensitivity = std::clamp(sensitivity, 1, 10);
    m_level = std::clamp(level, 0, m_sensitivity * 100);
    applyVolume();
}

void Player::setMuted(bool muted)
{
    m_muted = muted;
    applyVolume();
}

void Player::setBalance(int balance)
{
    m_balance = std::clamp(balance, -10000, 10000);
    applyVolume();
}

qint64 Player::position() const
{
    if (!m_engine)
        return 0;
    const qint64 position = std::max<qint64>(0, m_engine->position() - (m_cue ? m_cueStart : 0));
    // A disc's menu holds its last picture past its own length.
    if (m_engine->disc()) {
        const qint64 length = m_engine->length();
        return length > 0 ? std::min(position, length) : position;
    }
    return position;
}

qint64 Player::length() const
{
    // A disc's length is its title's, which changes as the disc goes on.
    if (m_engine && m_engine->disc())
        return m_engine->length();
    return m_length;
}

qint64 Player::filePosition() const
{
    return m_engine ? m_engine->position() : 0;
}

void Player::seek(qint64 ms)
{
    ms = std::max<qint64>(0, ms);
    if (m_engine && m_engine->seek(ms + (m_cue ? m_cueStart : 0))) {
        m_ended = false;
        emit seeked(ms);
    }
}

bool Player::takesSeeks() const
{
    return m_engine && (m_engine->kind() == EngineKind::Video || !m_paused);
}

bool Player::rewindsToStart() const
{
    return m_engine && m_engine->kind() == EngineKind::Video;
}

bool Player::takeEnded()
{
    return std::exchange(m_ended, false);
}

bool Player::setSpeed(double rate)
{
    Playercore *engine = video();
    return engine && engine->setRate(rate);
}

double Player::speed() const
{
    const Playercore *engine = video();
    return engine ? engine->rate() : 1.0;
}

} // namespace tavlo
