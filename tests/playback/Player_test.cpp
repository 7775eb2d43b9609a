/*
 * Checks how Player sends each item to either the audio engine or the video engine, and what it
 * then reports: length, positions, state, signals, cue-track offsets, gain, resume-after-stop and
 * deinterlacing. Each test builds its own Rig, which is an Options file plus a Player with its
 * outputs replaced. The audio engine is used only after setAudioEngineEnabled(true); without that
 * call, items go to the video engine. Several tests swap the video engine's audio sink for a
 * filesink and compare the raw 16-bit samples it writes. The resume tests seek, wait until the
 * position has moved past the target, and then call stopKeepingPlace before opening the same item
 * again.
 */
#include "playback/Player.h"
#include "video/Playercore.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/CdImage.h"
#include "support/TestUtil.h"

#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// The member order matters: options is declared before player, so it is built first and already
// exists when Player takes it.
struct Rig {
    Rig()
    {
        options.setFlag(opt::Audio_32Bit, true);
        // The outputs are overridden before any item opens. With sync=true the fakesinks follow
        // the clock, so the video engine's positions advance in real time.
        player.setOutputOverride(AudioStream::kNoOutput);
        player.setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
    }
    // Each Rig reads and writes an options.ini in its own test::freshDir directory, so settings
    // changed in one test do not reach the others.
    Options options{test::freshDir("player") + "/options.ini", {}};
    Player player{options};
};

// The media is built once, on the first call, by the static local's initialiser, and every later
// test reuses it. It holds a 3 s 440 Hz tone, copies of it with no extension and with an
// upper-case extension, a text file named .wav, and a two-track sheet over the tone.
const QString &folder()
{
    static const QString dir = [] {
        const QString d = test::freshDir("player-media");
        EXPECT_TRUE(test::makeTone(d + "/tone.wav", 3.0, 440));
        QFile::copy(d + "/tone.wav", d + "/noextension");
        QFile::copy(d + "/tone.wav", d + "/LOUD.WAV");
        test::writeAll(d + "/notes.wav", "plain text, not a wave file");
        // Track 2 starts at 00:01:50. The frames are dropped when the time is read, so that start
        // becomes 1 s, which is the cueStart of 1000 used in the tests below.
        test::writeAll(d + "/album.cue", "FILE \"tone.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                         "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:50\r\n");
        return d;
    }();
    return dir;
}
} // namespace

TEST(Player, EngineChoiceByExtension)
{
    const struct {
        const char *path;
        bool enabled;
        EngineKind kind;
    } cases[] = {
        {"/m/a.mp3", true, EngineKind::Audio},    {"/m/a.MP3", true, EngineKind::Audio},
        {"/m/noext", true, EngineKind::Audio},    {"/m/a.flac", true, EngineKind::Audio},
        {"/m/a.wv", true, EngineKind::Audio},     {"/m/a.cue", true, EngineKind::Audio},
        {"/m/a.mp4", true, EngineKind::Video},    {"/m/a.mka", true, EngineKind::Video},
        {"/m/a.mid", true, EngineKind::Video},    {"/m/a.mp3", false, EngineKind::Video},
        {"/m/dir.mp3/clip", true, EngineKind::Audio}, // a dotted folder is no extension
        {"http://radio.example/live.mp3", true, EngineKind::Video}, {"https://h/a.flac", true, EngineKind::Video},
        {"cdda://2#/m/disc.cue", true, EngineKind::Video},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engineFor(QString::fromLatin1(c.path), c.enabled), c.kind) << c.path << " " << c.enabled;
}

