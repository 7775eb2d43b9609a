/*
 * Tests Playercore, the playbin-based engine: opening, failing, seeking, pausing, end of media,
 * stream buffering, audio tracks, equalizer, volume, balance, reverb, filter properties, and
 * drawing into a native window. The media are made once, by gst-launch style pipelines into a
 * fresh directory, and shared through media(), which the fixture calls first. Audio is measured
 * with fakesink handoff callbacks (LevelTap, ChannelSums). These run on GStreamer's streaming
 * thread, so any state the test thread also reads is kept under a mutex. VolumeWatch follows
 * elements through weak references, and HeldBackServer serves one HTTP response from its own
 * thread, holding back the tail until released.
 */
#include "video/GstElements.h"
#include "video/GstEqualizer.h"
#include "video/Playercore.h"

#include "support/TestUtil.h"

#include <gst/gst.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tavlo;

namespace {

// Deleter that drops a GStreamer reference, for ElementPtr and for the bus pointers below.
struct UnrefObject {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementPtr = std::unique_ptr<GstElement, UnrefObject>;

ElementPtr findElement(const Playercore &core, const char *name)
{
    // Returns null rather than passing a null pipeline to GST_BIN, which is the case before open
    // and after a failed open. The caller owns the reference returned.
    return ElementPtr(core.pipeline() ? gst_bin_get_by_name(GST_BIN(core.pipeline()), name) : nullptr);
}

using test::gstLaunch;

// 320x240 SMPTE bars at 25 fps for 3 s, plus one audio branch per `audio` entry.
QString videoSource()
{
    // 75 buffers at 25 fps make 3 s. key-int-max=10 puts a key frame every 0.4 s, which the seek
    // test relies on. The trailing "mux." links into the muxer named later in the description, and
    // the queue lets the muxer interleave the branches.
    return QStringLiteral("videotestsrc num-buffers=75 pattern=smpte ! "
                          "video/x-raw,format=I420,width=320,height=240,framerate=25/1 ! "
                          "x264enc speed-preset=ultrafast key-int-max=10 ! h264parse ! queue ! mux. ");
}

QString audioBranch(int frequency, const QString &tags, const QString &encoder)
{
    // 300 buffers of 441 samples at 44100 Hz make 3 s, the length of the video. taginject writes
    // the tags that the track listing reads. arg(tags, encoder) fills %2 and %3 in one call.
    return QStringLiteral("audiotestsrc freq=%1 num-buffers=300 samplesperbuffer=441 ! "
                          "audio/x-raw,rate=44100,channels=2 ! taginject tags=\"%2\" ! audioconvert ! %3 ! "
                          "queue ! mux. ")
        .arg(frequency)
        .arg(tags, encoder);
}

struct Media {
    QString mkv, mp4, twoAudio, shortWav, tone, corrupt, missing;
};

Media makeMedia()
{
    const QString dir = test::freshDir(QStringLiteral("playercore-media"));
    Media m;
    m.mkv = dir + QStringLiteral("/clip.mkv");
    m.mp4 = dir + QStringLiteral("/clip.mp4");
    m.twoAudio = dir + QStringLiteral("/two-audio.mkv");
    m.shortWav = dir + QStringLiteral("/short.wav");
    m.tone = dir + QStringLiteral("/tone.wav");
    m.corrupt = dir + QStringLiteral("/corrupt.mkv");
    // This path is never written, so opening it fails.
    m.missing = dir + QStringLiteral("/missing.mkv");

    const QString vorbis = QStringLiteral("vorbisenc");
    EXPECT_TRUE(gstLaunch(videoSource() + audioBranch(440, "language-code=eng", vorbis)
                          + QStringLiteral("matroskamux name=mux ! filesink location=\"%1\"").arg(m.mkv)));
    // The same content in MP4 with AAC, which is not on the video extension list.
    EXPECT_TRUE(gstLaunch(videoSource() + audioBranch(440, "language-code=eng", QStringLiteral("avenc_aac ! aacparse"))
                          + QStringLiteral("mp4mux name=mux ! filesink location=\"%1\"").arg(m.mp4)));
    // Two audio streams, the second tagged with a language and a title, so the track list has
    // something to tell apart.
    EXPECT_TRUE(gstLaunch(videoSource() + audioBranch(440, "language-code=eng", vorbis)
                          + audioBranch(880, "language-code=deu,title=Commentary", vorbis)
                          + QStringLiteral("matroskamux name=mux ! filesink location=\"%1\"").arg(m.twoAudio)));
    EXPECT_TRUE(test::makeTone(m.shortWav, 2.0, 440));
    // 12 s gives the level tests room for several settle-and-listen windows.
    EXPECT_TRUE(test::makeTone(m.tone, 12.0, 1000));

    // A fixed seed makes the same 256 KiB of junk on every run. Qt::Uninitialized skips
    // zero-filling, since every byte is overwritten.
    QByteArray junk(256 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char &c : junk)
        c = char(rng.bounded(256));
    test::writeAll(m.corrupt, junk);
    return m;
}

const Media &media()
{
    static const Media m = makeMedia();
    return m;
}

PlayercoreSettings headless()
{
    PlayercoreSettings s;
    // fakesink with sync=true keeps playback on the real-time clock without a display or a sound
    // card.
    s.videoSinkOverride = QStringLiteral("fakesink sync=true");
    s.audioSinkOverride = QStringLiteral("fakesink sync=true");
    return s;
}

// Runs the event loop for a while, so bus messages are delivered.
void spin(int ms)
{
    // The predicate never holds, so this only runs the event loop for ms milliseconds.
    test::waitFor([] { return false; }, ms);
}

// Measures what reaches the audio output: per-channel RMS of stereo float.
class LevelTap {
public:
    static QString sink()
    {
        // Used as the audio sink override. Converting to stereo F32LE lets onHandoff read float
        // pairs, the name "tap" lets attach find it, and signal-handoffs makes fakesink call back
        // for each buffer.
        return QStringLiteral("audioconvert ! audio/x-raw,format=F32LE,channels=2 ! "
                              "fakesink name=tap sync=true signal-handoffs=true");
    }

    bool attach(const Playercore &core)
    {
        auto tap = findElement(core, "tap");
        if (!tap)
            return false;
        // findElement's reference is dropped when attach returns, so a second reference keeps the
        // element alive while the handler is connected. The destructor disconnects before
        // unreffing, so no callback can reach a destroyed LevelTap.
        m_element = GST_ELEMENT(gst_object_ref(tap.get()));
        m_handler = g_signal_connect(tap.get(), "handoff", G_CALLBACK(&LevelTap::onHandoff), this);
        return true;
    }

    ~LevelTap()
    {
        if (m_element) {
            g_signal_handler_disconnect(m_element, m_handler);
            gst_object_unref(m_element);
        }
    }

