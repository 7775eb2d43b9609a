/*
 * Each file goes either to the audio engine (an AudioStream) or to the video engine (a
 * Playercore). Every open first calls releaseStream(), so at most one of the two is alive at a
 * time. The stored level, sensitivity, mute and balance are kept here and pushed by applyVolume()
 * to whichever engine is live. For a cue track, playFile() resolves the sheet to its audio file
 * and the track's start in seconds; span() and seekInItem() then subtract or add that start in the
 * live engine's own units. Until setAudioEngineEnabled(true) succeeds, every file goes to the
 * video engine.
 */
#include "Player.h"

#include "EqualizerSettings.h"
#include "metadata/MediaKinds.h"
#include "video/Playercore.h"
#include "playlists/CueSheet.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

namespace tavlo {

EngineKind engineFor(const QString &path, bool audioEngineEnabled)
{
    // Both conditions are needed: an audio-engine extension still goes to video while the engine
    // is disabled.
    if (audioEngineEnabled && audioEngineExtensions().contains(extensionText(path)))
        return EngineKind::Audio;
    return EngineKind::Video;
}

Player::Player(Options &options, PlaylistSet &playlists, QObject *parent)
    : QObject(parent), m_options(options), m_playlists(playlists)
{
}

Player::~Player() = default;

bool Player::setAudioEngineEnabled(bool on)
{
    // Asking for the current state again does nothing: no device refresh and no messages.
    if (on == m_enabled)
        return m_enabled;
    if (!on) {
        if (m_stream)
            stop();
        m_enabled = false;
        m_options.setFlag(opt::Audio_UseBASS, false);
        return false;
    }
    AudioDevices &devices = AudioDevices::instance();
    devices.refresh();
    m_devices = devices.names();
    m_deviceIndex = 0;
    emit devicesChanged();
    bool ok = true;
    // Device numbers start at 1, so list entry i is device number i + 1, as outputDevice()
    // assumes; the loop checks every device even after a failure, so each failing one gets its own
    // message.
    for (int number = 1; number <= m_devices.size(); ++number) {
        AudioError error = AudioError::Ok;
        if (!devices.canOpen(number, AudioFormat{44100, 2}, &error)) {
            ok = false;
            emit message(QStringLiteral("Can't initialize device"), QString::number(audioErrorCode(error)));
        }
    }
    // A single failing device leaves the engine off, but the device list and devicesChanged() stay
    // as refreshed above.
    m_enabled = ok;
    m_options.setFlag(opt::Audio_UseBASS, ok);
    return ok;
}

void Player::selectDevice(int index)
{
    // An out-of-range index or the index already selected changes nothing and does not stop
    // playback.
    if (index < 0 || index >= m_devices.size() || index == m_deviceIndex)
        return;
    m_deviceIndex = index;
    if (m_stream)
        stop();
}

int Player::outputDevice() const
{
    // For example, selected index 0 gives device 1; with an empty list the fallback is used, which
    // is 0 unless setFallbackDevice() changed it.
    return m_devices.isEmpty() ? m_fallbackDevice : m_deviceIndex + 1;
}

void Player::releaseStream()
{
    if (m_stream) {
        // The stream is stopped before it is destroyed; the video engine is dropped with no such
        // step.
        m_stream->stop();
        m_stream.reset();
    }
    m_video.reset();
}

bool Player::openVideo(const QString &path, qint64 cueLength)
{
    PlayercoreSettings settings;
    settings.videoRenderer = m_options.integer(opt::Video_VideoRender);
    settings.videoExtensions = m_options.text(opt::Associations_vExt);
    settings.equalizer = m_options.flag(opt::Video_Eq);
    if (m_equalizer) {
        settings.equalizerOn = m_equalizer->isEnabled();
        std::copy(m_equalizer->gains().begin(), m_equalizer->gains().end(), settings.gains.begin());
    }
    settings.audioDevice = m_options.text(opt::DefaultRenderer_Renderer);
    if (settings.audioDevice == QLatin1String("Default"))
        settings.audioDevice.clear();
    // Muting sends -10000, the same value videoVolume() gives at level 0.
    settings.volume = m_muted ? -10000 : videoVolume(m_level, m_sensitivity);
    settings.videoSinkOverride = m_videoSink;
    settings.audioSinkOverride = m_audioSink;
    // The target is asked at each open; with no callback set, the window and size are all zero.
    const VideoTarget target = m_videoTarget ? m_videoTarget() : VideoTarget{};

    m_video = std::make_unique<Playercore>();
    connect(m_video.get(), &Playercore::renderFailed, this, &Player::renderFailed);
    connect(m_video.get(), &Playercore::warning, this, [this](const QString &text) { emit message(text, QString()); });
    if (!m_video->open(path, false, settings, target.window, target.width, target.height)) {
        // stop() sees m_video still set, so it releases it, clears the playlist's playing marker
        // and emits stopped().
        stop();
        m_video.reset();
        return false;
    }
    m_video->setBalance(m_balance);
    m_playingFile = path;
    m_trackLength = m_video->duration();
    if (m_cue) {
        // The cue length is whole seconds, but the video engine works in 100-ns units: 180 s
        // becomes 1,800,000,000.
        m_trackLength = cueLength * 10'000'000;
        m_video->setPosition(m_cueStart * 10'000'000);
    }
    emit started();
    return true;
}

void Player::setEqualizer(const EqualizerSettings *equalizer)
{
    m_equalizer = equalizer;
    // Each gain or switch change is re-applied to a live video engine; audio streams are not
    // touched through these connections.
    connect(equalizer, &EqualizerSettings::gainChanged, this, &Player::applyVideoEqualizer);
    connect(equalizer, &EqualizerSettings::enabledChanged, this, &Player::applyVideoEqualizer);
}

void Player::applyVideoEqualizer()
{
    if (!m_video || !m_equalizer)
        return;
    // The video engine takes 18 bands; bands the settings do not supply stay at zero.
    std::array<int, 18> gains{};
    std::copy(m_equalizer->gains().begin(), m_equalizer->gains().end(), gains.begin());
    m_video->applyEqualizer(gains, m_equalizer->isEnabled());
}

bool Player::playFile(const QString &requested, const CueEntry *cue)
{
    // The paused state is cleared first, so it is false even when the open below fails.
    m_paused = false;
    emit pausedChanged(false);

    QString path = requested;
    m_cue = false;
    m_cueStart = 0;
    qint64 cueLength = 0;
    if (extensionText(path) == QLatin1String("cue")) {
        // A track of a cue sheet: it plays the sheet's audio file from the track's start.
        const auto sheet = readCueSheet(path);
        // The playlist's track field picks the track; an unreadable sheet or unknown track starts
        // at 0 seconds and plays the track's own file, else the sheet's first file, else an empty
        // path.
        const int number = cue ? cue->trackField.toInt() : 0;
        const CueTrack *track = sheet ? sheet->track(number) : nullptr;
        m_cueStart = track ? track->startSeconds : 0;
        cueLength = cue ? durationSeconds(cue->durationField) : 0;
        path = track && !track->file.isEmpty() ? track->file : (sheet ? sheet->firstFile : QString());
        m_cue = true;
    }

    if (m_enabled) {
        releaseStream();
        // While the engine is enabled, a cue track always goes to the audio engine, whatever its
        // file's extension.
        if (engineFor(path, true) == EngineKind::Audio || m_cue) {
            m_playingFile = path;
            AudioStream::Options streamOptions;
            streamOptions.device = outputDevice();
            streamOptions.depth = m_options.flag(opt::Audio_32Bit) ? SampleDepth::Float32 : SampleDepth::Int16;
            streamOptions.softwareMixing = m_options.flag(opt::Audio_SWM);
            AudioError error = AudioError::Ok;
            m_stream = AudioStream::open(path, streamOptions, &error);
            if (m_stream) {
                // The start position is set before play(), so a cue track starts at its own start
                // rather than at the file's beginning.
                if (m_cue)
                    m_stream->setPosition(m_stream->secondsToBytes(double(m_cueStart)));
                if (m_chainBuilder)
                    m_stream->setEffects(m_chainBuilder());
                applyVolume();
                if (m_stream->play(&error)) {
                    // The length is whole seconds; a fraction of a second is truncated.
                    m_trackLength = m_cue ? cueLength : qint64(m_stream->bytesToSeconds(m_stream->length()));
                    emit started();
                    return true;
                }
            }
            // A failed audio open does not fall back to the video engine; the error code is
            // reported instead.
            m_stream.reset();
            emit message(QString::number(audioErrorCode(error)), QString());
            return false;
        }
    }

    // Reached when the audio engine is off, or when it is on and the file is not a cue track and
    // lacks an audio-engine extension.
    releaseStream();
    return openVideo(path, cueLength);
}

void Player::stop()
{
    // With nothing playing, no state is reset and stopped() is not emitted.
    if (!m_stream && !m_video)
        return;
    releaseStream();
    m_cue = false;
    m_paused = false;
    m_trackLength = 0;
    if (const int current = m_playlists.current(); current >= 0)
        m_playlists.setPlayingIndex(current, -1);
    emit stopped();
}

void Player::pause()
{
    // The video engine is checked first; since only one engine lives at a time, this covers every
    // video item.
    if (m_video) {
        // An item still opening takes no pause (the engine would ignore it).
        if (m_video->isOpening())
            return;
        // The pipeline changes state on its own time; what was asked is what counts.
        m_paused ? m_video->playOrResume() : m_video->pause();
        m_paused = !m_paused;
        emit pausedChanged(m_paused);
        return;
    }
    if (!m_enabled || !m_stream)
        return;
    // Playing or Stalled pauses; any other activity resumes, and m_paused follows what was asked.
    if (m_stream->activity() == AudioStream::Activity::Playing
        || m_stream->activity() == AudioStream::Activity::Stalled) {
        m_stream->pause();
        m_paused = true;
    } else {
        m_stream->play();
        m_paused = false;
    }
    emit pausedChanged(m_paused);
}

void Player::refreshEffects()
{
    if (m_stream && m_chainBuilder)
        m_stream->setEffects(m_chainBuilder());
}

void Player::applyVolume()
{
    if (m_video) {
        m_video->setVolume(m_muted ? -10000 : videoVolume(m_level, m_sensitivity));
        m_video->setBalance(m_balance);
        return;
    }
    if (!m_stream)
        return;
    m_stream->setVolume(m_muted ? 0.0f : audioVolume(m_level, m_sensitivity));
    m_stream->setPan(float(m_balance) / 10000.0f);
}

float Player::audioVolume(int level, int sensitivity)
{
    sensitivity = std::clamp(sensitivity, 1, 10);
    // For example, sensitivity 2 and level 150 give 150 / 200 = 0.75; levels outside 0..200 are
    // clamped first.
    return float(std::clamp(level, 0, sensitivity * 100)) / float(sensitivity * 100);
}

int Player::videoVolume(int level, int sensitivity)
{
    sensitivity = std::clamp(sensitivity, 1, 10);
    level = std::clamp(level, 0, sensitivity * 100);
    if (level == 0)
        return -10000;
    // With sensitivity 2, the step is 50 div 2 = 25: level 150 gives (150 - 200) x 25 = -1250,
    // i.e. -12.5 dB, and level 200 gives 0; sensitivity 3 uses the integer step 16.
    return (level - sensitivity * 100) * (50 / sensitivity);
}

void Player::setVolume(int level, int sensitivity)
{
    m_sensitivity = std::clamp(sensitivity, 1, 10);
    // The level is clamped against the clamped sensitivity, so it always lies within 0..S x 100.
    m_level = std::clamp(level, 0, m_sensitivity * 100);
    applyVolume();
}

Player::Span Player::span() const
{
    constexpr double kUnitsPerSecond = 10'000'000;
    Span s;
    if (m_video) {
        s.unitsPerSecond = kUnitsPerSecond;
        // The cue start, kept in seconds, is converted to 100-ns units before it is subtracted;
        // the length was converted already in openVideo().
        s.position = double(m_video->position()) - (m_cue ? double(m_cueStart) * kUnitsPerSecond : 0.0);
        s.length = double(m_trackLength);
    } else if (m_stream) {
        // The audio engine keeps unitsPerSecond at 1, so position and length are in seconds.
        s.position = m_stream->bytesToSeconds(m_stream->position()) - (m_cue ? double(m_cueStart) : 0.0);
        s.length = double(m_trackLength);
    }
    // A position before the cue track's start reads as 0 rather than negative.
    s.position = std::max(0.0, s.position);
    return s;
}

void Player::seekInItem(double position)
{
    position = std::max(0.0, position);
    if (m_video)
        m_video->setPosition(qint64(position) + (m_cue ? m_cueStart * 10'000'000 : 0));
    else if (m_stream)
        m_stream->setPosition(m_stream->secondsToBytes(position + (m_cue ? double(m_cueStart) : 0.0)));
}

void Player::setPaused(bool paused)
{
    // With nothing active, the request is ignored and m_paused stays as it was.
    if (isActive() && paused != m_paused)
        pause();
}

void Player::setMuted(bool muted)
{
    m_muted = muted;
    applyVolume();
}

void Player::setBalance(int balance)
{
    // applyVolume() divides this by 10000, so the audio engine's pan runs from -1 to 1.
    m_balance = std::clamp(balance, -10000, 10000);
    applyVolume();
}

} // namespace tavlo