TEST(Player, PlaysStopsAndPausesAudioFiles)
{
    Rig rig;
    // Enabling the engine also stores the choice in Options, as the next line checks.
    ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
    EXPECT_TRUE(rig.options.flag(opt::Audio_UseBASS));

    QSignalSpy messages(&rig.player, &Player::message);
    // Each playFile opens over the previous item without a stop in between. The audio engine
    // reports the 3 s tone as exactly 3000 ms.
    for (const char *name : {"tone.wav", "noextension", "LOUD.WAV"}) {
        ASSERT_TRUE(rig.player.playFile(folder() + "/" + name)) << name;
        EXPECT_EQ(rig.player.length(), 3000) << name;
        EXPECT_EQ(rig.player.video(), nullptr) << name << " plays on the audio engine";
        EXPECT_EQ(rig.player.state(), PlaybackEngine::State::Playing);
    }
    EXPECT_EQ(messages.count(), 0);

    // pause() toggles, so the second call resumes playback.
    rig.player.pause();
    EXPECT_TRUE(rig.player.isPaused());
    EXPECT_EQ(rig.player.state(), PlaybackEngine::State::Paused);
    rig.player.pause();
    EXPECT_FALSE(rig.player.isPaused());
    EXPECT_EQ(rig.player.state(), PlaybackEngine::State::Playing);

    // The spy is created after the opens, so it counts only the stops below.
    QSignalSpy stopped(&rig.player, &Player::stopped);
    rig.player.stop();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(rig.player.isActive());
    EXPECT_EQ(rig.player.state(), PlaybackEngine::State::Stopped);
    rig.player.stop(); // nothing plays: nothing happens
    EXPECT_EQ(stopped.count(), 1);
}

TEST(Player, FailuresShowTheErrorNumber)
{
    Rig rig;
    rig.player.setAudioEngineEnabled(true);
    QSignalSpy messages(&rig.player, &Player::message);
    EXPECT_FALSE(rig.player.playFile(folder() + "/missing.wav"));
    EXPECT_FALSE(rig.player.playFile(folder() + "/notes.wav"));
    ASSERT_EQ(messages.count(), 2);
    // A failed open emits message with the audio error code as a decimal string: FileOpen for the
    // missing file, FileFormat for the text file.
    EXPECT_EQ(messages.at(0).at(0).toString(), QString::number(audioErrorCode(AudioError::FileOpen)));
    EXPECT_EQ(messages.at(1).at(0).toString(), QString::number(audioErrorCode(AudioError::FileFormat)));
    EXPECT_FALSE(rig.player.isActive());

    // The video engine reports a file it cannot render to the error window instead.
    QSignalSpy renderFailed(&rig.player, &Player::renderFailed);
    // folder() never creates clip.mp4. Because .mp4 goes to the video engine, the failure arrives
    // as renderFailed and the message count stays at 2.
    EXPECT_FALSE(rig.player.playFile(folder() + "/clip.mp4"));
    EXPECT_EQ(renderFailed.count(), 1);
    EXPECT_EQ(messages.count(), 2);
    EXPECT_FALSE(rig.player.isActive());
}

TEST(Player, WithTheAudioEngineOffEverythingGoesToTheVideoEngine)
{
    Rig rig;
    ASSERT_TRUE(rig.player.playFile(folder() + "/tone.wav"));
    ASSERT_NE(rig.player.video(), nullptr);
    // The video engine measures the tone itself, so the length is only checked to within 100 ms.
    EXPECT_NEAR(double(rig.player.length()), 3000, 100); // not whole seconds
    rig.player.pause();
    EXPECT_TRUE(rig.player.isPaused());
    rig.player.stop();
    EXPECT_FALSE(rig.player.isActive());

    // A cue track on the video engine starts at its index too.
    const Player::CueEntry second{"2", "01:10"};
    // The entry's "01:10" gives the length, 70 000 ms. filePosition counts from the start of
    // tone.wav, which is about 1000 ms at track 2's index, while position counts from the track
    // start, which is about 0.
    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &second));
    EXPECT_EQ(rig.player.length(), 70'000);
    EXPECT_NEAR(double(rig.player.filePosition()), 1000, 50);
    EXPECT_NEAR(double(rig.player.position()), 0, 50);
}

TEST(Player, EnablingTheAudioEngineStopsTheVideoEngine)
{
    Rig rig;
    ASSERT_TRUE(rig.player.playFile(folder() + "/tone.wav"));
    ASSERT_NE(rig.player.video(), nullptr);
    QSignalSpy stopped(&rig.player, &Player::stopped);
    // Switching engines while the video engine is playing stops that item and emits stopped once.
    ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(rig.player.isActive());
}