    // Lets a change settle over `settleMs` of sound, then listens to `ms` of
    // it; counted in frames that reached the sink, so a slow machine only
    // takes longer.
    std::pair<double, double> measure(int settleMs = 300, int ms = 400)
    {
        // Frames at 44100 per second. For example, the default settle of 300 ms is 13230 frames
        // and the listen of 400 ms is 17640.
        const auto framesOf = [](int ms) { return qint64(ms) * 44100 / 1000; };
        const qint64 settled = seen() + framesOf(settleMs);
        test::waitFor([&] { return seen() >= settled; });
        {
            std::lock_guard lock(m_mutex);
            // The sums are cleared under the lock because onHandoff adds to them from the
            // streaming thread.
            m_sum = {0, 0};
            m_frames = 0;
        }
        test::waitFor([&] {
            std::lock_guard lock(m_mutex);
            return m_frames >= framesOf(ms);
        });
        std::lock_guard lock(m_mutex);
        // −1 marks that nothing was heard, which can't be mistaken for silence, whose RMS is 0.
        if (m_frames == 0)
            return {-1, -1};
        // RMS is the square root of the mean square, per channel. For example, a sine of amplitude
        // 0.5 gives 0.5 / √2 ≈ 0.354.
        return {std::sqrt(m_sum[0] / double(m_frames)), std::sqrt(m_sum[1] / double(m_frames))};
    }
    qint64 seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        auto *self = static_cast<LevelTap *>(data);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *samples = reinterpret_cast<const float *>(map.data);
        // Interleaved stereo floats take 8 bytes a frame, so a 3528-byte buffer holds 441 frames.
        const size_t frames = map.size / (2 * sizeof(float));
        std::lock_guard lock(self->m_mutex);
        for (size_t i = 0; i < frames; ++i) {
            self->m_sum[0] += double(samples[2 * i]) * samples[2 * i];
            self->m_sum[1] += double(samples[2 * i + 1]) * samples[2 * i + 1];
        }
        self->m_frames += qint64(frames);
        // m_frames is reset by each measurement, while m_seen only grows, so it can time the
        // settling.
        self->m_seen += qint64(frames);
        gst_buffer_unmap(buffer, &map);
    }

    GstElement *m_element = nullptr; // one reference of ours, dropped in the destructor
    gulong m_handler = 0;
    // Guards m_sum, m_frames and m_seen, which are shared between the streaming thread and the
    // test thread.
    std::mutex m_mutex;
    std::array<double, 2> m_sum{0, 0};
    qint64 m_frames = 0;
    qint64 m_seen = 0;
};

// Per-channel sums of squares of interleaved float audio, from a fakesink handoff.
struct ChannelSums {
    // One running sum per channel. The channel count must match the caps of the buffers being fed
    // in.
    explicit ChannelSums(int channels) : sum(size_t(channels)) {}
    std::vector<double> sum;
    qint64 frames = 0;
    int skip = 5; // the filter's first milliseconds ring in

    static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        auto *self = static_cast<ChannelSums *>(data);
        // Every call decrements skip, so exactly the first five buffers are dropped and all later
        // ones are counted.
        if (self->skip-- > 0)
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *x = reinterpret_cast<const float *>(map.data);
        // Frames are bytes / (channels * 4). For example, with 6 channels, 24 bytes make one
        // frame.
        const size_t n = self->sum.size(), frames = map.size / (n * sizeof(float));
        for (size_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < n; ++c)
                self->sum[c] += double(x[i * n + c]) * x[i * n + c];
        self->frames += qint64(frames);
        gst_buffer_unmap(buffer, &map);
    }

    std::vector<double> rms() const
    {
        std::vector<double> result;
        for (double s : sum)
            result.push_back(std::sqrt(s / double(std::max<qint64>(1, frames))));
        return result;
    }
};

// A window the video sink draws into, as the player's video panel is.
class VideoWidget : public QWidget {
public:
    VideoWidget()
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QPaintEngine *paintEngine() const override { return nullptr; }
};

double db(double ratio)
{
    // Turns an amplitude ratio into dB. For example, 2 → +6.02 dB, 0.501187 → −6 dB and 0.5 /
    // 0.125 → +12.04 dB.
    return 20 * std::log10(ratio);
}

// The GstVolume elements seen in pipelines, watched without keeping them alive.
class VolumeWatch {
public:
    VolumeWatch() = default;
    VolumeWatch(const VolumeWatch &) = delete;
    VolumeWatch &operator=(const VolumeWatch &) = delete;
    ~VolumeWatch()
    {
        // Each weak reference must be cleared before its storage is freed.
        for (auto &ref : m_refs)
            g_weak_ref_clear(ref.get());
    }

    void watch(GstElement *pipeline)
    {
        std::vector<GstElement *> seen;
        // Walks every element, nested bins included. The resync callback empties the list because
        // the iterator starts over when the bin changes mid-walk, which would otherwise add
        // elements twice.
        gst::visitElements(
            gst_bin_iterate_recurse(GST_BIN(pipeline)),
            [&](GstElement *element) {
                // Matched by type name, so the test needs no access to the volume plugin's GType.
                if (qstrcmp(G_OBJECT_TYPE_NAME(element), "GstVolume") == 0)
                    seen.push_back(element);
                return true;
            },
            [&] { seen.clear(); });
        // The pipeline holds every element seen while it plays.
        for (GstElement *element : seen) {
            m_refs.push_back(std::make_unique<GWeakRef>());
            // The weak reference sees the element finalized without keeping it alive.
            g_weak_ref_init(m_refs.back().get(), element);
        }
    }

    // Counts every element registered over all watch calls, including any element watched twice.
    int found() const { return int(m_refs.size()); }
    int alive() const
    {
        int count = 0;
        for (const auto &ref : m_refs)
            if (GObject *object = static_cast<GObject *>(g_weak_ref_get(ref.get()))) {
                ++count;
                g_object_unref(object);
            }
        return count;
    }

private:
    // Each in its own place: a GWeakRef must not move.
    std::vector<std::unique_ptr<GWeakRef>> m_refs;
};

class PlayercoreTest : public ::testing::Test {
protected:
    // Makes the media before any test starts its timeouts.
    static void SetUpTestSuite() { media(); }
};

} // namespace