TEST(Player, CueTracksStartAtTheirIndex)
{
    Rig rig;
    rig.player.setAudioEngineEnabled(true);
    const Player::CueEntry second{"2", "01:10"};
    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &second));
    EXPECT_TRUE(rig.player.isCueTrack());
    // INDEX 01 00:01:50 becomes 1 s, so playback starts at 1000 ms into tone.wav. That same offset
    // is the filePosition checked two lines below.
    EXPECT_EQ(rig.player.cueStart(), 1000);
    EXPECT_EQ(rig.player.length(), 70'000); // the entry's duration, not the file's
    EXPECT_EQ(rig.player.playingFile(), folder() + "/tone.wav");
    EXPECT_EQ(rig.player.video(), nullptr);
    EXPECT_EQ(rig.player.filePosition(), 1000);

    const Player::CueEntry unknown{"9", "00:30"};
    // There is no track 9 in the sheet, so the item plays from 0. The length still comes from the
    // entry's "00:30", giving 30 000 ms.
    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &unknown));
    EXPECT_EQ(rig.player.cueStart(), 0); // no such track: from the start
    EXPECT_EQ(rig.player.length(), 30'000);
}

// The hook's gain goes with each item to whichever engine plays it, asked
// with the file that plays (a cue track's audio file); the volume the engine
// reports stays the volume alone.
TEST(Player, EachItemOpensWithTheGainItsHookGives)
{
    Rig rig;
    QStringList asked;
    // The hook records each path it is asked about and gives a gain of 0.5 every time.
    rig.player.setGainFor([&asked](const QString &path) {
        asked << path;
        return 0.5;
    });
    const QString out = test::freshDir("gain-out") + "/played.raw";
    // The audio sink converts to 44.1 kHz stereo S16LE with no dithering, and filesink with
    // sync=false writes the samples as fast as they arrive.
    rig.player.setVideoSinkOverride("fakesink", "audioconvert dithering=none ! audio/x-raw,format=S16LE,channels=2,"
                                                "rate=44100 ! filesink sync=false location=\"" + out + "\"");
    ASSERT_TRUE(rig.player.playFile(folder() + "/tone.wav"));
    ASSERT_NE(rig.player.video(), nullptr);
    // The volume the engine reports stays at 1.0; the gain is not folded into it.
    EXPECT_DOUBLE_EQ(rig.player.appliedVolume(), 1.0);
    ASSERT_TRUE(test::waitFor([&] { return rig.player.takeEnded(); }, 30000));
    rig.player.stop();
    const QByteArray played = test::readAll(out);
    const auto *samples = reinterpret_cast<const qint16 *>(played.constData());
    const qsizetype count = played.size() / 2;
    // count is in 16-bit samples, so 44100 × 2 channels × 2 requires at least two seconds of
    // stereo.
    ASSERT_GE(count, 44100 * 2 * 2);
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    // The RMS relative to full scale should be 0.5/√2 × 0.5 ≈ 0.177. A sine's RMS is its peak over
    // √2, the test takes the tone's peak as 0.5, and the hook's gain scales it by a further 0.5.
    EXPECT_NEAR(std::sqrt(sum / double(count)) / 32767.0, 0.5 / std::sqrt(2.0) * 0.5, 0.01);

    ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
    const Player::CueEntry second{"2", "01:10"};
    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &second));
    EXPECT_EQ(rig.player.video(), nullptr);
    EXPECT_DOUBLE_EQ(rig.player.appliedVolume(), 1.0);
    // Both opens asked the hook about tone.wav: once as the file itself, and once as the audio
    // file behind cue track 2, rather than album.cue.
    EXPECT_EQ(asked, QStringList({folder() + "/tone.wav", folder() + "/tone.wav"}));
}

namespace {
// A WAV file of 44.1 kHz 16-bit stereo samples.
void writeWav(const QString &path, const QByteArray &pcm)
{
    // This builds the 44-byte header: a RIFF size of 36 plus the data length, then a 16-byte fmt
    // chunk with PCM format 1, 2 channels, 44100 Hz, 176400 bytes per second (44100 × 4) and a
    // block align of 4 bytes at 16 bits.
    QByteArray h;
    // Both helpers write their value least-significant byte first, which is the little-endian
    // order WAV uses.
    auto u32 = [&h](quint32 v) { for (int i = 0; i < 4; ++i) h += char(v >> (8 * i)); };
    auto u16 = [&h](quint16 v) { h += char(v & 0xff); h += char(v >> 8); };
    h += "RIFF"; u32(36 + pcm.size()); h += "WAVEfmt "; u32(16); u16(1); u16(2); u32(44100); u32(176400); u16(4); u16(16);
    h += "data"; u32(pcm.size());
    test::writeAll(path, h + pcm);
}
} // namespace

// A track of a CD image plays through the CD source whatever the engine
// choice, and what reaches the output is what the same samples from a file
// give, from the track's first sample on.
TEST(Player, ADiscTrackPlaysFromItsFirstSampleOnEitherChoice)
{
    // The second value of each track is its length in sectors; the size check against 150 × 2352
    // bytes below depends on it.
    const std::vector<test::CdImageTrack> tracks{{440, 100, {}, {}}, {1000, 150, {}, {}}, {2000, 60, {}, {}}};
    const QString dir = test::freshDir("cd-image");
    const test::CdImage image = test::makeCdImage(dir, tracks);
    writeWav(dir + "/second.wav", test::trackBytes(image, tracks, 1));
    auto play = [](Rig &rig, const QString &path) {
        // Each call writes to a new output directory, so the file read back holds only that
        // playback.
        const QString out = test::freshDir("cd-out") + "/played.raw";
        rig.player.setVideoSinkOverride("fakesink", "audioconvert dithering=none ! audio/x-raw,format=S16LE,channels=2,"
                                                    "rate=44100 ! filesink sync=false location=\"" + out + "\"");
        EXPECT_TRUE(rig.player.playFile(path));
        EXPECT_TRUE(test::waitFor([&] { return rig.player.takeEnded(); }, 30000));
        return test::readAll(out);
    };
    Rig reference;
    const QByteArray expected = play(reference, dir + "/second.wav");
    // 150 sectors of 2352 bytes each make 352 800 bytes.
    ASSERT_EQ(expected.size(), 150 * 2352);
    for (const bool audioEngine : {false, true}) {
        SCOPED_TRACE(audioEngine);
        Rig rig;
        if (audioEngine) {
            ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
        }
        // The same URL is played with the engine off and then on. Both cases must give the
        // reference bytes.
        const QByteArray played = play(rig, "cdda://2#" + image.cue);
        EXPECT_EQ(rig.player.playingFile(), "cdda://2#" + image.cue);
        EXPECT_FALSE(rig.player.isCueTrack());
        // 150 sectors at 75 per second come to 2000 ms.
        EXPECT_NEAR(double(rig.player.length()), 2000, 30); // 150 sectors
        ASSERT_EQ(played.size(), expected.size());
        // The scan stops at the first byte that differs, and the failure message shows 16 bytes
        // from that point in each buffer.
        qsizetype firstOff = -1;
        for (qsizetype i = 0; i < played.size() && firstOff < 0; ++i)
            if (played[i] != expected[i])
                firstOff = i;
        EXPECT_EQ(firstOff, -1) << played.mid(firstOff, 16).toHex().toStdString() << " instead of "
                                << expected.mid(firstOff, 16).toHex().toStdString();
    }
}

TEST(Player, CommonFormatsPlayOnTheirEngineWithTheDefaultLists)
{
    Rig rig; // the extension lists as on a first start
    ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
    const QString dir = test::freshDir("player-common");
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=3"};
    const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3"};
    const struct {
        const char *name;
        QStringList input, codecs;
        bool audioEngine, video;
    } files[] = {
        {"tone.m4a", tone, {"-c:a", "aac"}, true, false},
        // Outside the audio engine's own formats: the video engine plays it, as sound.
        {"tone.opus", tone, {"-c:a", "libopus"}, false, false},
        {"clip.webm", picture + tone, {"-c:v", "libvpx", "-c:a", "libopus"}, false, true},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir + "/" + f.name;
        // "-y" overwrites any earlier file and "-v error" keeps ffmpeg quiet unless it fails.
        ASSERT_TRUE(test::runTool("ffmpeg", QStringList{"-v", "error", "-y"} + f.input + f.codecs + QStringList{path}));
        ASSERT_TRUE(rig.player.playFile(path));
        EXPECT_EQ(rig.player.state(), PlaybackEngine::State::Playing);
        EXPECT_NEAR(double(rig.player.length()), 3000, 100);
        if (f.audioEngine) {
            EXPECT_EQ(rig.player.video(), nullptr);
        } else {
            ASSERT_NE(rig.player.video(), nullptr);
            EXPECT_EQ(rig.player.video()->isVideo(), f.video);
            EXPECT_EQ(rig.player.video()->hasVideo(), f.video);
        }
        rig.player.stop();
    }
}