TEST_F(PlayercoreTest, OpensVideoFilesAndPlaysThem)
{
    struct Case {
        QString path;
        bool onVideoList;
    };
    // isVideo follows the extension list, on which .mkv appears and .mp4 does not. hasVideo
    // follows the streams, so both clips report video.
    for (const Case &c : {Case{media().mkv, true}, Case{media().mp4, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        Playercore core;
        QSignalSpy failed(&core, &Playercore::renderFailed);
        QSignalSpy warned(&core, &Playercore::warning);
        ASSERT_TRUE(core.open(c.path, false, headless()));
        EXPECT_TRUE(failed.isEmpty());
        EXPECT_TRUE(warned.isEmpty());
        // open returns only after the opening has finished, so the size and length can be read at
        // once.
        EXPECT_FALSE(core.isOpening());
        EXPECT_EQ(core.isVideo(), c.onVideoList);
        EXPECT_TRUE(core.hasVideo());
        EXPECT_EQ(core.videoSize(), QSize(320, 240));
        EXPECT_NEAR(double(core.length()), 3000.0, 100.0);
        EXPECT_TRUE(test::waitFor([&] { return core.state() == PlaybackEngine::State::Playing; }, 3000));
        EXPECT_TRUE(test::waitFor([&] { return core.position() > 300; }, 3000));
    }
}

TEST_F(PlayercoreTest, SeeksAccuratelyAndPauseHolds)
{
    Playercore core;
    ASSERT_TRUE(core.open(media().mkv, false, headless()));
    core.pause();
    // The test waits for Paused before seeking, so the seek and the hold are measured on a still
    // pipeline.
    ASSERT_TRUE(test::waitFor([&] { return core.state() == PlaybackEngine::State::Paused; }, 3000));

    // 1.52 s lies between key frames (every 0.4 s): only an accurate seek lands there.
    const qint64 target = 1520;
    core.seek(target);
    EXPECT_EQ(core.position(), target); // the target until the seek has landed
    spin(500);
    gint64 ns = -1;
    // The pipeline is asked directly, so the check does not rest only on Playercore's own figure.
    ASSERT_TRUE(gst_element_query_position(core.pipeline(), GST_FORMAT_TIME, &ns));
    EXPECT_NEAR(double(ns / GST_MSECOND), double(target), 50.0);
    EXPECT_NEAR(double(core.position()), double(target), 50.0);

    const qint64 held = core.position();
    spin(500);
    EXPECT_EQ(core.state(), PlaybackEngine::State::Paused);
    // While paused, the position must stay within 1 ms of where it was.
    EXPECT_NEAR(double(core.position()), double(held), 1.0);

    core.togglePause();
    EXPECT_TRUE(test::waitFor([&] { return core.position() > held + 200; }, 3000));
    EXPECT_EQ(core.state(), PlaybackEngine::State::Playing);
    core.togglePause();
    EXPECT_TRUE(test::waitFor([&] { return core.state() == PlaybackEngine::State::Paused; }, 3000));
}

TEST_F(PlayercoreTest, AudioOnlyFilePlaysWithoutWindowAndEndsOnce)
{
    Playercore core;
    ASSERT_TRUE(core.open(media().shortWav, false, headless()));
    EXPECT_FALSE(core.isVideo());
    EXPECT_FALSE(core.hasVideo());
    EXPECT_TRUE(core.videoSize().isEmpty());
    EXPECT_TRUE(core.grabCurrentImage().isNull());

    int ends = 0;
    // ++ends is nonzero, so the predicate turns true on the first end and counts it.
    ASSERT_TRUE(test::waitFor([&] { return core.pollEndOfMedia() && ++ends; }, 6000));
    EXPECT_GT(core.position(), 1900);
    spin(500);
    // The end was already taken, so a second poll reports nothing.
    EXPECT_FALSE(core.pollEndOfMedia());

    // Playing the end again reports it again, once.
    core.seek(1700);
    // Seeking back to 1.7 s, 0.3 s before the end, arms the report again.
    ASSERT_TRUE(test::waitFor([&] { return core.pollEndOfMedia() && ++ends; }, 4000));
    spin(300);
    EXPECT_FALSE(core.pollEndOfMedia());
    EXPECT_EQ(ends, 2);
}

TEST_F(PlayercoreTest, FailuresTakeTheFailurePath)
{
    struct Case {
        const char *what;
        QString path;
        PlayercoreSettings settings;
        const char *warning; // what the warning about the set-up says; null: the item cannot be played
    };
    PlayercoreSettings badSink = headless();
    badSink.videoSinkOverride = QStringLiteral("nosuchvideosink");
    // An output that breaks on its first buffer fails while the item prerolls.
    const QString breaking = QStringLiteral("identity error-after=1 ! fakesink sync=true");
    PlayercoreSettings badVideoOutput = headless();
    badVideoOutput.videoSinkOverride = breaking;
    PlayercoreSettings badAudioOutput = headless();
    badAudioOutput.audioSinkOverride = breaking;
    // A case without a warning must emit renderFailed once with the path and no warning. A case
    // with one must emit a single warning containing the given text and no renderFailed.
    const Case cases[] = {
        {"random bytes", media().corrupt, headless(), nullptr},
        {"missing file", media().missing, headless(), nullptr},
        {"a folder", QFileInfo(media().mkv).absolutePath(), headless(), nullptr},
        {"video output cannot be made", media().mkv, badSink, "nosuchvideosink"},
        {"video output fails while opening", media().mkv, badVideoOutput, "iterations"},
        {"audio output fails while opening", media().shortWav, badAudioOutput, "iterations"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made on the heap so each case also checks that destroying a core after a failure is
        // quiet.
        auto core = std::make_unique<Playercore>();
        QSignalSpy failed(core.get(), &Playercore::renderFailed);
        QSignalSpy warned(core.get(), &Playercore::warning);
        EXPECT_FALSE(core->open(c.path, false, c.settings));
        EXPECT_FALSE(core->isOpening());
        if (!c.warning) {
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed.at(0).at(0).toString(), c.path);
            EXPECT_TRUE(warned.isEmpty());
        } else {
            EXPECT_TRUE(failed.isEmpty());
            ASSERT_EQ(warned.count(), 1);
            EXPECT_TRUE(warned.at(0).at(0).toString().contains(QLatin1String(c.warning)))
                << warned.at(0).at(0).toString().toStdString();
        }
        // Whichever way open fails, the core is left with no pipeline, Stopped, at position 0,
        // with no end to report.
        EXPECT_EQ(core->pipeline(), nullptr);
        EXPECT_EQ(core->state(), PlaybackEngine::State::Stopped);
        EXPECT_EQ(core->position(), 0);
        EXPECT_FALSE(core->pollEndOfMedia());
        core->seek(1); // ignored, not a crash
        core.reset();
    }

    // The same object plays the next item after a failure.
    Playercore core;
    EXPECT_FALSE(core.open(media().corrupt, false, headless()));
    EXPECT_TRUE(core.open(media().shortWav, false, headless()));
}

TEST_F(PlayercoreTest, DestroyedWhileOpeningLeavesOpenQuietly)
{
    auto core = std::make_unique<Playercore>();
    Playercore *opening = core.get();
    QSignalSpy failed(opening, &Playercore::renderFailed);
    bool sawOpening = false;
    // A zero-time single shot fires from the event loop that open runs while it waits, so the core
    // is destroyed while opening is still under way.
    QTimer::singleShot(0, [&] {
        sawOpening = core->isOpening();
        core.reset();
    });
    // opening keeps the raw pointer, since core is already null when open returns. open must
    // return false and emit no failure.
    EXPECT_FALSE(opening->open(media().mkv, false, headless()));
    EXPECT_TRUE(sawOpening);
    EXPECT_EQ(core, nullptr);
    EXPECT_TRUE(failed.isEmpty());
    spin(200); // nothing of it is left to deliver anything
}

TEST_F(PlayercoreTest, ErrorWhilePlayingEndsTheItem)
{
    PlayercoreSettings s = headless();
    // The error comes after 40 buffers, so the item is already playing when it fails.
    s.audioSinkOverride = QStringLiteral("identity error-after=40 ! fakesink sync=true");
    Playercore core;
    QSignalSpy errors(&core, &Playercore::failed);
    ASSERT_TRUE(core.open(media().tone, false, s));
    ASSERT_TRUE(test::waitFor([&] { return !errors.isEmpty(); }, 5000));
    spin(300);
    // A single error ends the item. The extra 300 ms shows that no second failed signal follows.
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(errors.at(0).at(0).toString().isEmpty());
}

namespace {

// Serves one file over HTTP on the loopback: the first `burst` bytes at once,
// the rest when released.
class HeldBackServer {
public:
    HeldBackServer(const QString &file, qint64 burst) : m_data(test::readAll(file)), m_burst(burst)
    {
        // Binding to port 0 on the loopback lets the kernel pick a free port, which getsockname
        // reads back.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // If any step fails, m_port stays 0 and no thread starts, so opening url() fails instead
        // of hanging.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The thread starts only after m_port is set, and it reads only members that are already
        // initialized.
        m_thread = std::thread([this] { serve(); });
    }
    ~HeldBackServer()
    {
        // Releasing first wakes a serve thread waiting to send the tail. shutdown ends a pending
        // accept, so join can return.
        release();
        if (m_listener >= 0) {
            ::shutdown(m_listener, SHUT_RDWR); // ends a wait for a connection
            ::close(m_listener);
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/held.wav").arg(m_port); }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }

private:
    // Its own thread sends as fast as the connection takes it, however busy
    // the test's thread is: the first complete request gets the file.
    void serve()
    {
        // Serves exactly one connection and then returns.
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        QByteArray request;
        char buffer[4096];
        // Reads until the blank line that ends the headers. A connection that closes first leaves
        // request incomplete, and nothing is sent.
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        // Content-Length gives the whole size, so the client expects the held-back tail instead of
        // treating the burst as the end.
        const QByteArray header = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: audio/x-wav\r\n"
                                                 "Content-Length: %1\r\n\r\n")
                                      .arg(m_data.size())
                                      .toLatin1();
        if (request.contains("\r\n\r\n") && sendAll(fd, header + m_data.left(m_burst))) {
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wakeups and a release that came before the wait.
            m_wake.wait(lock, [this] { return m_released; });
            lock.unlock();
            sendAll(fd, m_data.mid(m_burst));
        }
        ::close(fd);
    }
    static bool sendAll(int fd, const QByteArray &bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
            // SIGPIPE in the test process.
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false; // the player hung up
            sent += n;
        }
        return true;
    }

    QByteArray m_data;
    qint64 m_burst;
    int m_listener = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Read and written under m_mutex, and waited on through m_wake.
    bool m_released = false;
    std::thread m_thread;
};

} // namespace

// A stream whose buffer has been full and runs low holds still, still
// playing as far as anyone asks, and goes on once it is full again.
TEST_F(PlayercoreTest, AStreamHoldsStillWhileItsBufferRefills)
{
    const QString file = test::freshDir("held-stream") + "/held.wav";
    // 3 MB a second. The burst, the first 5 s, is more than the stream's
    // buffers hold: the one before the demuxer (2 MB) and the one after it (2 s).
    ASSERT_TRUE(test::makeTone(file, 6.0, 440, 192000, 8));
    // A burst of 5/6 of the file is the first 5 of its 6 s.
    HeldBackServer server(file, QFileInfo(file).size() * 5 / 6);
    Playercore core;
    QList<int> percents;
    // Every buffering percentage is kept, so the test can look at the latest one and at whether
    // 100 was ever reached.
    QObject::connect(&core, &PlaybackEngine::buffering, [&](int percent) { percents << percent; });
    QSignalSpy ended(&core, &Playercore::ended);
    ASSERT_TRUE(core.open(server.url(), false, headless()));
    // Paused, it fills however slowly a busy machine reads; playing, it runs low.
    ASSERT_TRUE(test::waitFor([&] { return !core.isOpening(); }));
    // Pausing lets the buffer fill without playback draining it.
    core.pause();
    ASSERT_TRUE(test::waitFor([&] { return percents.contains(100); }, 20000))
        << "it fills: " << ::testing::PrintToString(std::vector<int>(percents.begin(), percents.end()));
    ASSERT_TRUE(core.play());
    // Once playing, the buffer drains below 100 because the server sends nothing more.
    ASSERT_TRUE(test::waitFor([&] { return percents.last() < 100; }, 20000)) << "it runs low";
    spin(300);
    // The state still reads Playing while the stream waits for data.
    EXPECT_EQ(core.state(), PlaybackEngine::State::Playing);
    const qint64 held = core.position();
    EXPECT_LT(held, 5000) << "no further than the burst";
    spin(400);
    // The position must not move by more than 5 ms during 400 ms of waiting.
    EXPECT_NEAR(double(core.position()), double(held), 5) << "it holds still";

    server.release();
    ASSERT_TRUE(test::waitFor([&] { return percents.last() == 100; }, 20000));
    // After the tail arrives, the buffer refills to 100, playback moves on past where it held, and
    // the item ends.
    EXPECT_TRUE(test::waitFor([&] { return core.position() > held + 300; })) << "at " << core.position();
    EXPECT_TRUE(test::waitFor([&] { return !ended.isEmpty(); }, 20000));
}

TEST_F(PlayercoreTest, VideoIsDecidedByWholeExtensions)
{
    // Audio content under different names: the name alone decides.
    const QString dir = test::freshDir(QStringLiteral("playercore-names"));
    struct Case {
        QString name;
        bool video;
    };
    // Only the whole last extension counts, in any case: "av" and "mk" are mere prefixes of video
    // extensions, ".wav" after ".mkv" decides, and a directory named "f.mkv" does not make its
    // contents video.
    const Case cases[] = {
        {"a.mkv", true},   {"b.AVI", true},        {"c.av", false},  {"d.mk", false},
        {"noextension", false}, {"e.mkv.wav", false}, {"f.mkv/g.wav", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir + u'/' + c.name;
        // Creates the f.mkv directory that the last case needs.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(media().shortWav, path));
        Playercore core;
        ASSERT_TRUE(core.open(path, false, headless()));
        EXPECT_EQ(core.isVideo(), c.video);
    }
    Playercore dvd;
    QSignalSpy failed(&dvd, &Playercore::renderFailed);
    // With true as the second argument, the item counts as video even though nothing is there to
    // open and the open fails.
    EXPECT_FALSE(dvd.open(dir + QStringLiteral("/no-disc"), true, headless()));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(dvd.isVideo());
}

TEST_F(PlayercoreTest, CallsDuringOpeningAreIgnored)
{
    Playercore core;
    bool sawOpening = false, nestedOpen = true;
    // Fires inside open's wait. The pause, the seek and the nested open must all be ignored.
    QTimer::singleShot(0, &core, [&] {
        sawOpening = core.isOpening();
        core.pause();
        core.seek(2000);
        nestedOpen = core.open(media().shortWav, false, headless());
    });
    ASSERT_TRUE(core.open(media().mkv, false, headless()));
    EXPECT_TRUE(sawOpening);
    EXPECT_FALSE(nestedOpen);
    EXPECT_TRUE(core.hasVideo()); // still the first file
    EXPECT_TRUE(test::waitFor([&] { return core.state() == PlaybackEngine::State::Playing; }, 3000));
    // Staying below 1.5 s shows the seek to 2000 was ignored.
    EXPECT_LT(core.position(), 1500);
}

TEST_F(PlayercoreTest, EqualizerSlidersSoundAsInTheAudioEngine)
{
    LevelTap tap;
    Playercore core;
    PlayercoreSettings s = headless();
    s.audioSinkOverride = LevelTap::sink();
    s.equalizerOn = true;
    // 1 kHz at -18 dBFS: +15 dB still stays under full scale, where the
    // element's limiter leaves the level alone.
    const QString quietTone = test::freshDir(QStringLiteral("quiet-tone")) + QStringLiteral("/tone.wav");
    // volume=0.125 is about −18 dBFS, since 20·log10(0.125) ≈ −18.06. 1000 buffers of 441 samples
    // at 44100 Hz make 10 s.
    ASSERT_TRUE(gstLaunch(QStringLiteral("audiotestsrc wave=sine freq=1000 volume=0.125 samplesperbuffer=441 "
                                         "num-buffers=1000 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! "
                                         "wavenc ! filesink location=\"%1\"")
                              .arg(quietTone)));
    ASSERT_TRUE(core.open(quietTone, false, s));
    ASSERT_TRUE(tap.attach(core));

    auto eq = findElement(core, "equalizer");
    ASSERT_TRUE(eq);
    EXPECT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(eq.get())), gst::kEqualizerFactory);
    // The equalizer is in the pipeline but left out of the filter list.
    EXPECT_FALSE(core.filterNames().contains(QStringLiteral("equalizer")));

    const double flat = tap.measure().first;
    // The flat RMS should be near 0.125 / √2 ≈ 0.088. Below 0.075 means the tap is not hearing the
    // tone.
    ASSERT_GT(flat, 0.075);

    struct Case {
        int band;
        int gain;
        bool on;
        double expectDb;
        double toleranceDb;
    };
    const Case cases[] = {
        {7, +12, true, +12, 1.0},  // the 1 kHz band boosts, as the slider says
        {7, -12, true, -12, 1.0},
        {7, +15, true, +15, 1.0},
        {17, +12, true, 0, 0.5},   // 16 kHz leaves 1 kHz alone
        {0, +12, true, 0, 0.5},    // so does 80 Hz
        {7, +12, false, 0, 0.3},   // "On" unticked: flat
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "band " << c.band << " gain " << c.gain << " on " << c.on);
        // All 18 bands are flat except the one under test, so each case starts from flat.
        std::array<int, 18> gains{};
        gains[size_t(c.band)] = c.gain;
        core.applyEqualizer(gains, c.on);

        const QByteArray property = "band" + QByteArray::number(c.band);
        double stored = 0;
        gboolean enabled = false;
        g_object_get(eq.get(), property.constData(), &stored, "enabled", &enabled, nullptr);
        // The band property holds the gain as a double, so the slider's int must come through
        // unchanged.
        EXPECT_EQ(stored, c.gain);
        EXPECT_EQ(bool(enabled), c.on);

        const auto level = tap.measure();
        // Compared with the flat level in dB, on both channels.
        EXPECT_NEAR(db(level.first / flat), c.expectDb, c.toleranceDb);
        EXPECT_NEAR(db(level.second / flat), c.expectDb, c.toleranceDb);
    }
}