// "Resume playback from last position after stop", on either engine: the
// Stop command keeps the item's place and the same item starts there again,
// while another item, a stop of another kind, or the setting off start
// from the beginning.
TEST(Player, StopKeepsThePlaceForTheSameItemOnEitherEngine)
{
    const QString dir = test::freshDir("player-resume");
    const QString song = dir + "/song.wav", other = dir + "/other.wav", clip = dir + "/clip.mkv";
    ASSERT_TRUE(test::makeTone(song, 8.0, 440));
    ASSERT_TRUE(test::makeTone(other, 8.0, 660));
    // "-g 5" at 25 fps puts keyframes every 0.2 s, so a seek to 4000 ms can land close to its
    // target.
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8",
                                         "-c:v", "mpeg2video", "-g", "5", clip}));
    const struct {
        const char *name;
        bool audioEngine;
        QString item;
    } cases[] = {{"audio engine", true, song}, {"video engine", false, clip}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.player.setOutputOverride(0); // "No sound", in real time
        if (c.audioEngine) {
            ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
        }
        rig.player.setResumeAfterStop(true);
        auto playAndStopAt = [&](const QString &path, qint64 ms) {
            ASSERT_TRUE(rig.player.playFile(path));
            // The video engine is absent only when the audio engine is on and the item is the WAV
            // song.
            ASSERT_EQ(rig.player.video() == nullptr, c.audioEngine && path == song);
            rig.player.seek(ms);
            // Waiting until 200 ms past the seek target ensures the kept place lies beyond the
            // point that was asked for.
            ASSERT_TRUE(test::waitFor([&] { return rig.player.position() >= ms + 200; }, 5000));
            rig.player.stopKeepingPlace();
            ASSERT_FALSE(rig.player.isActive());
        };
        auto startsAt = [&](const QString &path) {
            EXPECT_TRUE(rig.player.playFile(path));
            // The engine may need a moment to report where it landed.
            qint64 at = -1;
            // This polls for up to 3000 ms and returns the last position read, which may still be
            // 0 or less if the engine never reports a later one.
            test::waitFor([&] { return (at = rig.player.position()) > 0; }, 3000);
            return at;
        };

        playAndStopAt(c.item, 4000);
        const qint64 resumed = startsAt(c.item);
        // The stop happened at 4200 ms or later, so the resumed item must start there. The upper
        // bound of 6000 allows for the engine's landing point.
        EXPECT_GE(resumed, 4200);
        EXPECT_LT(resumed, 6000);
        EXPECT_TRUE(test::waitFor([&] { return rig.player.position() > resumed + 300; }, 5000)) << "plays on";

        // Another item forgets the place.
        rig.player.stopKeepingPlace();
        // The place kept for c.item does not carry over to another item.
        EXPECT_LT(startsAt(other), 2000);
        rig.player.stop();
        // Playing the other item dropped c.item's place, so c.item starts from the beginning
        // again.
        EXPECT_LT(startsAt(c.item), 2000);

        // Only the Stop command keeps a place.
        rig.player.seek(4000);
        ASSERT_TRUE(test::waitFor([&] { return rig.player.position() >= 4000; }, 5000));
        // A plain stop keeps no place, even after a seek.
        rig.player.stop();
        EXPECT_LT(startsAt(c.item), 2000);

        // Switching the setting off forgets, and stops keep nothing while it is off.
        playAndStopAt(c.item, 4000);
        // Turning the setting off drops the place kept just before.
        rig.player.setResumeAfterStop(false);
        EXPECT_LT(startsAt(c.item), 2000);
        playAndStopAt(c.item, 4000);
        EXPECT_LT(startsAt(c.item), 2000);
        rig.player.stop();
    }
}