TEST_F(PlayercoreTest, EqualizerElementWorksOnAnyChannelCount)
{
    // This test builds its own pipelines, so GStreamer must be initialized and the custom element
    // registered here.
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(gst::registerEqualizerElement());
    for (int channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        // Boosted 1 kHz tone against the plain one, on every channel.
        auto rms = [&](int gain) {
            // One pipeline per call, with the channel count and the gain for band 7 set in the
            // description. It returns per-channel RMS, or an empty vector when the description
            // does not parse.
            const QString description =
                QStringLiteral("audiotestsrc freq=1000 volume=0.25 num-buffers=50 ! "
                               "audio/x-raw,format=F32LE,rate=48000,channels=%1,layout=interleaved ! "
                               "tavloequalizer name=eq band7=%2 ! fakesink name=out signal-handoffs=true")
                    .arg(channels)
                    .arg(gain);
            GError *raw = nullptr;
            GstElement *launched = gst_parse_launch(description.toUtf8().constData(), &raw);
            if (launched)
                gst_object_ref_sink(launched);
            ElementPtr pipeline(launched);
            // A parse can return a pipeline together with an error, and the error is freed either
            // way.
            if (raw)
                g_error_free(raw);
            EXPECT_TRUE(pipeline);
            if (!pipeline)
                return std::vector<double>{};
            ChannelSums sums(channels);
            auto out = ElementPtr(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
            // sums is local to this call. The pipeline goes to NULL before return, so no handoff
            // can reach it afterwards.
            g_signal_connect(out.get(), "handoff", G_CALLBACK(&ChannelSums::onHandoff), &sums);
            gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
            std::unique_ptr<GstBus, UnrefObject> bus(gst_element_get_bus(pipeline.get()));
            // 50 buffers end in EOS. An error, or nothing within 10 s, fails the EXPECT on the
            // next line.
            GstMessage *done = gst_bus_timed_pop_filtered(bus.get(), 10 * GST_SECOND,
                                                          GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            EXPECT_TRUE(done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS);
            if (done)
                gst_message_unref(done);
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
            return sums.rms();
        };
        // Each channel must be 12 dB louder when boosted, to within 0.5 dB.
        const auto flat = rms(0), boosted = rms(12);
        ASSERT_EQ(flat.size(), size_t(channels));
        ASSERT_EQ(boosted.size(), size_t(channels));
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR(db(boosted[size_t(c)] / flat[size_t(c)]), 12.0, 0.5) << "channel " << c;
    }
}

// A -6 dBFS tone with +12 dB on its band: limited under full scale, not clipped
// by the conversion after the element.
TEST_F(PlayercoreTest, EqualizerElementLimitsRatherThanClips)
{
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(gst::registerEqualizerElement());
    GError *raw = nullptr;
    // volume=0.5 is −6 dBFS, so +12 dB would take the peaks to about 2.0 without limiting.
    GstElement *launched = gst_parse_launch("audiotestsrc freq=1000 volume=0.5 num-buffers=50 ! "
                                            "audio/x-raw,format=F32LE,rate=44100,channels=2,layout=interleaved ! "
                                            "tavloequalizer band7=12 ! fakesink name=out signal-handoffs=true",
                                            &raw);
    if (launched)
        gst_object_ref_sink(launched);
    ElementPtr pipeline(launched);
    if (raw)
        g_error_free(raw);
    ASSERT_TRUE(pipeline);
    struct Count {
        qint64 samples = 0, over = 0;
        float peak = 0;
        static void onHandoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
        {
            auto *self = static_cast<Count *>(data);
            GstMapInfo map;
            if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
                return;
            const auto *x = reinterpret_cast<const float *>(map.data);
            for (size_t i = 0; i < map.size / sizeof(float); ++i) {
                // The bool adds 1 for each sample at or above full scale.
                self->over += std::fabs(x[i]) >= 1.0f;
                self->peak = std::max(self->peak, std::fabs(x[i]));
            }
            self->samples += qint64(map.size / sizeof(float));
            gst_buffer_unmap(buffer, &map);
        }
    } count;
    auto out = ElementPtr(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    g_signal_connect(out.get(), "handoff", G_CALLBACK(&Count::onHandoff), &count);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    std::unique_ptr<GstBus, UnrefObject> bus(gst_element_get_bus(pipeline.get()));
    GstMessage *done =
        gst_bus_timed_pop_filtered(bus.get(), 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_TRUE(done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS);
    if (done)
        gst_message_unref(done);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    std::printf("GStreamer equalizer, -6 dBFS tone +12 dB: %lld of %lld samples at full scale, peak %.2f dBFS\n",
                qlonglong(count.over), qlonglong(count.samples), 20 * std::log10(count.peak));
    ASSERT_GT(count.samples, 0);
    EXPECT_EQ(count.over, 0);
    // A peak above 0.9 shows the boost was applied and limited, not simply cut.
    EXPECT_GT(count.peak, 0.9f);
}

TEST_F(PlayercoreTest, VolumeAndBalanceReachTheOutput)
{
    LevelTap tap;
    Playercore core;
    PlayercoreSettings s = headless();
    s.audioSinkOverride = LevelTap::sink();
    ASSERT_TRUE(core.open(media().tone, false, s));
    ASSERT_TRUE(tap.attach(core));

    const double full = 0.5 / std::sqrt(2.0); // the tone's RMS
    struct Case {
        int volume;
        int balance;
        double left, right; // expected RMS
    };
    // Volume is in hundredths of a dB, so −600 gives 10^(−6/20) = 0.501187 and −10000 must be true
    // silence. Balance at ±10000 leaves one side only, and at −5000 keeps the left whole and
    // halves the right.
    const Case cases[] = {
        {0, 0, full, full},
        {-600, 0, full * 0.501187, full * 0.501187}, // -6 dB
        {-10000, 0, 0, 0},                           // silence, not -100 dB
        {0, -10000, full, 0},                        // left only
        {0, 10000, 0, full},
        {0, -5000, full, full / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " balance " << c.balance);
        core.setAttenuation(c.volume);
        core.setBalance(c.balance);
        const auto level = tap.measure();
        EXPECT_NEAR(level.first, c.left, 0.01);
        EXPECT_NEAR(level.second, c.right, 0.01);
        // A side expected silent must also fall below 1e-6, which is stricter than the 0.01
        // tolerance above.
        if (c.left == 0) {
            EXPECT_LT(level.first, 1e-6);
        }
        if (c.right == 0) {
            EXPECT_LT(level.second, 1e-6);
        }
    }
}

// The item's loudness correction multiplies whatever volume is set, past
// full scale too; the volume reported is the volume alone.
TEST_F(PlayercoreTest, TheItemsGainMultipliesEveryVolume)
{
    LevelTap tap;
    PlayercoreSettings s = headless();
    s.audioSinkOverride = LevelTap::sink();
    Playercore core(s, 0, 0, 0);
    OpenRequest request{media().tone};
    // The volume and the item's gain multiply, so the output should be 0.354 × 0.5 × 1.6 ≈ 0.283,
    // even though 1.6 alone is past full scale.
    request.volume = 0.5;
    request.gain = 1.6;
    ASSERT_TRUE(core.open(request));
    ASSERT_TRUE(tap.attach(core));

    const double full = 0.5 / std::sqrt(2.0); // the tone's RMS
    EXPECT_NEAR(tap.measure().first, full * 0.5 * 1.6, 0.01);
    // volume() reports 0.5, the volume alone, not the 0.8 that is heard.
    EXPECT_NEAR(core.volume(), 0.5, 1e-3);
    core.setVolume(1.0);
    EXPECT_NEAR(tap.measure().first, full * 1.6, 0.01);
    EXPECT_NEAR(core.volume(), 1.0, 1e-9);
    core.setVolume(0.0);
    EXPECT_LT(tap.measure().first, 1e-6);
}

// A sink with a stream volume of its own (PulseAudio's) is left at full
// scale: volume and mute move our element, as with every other sink.
TEST_F(PlayercoreTest, VolumeLeavesTheSinksOwnVolumeAlone)
{
    LevelTap tap;
    Playercore core;
    PlayercoreSettings s = headless();
    // The volume element named sinkvolume plays the part of a sink with a stream volume of its
    // own.
    s.audioSinkOverride = QStringLiteral("volume name=sinkvolume ! ") + LevelTap::sink();
    // Opening at −600 should already give the −6 dB level of 0.501187.
    s.volume = -600;
    ASSERT_TRUE(core.open(media().tone, false, s));
    ASSERT_TRUE(tap.attach(core));
    auto sinkVolume = [&] {
        for (const auto &p : core.elementProperties(QStringLiteral("sinkvolume")))
            if (p.first == QLatin1String("volume"))
                return p.second.toDouble();
        return -1.0;
    };

    const double full = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(tap.measure().first, full * 0.501187, 0.01);
    core.setAttenuation(-10000);
    EXPECT_LT(tap.measure().first, 1e-6);
    // Even at silence, the sink's own volume stays at 1.0, so the muting happened in the core's
    // element.
    EXPECT_DOUBLE_EQ(sinkVolume(), 1.0);
    core.setAttenuation(0);
    EXPECT_NEAR(tap.measure().first, full, 0.01);
}

// playbin puts a volume element of its own in front of a sink without a
// volume (fake and ALSA sinks) and GStreamer 1.22 never frees it; with an
// OpenGL video sink each one also kept a display connection open.
TEST_F(PlayercoreTest, ClosedItemsLeaveNoVolumeElementBehind)
{
    VolumeWatch volumes;
    Playercore core;
    for (const QString &file : {media().mkv, media().mp4, media().twoAudio, media().tone}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(core.open(file, false, headless()));
        ASSERT_TRUE(test::waitFor([&] { return core.position() > 200; }, 5000));
        // Each item's pipeline is watched after 200 ms of play, when its volume element exists.
        volumes.watch(core.pipeline());
    }
    core.stop();
    // Every item's sound went through a volume element.
    EXPECT_GE(volumes.found(), 4);
    // After stop, every watched volume element must be finalized within 3 s.
    EXPECT_TRUE(test::waitFor([&] { return volumes.alive() == 0; }, 3000))
        << volumes.alive() << " of " << volumes.found() << " volume elements are still alive";
}

TEST_F(PlayercoreTest, ReverbGoesInAndOutWhilePlaying)
{
    LevelTap tap;
    Playercore core;
    PlayercoreSettings s = headless();
    s.audioSinkOverride = LevelTap::sink();
    ASSERT_TRUE(core.open(media().tone, false, s));
    ASSERT_TRUE(tap.attach(core));
    EXPECT_FALSE(core.filterNames().contains(QStringLiteral("reverb")));

    auto property = [&](const char *name) {
        for (const auto &p : core.elementProperties(QStringLiteral("reverb")))
            if (p.first == QLatin1String(name))
                return p.second.toDouble();
        return -1.0;
    };

    s.reverb = true; // the Reset values: 0 dB, ratio 0.001, 1000 ms
    core.applyReverb(s);
    ASSERT_TRUE(test::waitFor([&] { return core.filterNames().contains(QStringLiteral("reverb")); }, 2000));
    // As the test expects, the Reset values give a level of 0.5 and a damping of 0.999.
    EXPECT_NEAR(property("level"), 0.5, 1e-3);
    EXPECT_NEAR(property("damping"), 0.999, 1e-3);
    const double roomAt1s = property("room-size");
    EXPECT_GT(roomAt1s, 0.0);
    EXPECT_LT(roomAt1s, 1.0);
    EXPECT_GT(tap.measure().first, 0.1);

    // Setting only these three fields shows how each maps to a reverb property.
    s.reverbTime = 3000000; // a longer tail is a larger room
    s.reverbGain = -96000;  // and nothing sent into it
    s.reverbFrequency = 999000;
    core.applyReverb(s);
    // These changes take effect on the element already in place, with no wait.
    EXPECT_GT(property("room-size"), roomAt1s);
    EXPECT_LT(property("level"), 1e-4);
    EXPECT_NEAR(property("damping"), 0.001, 1e-3);
    // Dry again: the tone comes through as it is (a stereo source stays stereo).
    const auto dry = tap.measure();
    // With the level near zero, only the dry tone is heard, at its plain RMS.
    EXPECT_NEAR(dry.first, 0.5 / std::sqrt(2.0), 0.01);

    s.reverb = false;
    core.applyReverb(s);
    // Removal is waited for, since the filter leaves while the item plays.
    ASSERT_TRUE(test::waitFor([&] { return !core.filterNames().contains(QStringLiteral("reverb")); }, 2000));
    const qint64 before = core.position();
    EXPECT_GT(tap.measure().first, 0.3);
    // The position keeps advancing, so taking the filter out did not stop playback.
    EXPECT_GT(core.position(), before);

    // Switched on from the start.
    Playercore withReverb;
    PlayercoreSettings on = headless();
    on.reverb = true;
    ASSERT_TRUE(withReverb.open(media().shortWav, false, on));
    // A reverb switched on at open is already present when open returns.
    EXPECT_TRUE(withReverb.filterNames().contains(QStringLiteral("reverb")));
    EXPECT_TRUE(test::waitFor([&] { return withReverb.position() > 300; }, 3000));
}

TEST_F(PlayercoreTest, MissingAudioDeviceFallsBackToTheDefault)
{
    // The first entry of the device list is "Default".
    EXPECT_EQ(Playercore::audioDevices().value(0), QStringLiteral("Default"));

    PlayercoreSettings s;
    s.videoSinkOverride = QStringLiteral("fakesink sync=true");
    s.audioDevice = QStringLiteral("No Such Sound Card");
    Playercore core;
    QSignalSpy warned(&core, &Playercore::warning);
    ASSERT_TRUE(core.open(media().shortWav, false, s));
    // A missing device gives exactly one warning, naming it, and the item still plays on the
    // default device.
    ASSERT_EQ(warned.count(), 1);
    EXPECT_TRUE(warned.at(0).at(0).toString().contains(s.audioDevice));
    EXPECT_TRUE(test::waitFor([&] { return core.position() > 300; }, 3000));
}

TEST_F(PlayercoreTest, FiltersAndTheirProperties)
{
    Playercore core;
    ASSERT_TRUE(core.open(media().mkv, false, headless()));
    const QStringList names = core.filterNames();
    for (const char *expected : {"audiofilter", "balance", "audioconvert-in", "audioconvert-out"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;
    // The decodebin's name ends in a number GStreamer assigns, so only its prefix is checked.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString &n) { return n.startsWith("uridecodebin"); }));
    EXPECT_FALSE(names.contains(QStringLiteral("equalizer")));
    // Every entry leads back to one element, even where playsink repeats a name.
    QStringList unique = names;
    EXPECT_EQ(unique.removeDuplicates(), 0);
    // Elements nested inside playsink are listed by their path, joined with "/".
    EXPECT_TRUE(names.contains(QStringLiteral("playsink/abin/aconv/conv"))) << names.join(' ').toStdString();
    for (const QString &name : names)
        EXPECT_FALSE(core.elementProperties(name).isEmpty()) << name.toStdString();

    auto value = [&](const QString &element, const char *name) {
        for (const auto &p : core.elementProperties(element))
            if (p.first == QLatin1String(name))
                return p.second;
        return QVariant();
    };
    // Enum properties are shown by their nick string.
    EXPECT_EQ(value("balance", "method").toString(), QStringLiteral("simple"));
    EXPECT_EQ(value("player", "n-video").toInt(), 1);

    // The QVariant is converted to the property's own type. A string sets an enum by its nick.
    EXPECT_TRUE(core.setElementProperty("balance", "panorama", 0.25));
    EXPECT_DOUBLE_EQ(value("balance", "panorama").toDouble(), 0.25);
    EXPECT_TRUE(core.setElementProperty("balance", "method", "psychoacoustic"));
    EXPECT_EQ(value("balance", "method").toString(), QStringLiteral("psychoacoustic"));

    struct Refused {
        const char *element, *property;
        QVariant value;
    };
    // Each refusal returns false and leaves the property unchanged, which is checked afterwards on
    // panorama, still at 0.25.
    const Refused refused[] = {
        {"nosuchelement", "panorama", 0.1},
        {"balance", "nosuchproperty", 0.1},
        {"balance", "panorama", 2.0},          // out of range
        {"balance", "panorama", "loud"},       // not a number
        {"balance", "method", "nosuchmethod"}, // not one of the enum's values
        {"player", "n-video", 3},              // read-only
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(::testing::Message() << r.element << "." << r.property);
        EXPECT_FALSE(core.setElementProperty(r.element, r.property, r.value));
    }
    EXPECT_DOUBLE_EQ(value("balance", "panorama").toDouble(), 0.25);
    EXPECT_TRUE(core.elementProperties("nosuchelement").isEmpty());
}

TEST_F(PlayercoreTest, AudioTracksAreListedAndSwitched)
{
    Playercore core;
    ASSERT_TRUE(core.open(media().twoAudio, false, headless()));
    auto tracks = core.audioTracks();
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].index, 0);
    EXPECT_TRUE(tracks[0].name.contains(QLatin1String("English"))) << tracks[0].name.toStdString();
    // A track with a title is named "Title (Language)". The first track has only a language tag.
    EXPECT_EQ(tracks[1].name, QStringLiteral("Commentary (German)"));
    EXPECT_TRUE(tracks[0].current);
    EXPECT_FALSE(tracks[1].current);

    core.selectAudioTrack(1);
    tracks = core.audioTracks();
    EXPECT_FALSE(tracks[0].current);
    EXPECT_TRUE(tracks[1].current);
    gint current = -1;
    // playbin's own current-audio property confirms the switch.
    g_object_get(core.pipeline(), "current-audio", &current, nullptr);
    EXPECT_EQ(current, 1);

    // An index with no stream behind it leaves the current track as it was.
    core.selectAudioTrack(5); // no such stream: nothing changes
    EXPECT_TRUE(core.audioTracks()[1].current);
    EXPECT_TRUE(test::waitFor([&] { return core.position() > 300; }, 3000));
}

TEST_F(PlayercoreTest, ShowsVideoInAWindowAndGrabsTheFrame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (scripts/run-tests.sh starts Xvfb)";

    struct Case {
        int renderer;
        QStringList sinks;   // acceptable choices
        bool placesPicture; // honours the render rectangle
    };
    // placesPicture marks the renderers that draw the picture inside the render rectangle given to
    // fitVideo.
    const Case cases[] = {
        {1, {"xvimagesink", "ximagesink"}, false},
        {0, {"glimagesink"}, true},
        {2, {"glimagesink"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.renderer);
        VideoWidget window;
        // Wider than the picture: a sink that scales to its window adds borders.
        // The screen is read back below: keep to the corner of the screen that
        // other tests' windows leave free.
        window.setGeometry(1100, 700, 500, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        PlayercoreSettings s;
        s.videoRenderer = c.renderer;
        s.audioSinkOverride = QStringLiteral("fakesink sync=true");
        Playercore core;
        QSignalSpy warned(&core, &Playercore::warning);
        ASSERT_TRUE(core.open(media().mkv, false, s, quintptr(window.winId()), window.width(), window.height()));
        EXPECT_TRUE(warned.isEmpty());

        GstElement *rawSink = nullptr;
        // The video-sink property returns a reference, which ElementPtr drops.
        g_object_get(core.pipeline(), "video-sink", &rawSink, nullptr);
        ElementPtr sink(rawSink);
        ASSERT_TRUE(sink);
        const QString factory = QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(sink.get())));
        EXPECT_TRUE(c.sinks.contains(factory)) << factory.toStdString();

        ASSERT_TRUE(test::waitFor([&] { return core.position() > 500; }, 3000));
        core.pause();
        ASSERT_TRUE(test::waitFor([&] { return core.state() == PlaybackEngine::State::Paused; }, 3000));
        // Grabbed while paused, so the frame does not change during the checks.
        const VideoFrame frame = core.grabCurrentImage();
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame.size, QSize(320, 240));
        // Wraps the frame's bytes without copying them. frame outlives image in this scope.
        const QImage image(reinterpret_cast<const uchar *>(frame.pixels.constData()), frame.size.width(),
                           frame.size.height(), frame.bytesPerLine, QImage::Format_RGBX8888);
        // SMPTE bars: white on the far left, blue on the far right.
        const QColor left = image.pixelColor(10, 40), right = image.pixelColor(310, 40);
        EXPECT_GT(left.red(), 230);
        EXPECT_GT(left.green(), 230);
        EXPECT_GT(left.blue(), 230);
        EXPECT_LT(right.red(), 40);
        EXPECT_LT(right.green(), 40);
        EXPECT_GT(right.blue(), 230);

        if (c.placesPicture && factory == QLatin1String("glimagesink")) {
            // A 100-pixel zoom margin: 264x198 at (118, 51) in the 500x300 window.
            // Points that tell a placed picture from one filling the window
            // (the window outside the picture is not repainted here).
            struct Probe {
                QPoint at;
                QColor expected;
            };
            // The positions follow from the picture keeping 4:3. A height of 198 gives a width of
            // 264, centred at (500 − 264) / 2 = 118 and (300 − 198) / 2 = 51. Each probe sits 5
            // pixels inside a known part of the bars.
            const Probe probes[] = {
                {{123, 56}, QColor(255, 255, 255)}, // top-left: the white bar
                {{377, 56}, QColor(0, 0, 255)},     // top-right: the blue bar (red when unplaced)
                {{123, 190}, QColor(0, 0, 255)},    // the strip under the bars (white when unplaced)
            };
            QImage screen;
            auto matches = [&] {
                window.raise(); // above a full-screen window another test may have open
                // Placed and drawn again each time: on a busy machine the sink's
                // first redraw may come before it took the new place.
                core.fitVideo(window.width(), window.height(), 100, 0, 0);
                QCoreApplication::processEvents();
                screen = window.screen()->grabWindow(window.winId()).toImage();
                return std::all_of(std::begin(probes), std::end(probes), [&](const Probe &p) {
                    const QColor got = screen.pixelColor(p.at);
                    // Each channel may differ by up to 40, which leaves room for scaling and
                    // colour conversion.
                    return std::abs(got.red() - p.expected.red()) < 40
                        && std::abs(got.green() - p.expected.green()) < 40
                        && std::abs(got.blue() - p.expected.blue()) < 40;
                });
            };
            // Keeps placing and grabbing for up to 20 s. On failure it prints the last colours
            // read at the three probes.
            EXPECT_TRUE(test::waitFor(matches, 20000))
                << screen.pixelColor(123, 56).name().toStdString() << " "
                << screen.pixelColor(377, 56).name().toStdString() << " "
                << screen.pixelColor(123, 190).name().toStdString();
        }
    }
}