// A cue track is the same item only as the same track of the same sheet.
TEST(Player, StopKeepsACueTracksPlaceFromItsIndex)
{
    Rig rig;
    rig.player.setOutputOverride(0);
    ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
    rig.player.setResumeAfterStop(true);
    const Player::CueEntry first{"1", "00:01"}, second{"2", "00:02"};
    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &second));
    // The seek is in track time: 1000 ms into track 2.
    rig.player.seek(1000);
    ASSERT_TRUE(test::waitFor([&] { return rig.player.position() >= 1100; }, 5000));
    rig.player.stopKeepingPlace();

    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &second));
    EXPECT_GE(rig.player.position(), 1100);
    // Track 2 starts 1000 ms into tone.wav, so a track position of at least 1100 means a file
    // position of at least 2100.
    EXPECT_GE(rig.player.filePosition(), 2100);
    rig.player.stopKeepingPlace();
    ASSERT_TRUE(rig.player.playFile(folder() + "/album.cue", &first));
    // Track 1 of the same sheet counts as another item, so it starts at its own index at 0 rather
    // than at the kept place.
    EXPECT_LT(rig.player.filePosition(), 500);
}

// "Normalize Cue Sheet" reaches the sheet's reading when a track plays: the
// sheet names take.flac, the folder holds take.wav.
TEST(Player, ACueTrackPlaysTheNormalisedFileWhenTicked)
{
    const QString dir = test::freshDir("player-normalised-cue");
    ASSERT_TRUE(test::makeTone(dir + "/take.wav", 3.0, 440));
    const QString sheet = dir + "/take.cue";
    // The sheet names take.flac, which does not exist. Only with the option on is take.wav found
    // in its place.
    test::writeAll(sheet, "FILE \"take.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    const Player::CueEntry track{"1", "00:03"};
    for (const bool normalise : {false, true}) {
        SCOPED_TRACE(normalise);
        Rig rig;
        // The flag is set before the engine is enabled and before the sheet opens.
        rig.options.setFlag(opt::System_NormCue, normalise);
        ASSERT_TRUE(rig.player.setAudioEngineEnabled(true));
        EXPECT_EQ(rig.player.playFile(sheet, &track), normalise);
        EXPECT_EQ(rig.player.isActive(), normalise);
        if (normalise) {
            EXPECT_EQ(rig.player.playingFile(), dir + "/take.wav");
        }
    }
}

// The deinterlacing choice reaches the video engine at each open, with the
// third renderer only.
TEST(Player, TheDeinterlacingChoiceReachesTheNextVideo)
{
    const QString clip = test::freshDir("player-deinterlacing") + "/clip.mkv";
    ASSERT_TRUE(test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                         "-flags", "+ilme+ildct", "-top", "1", "-c:v", "mpeg2video", clip}));
    Rig rig;
    // This returns the "mode" property of the "deinterlacing" element, or an empty string when
    // there is no such element or property.
    auto deinterlacerMode = [&] {
        for (const auto &[name, value] : rig.player.video()->elementProperties("deinterlacing"))
            if (name == "mode")
                return value.toString();
        return QString();
    };
    rig.options.setInteger(opt::Video_VideoRender, 2);
    rig.options.setInteger(opt::Video_Deinterlacing, 4);
    ASSERT_TRUE(rig.player.playFile(clip));
    EXPECT_EQ(deinterlacerMode(), "interlaced");
    rig.options.setInteger(opt::Video_Deinterlacing, 0);
    // A change to the option while a video plays does not reach that video; it takes effect only
    // at the next open.
    EXPECT_EQ(deinterlacerMode(), "interlaced") << "the playing video keeps its own";
    ASSERT_TRUE(rig.player.playFile(clip));
    EXPECT_EQ(deinterlacerMode(), "auto");
    rig.options.setInteger(opt::Video_VideoRender, 1);
    ASSERT_TRUE(rig.player.playFile(clip));
    // With renderer 1 there is no deinterlacing mode at all.
    EXPECT_EQ(deinterlacerMode(), QString());
}
