/*
 * Grabs one video frame at a time off the GUI thread. request() puts a numbered Job into a single
 * pending slot and sets the wanted number. The worker thread takes the job and runs a Grab: a
 * private playbin feeding an RGB appsink, which is prerolled, seeked, then pulled. It posts the
 * packed frame to the owner's thread if the job is still wanted. Each request overwrites both the
 * slot and the number, so an older job either never starts or gives up at its next poll, and
 * deliver() drops any result but the latest.
 */
#include "ThumbnailGrabber.h"

#include "GstHandles.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tavlo {

namespace {

using namespace gsthandle;

// playbin's "flags": video only, so audio and subtitle streams are never decoded.
constexpr guint kPlayVideoOnly = 0x1;
// How often a waiting job looks whether it has been superseded.
constexpr GstClockTime kPollInterval = 20 * GST_MSECOND;


// A path that already parses as a URI is used as it stands; anything else becomes a file URI from
// its name in the local file-name encoding.
CString uriOf(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    if (gst_uri_is_valid(utf8.constData()))
        return CString(g_strdup(utf8.constData()));
    return CString(gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr));
}

struct Job {
    quint64 id = 0;
    QString path;
    qint64 position = 0;
    int width = 0;
    int limitMs = 0; // a file that has not given a frame by then is not going to
};

class Grab {
public:
    Grab(const Job &job, std::function<bool()> cancelled)
        : m_job(job), m_cancelled(std::move(cancelled))
    {
        // The clock starts with the job, so the limit covers opening, prerolling and seeking
        // together, not each wait on its own.
        m_clock.start();
    }

    Thumbnail run()
    {
        if (m_job.width <= 0 || !ensureGstreamer() || !build())
            return {};
        const GstStateChangeReturn change = gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
        if (change == GST_STATE_CHANGE_FAILURE || (change == GST_STATE_CHANGE_ASYNC && !waitPrerolled()))
            return {};

        // Accurate, so the frame is the one at the time the seek bar shows,
        // not the nearest key frame.
        gint64 target = std::max<qint64>(m_job.position, 0) * 100;
        gint64 duration = 0;
        if (gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0)
            target = std::min<gint64>(target, std::max<gint64>(duration - GST_MSECOND, 0));
        if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME,
                                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), target)
            || !waitPrerolled())
            return {};

        GstSample *raw = nullptr;
        // The flushing seek leaves a new preroll frame in the appsink; run() waits at most 100 ms
        // for it, and raw stays null when none comes.
        g_signal_emit_by_name(m_sink.get(), "try-pull-preroll", GstClockTime(100 * GST_MSECOND), &raw);
        SamplePtr sample(raw);
        return sample ? packed(sample.get()) : Thumbnail{};
    }

private:
    bool build()
    {
        m_pipeline.reset(gst_element_factory_make("playbin", nullptr));
        if (!m_pipeline)
            return false;
        gst_object_ref_sink(m_pipeline.get());

        // Only the width is fixed; with square pixels demanded, videoscale picks the height that
        // keeps the picture's shape, and sync=false lets the sink take frames without waiting on
        // the clock.
        const QByteArray description =
            QByteArrayLiteral("videoconvert ! videoscale ! appsink name=thumbsink sync=false "
                              "enable-last-sample=false caps=\"video/x-raw,format=RGB,width=")
            + QByteArray::number(m_job.width) + QByteArrayLiteral(",pixel-aspect-ratio=1/1\"");
        GError *rawError = nullptr;
        Owned<GstElement> videoSink(gst_parse_bin_from_description(description.constData(), TRUE, &rawError));
        ErrorPtr error(rawError);
        if (!videoSink || error)
            return false;
        gst_object_ref_sink(videoSink.get());
        m_sink.reset(gst_bin_get_by_name(GST_BIN(videoSink.get()), "thumbsink"));
        Owned<GstElement> audioSink(gst_element_factory_make("fakesink", nullptr));
        const CString uri = uriOf(m_job.path);
        if (!m_sink || !audioSink || !uri)
            return false;
        gst_object_ref_sink(audioSink.get());
        g_object_set(m_pipeline.get(), "uri", uri.get(), "flags", kPlayVideoOnly, "video-sink", videoSink.get(),
                     "audio-sink", audioSink.get(), nullptr);
        m_bus.reset(gst_element_get_bus(m_pipeline.get()));
        return bool(m_bus);
    }

    // Until the pipeline holds a frame; false on an error, the end of the
    // media, a newer request or the time limit.
    bool waitPrerolled()
    {
        const auto wanted =
            GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS);
        // Pops at most 20 ms at a time, so a superseded or overdue job stops within about one
        // poll. The first wanted message decides: ASYNC_DONE is success, an error or end of stream
        // is failure.
        while (!m_cancelled() && !m_clock.hasExpired(m_job.limitMs)) {
            MessagePtr message(gst_bus_timed_pop_filtered(m_bus.get(), kPollInterval, wanted));
            if (message)
                return GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ASYNC_DONE;
        }
        return false;
    }

    static Thumbnail packed(GstSample *sample)
    {
        GstVideoInfo info;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        GstCaps *caps = gst_sample_get_caps(sample);
        if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)
            || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB)
            return {};
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
            return {};
        Thumbnail thumbnail;
        thumbnail.width = GST_VIDEO_FRAME_WIDTH(&frame);
        thumbnail.height = GST_VIDEO_FRAME_HEIGHT(&frame);
        // GStreamer rows can be padded: a 101-pixel row holds 303 bytes but may have a stride of
        // 304, so each row is copied on its own to pack the result tightly.
        const qsizetype row = qsizetype(thumbnail.width) * 3;
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        const auto *pixels = static_cast<const char *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        thumbnail.rgb.resize(row * thumbnail.height);
        for (int y = 0; y < thumbnail.height; ++y)
            std::memcpy(thumbnail.rgb.data() + y * row, pixels + qsizetype(y) * stride, size_t(row));
        gst_video_frame_unmap(&frame);
        return thumbnail;
    }

    Job m_job;
    std::function<bool()> m_cancelled;
    QElapsedTimer m_clock;
    PipelinePtr m_pipeline;
    Owned<GstElement> m_sink;
    Owned<GstBus> m_bus;
};

} // namespace

struct ThumbnailGrabber::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> pending;
    bool stop = false;
    // The request whose result is still wanted; 0 for none. A running job
    // whose number differs gives up at its next look.
    std::atomic<quint64> wanted{0};
    std::thread thread;

    // Stop wins even when a job is pending. The job is moved out under the lock, so a request that
    // arrives while it runs fills the slot for the next round.
    void run(ThumbnailGrabber *owner)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stop || pending.has_value(); });
                if (stop)
                    return;
                job = std::move(*pending);
                pending.reset();
            }
            const quint64 id = job.id;
            // The cancel test reads the atomic number without the lock; a newer request or
            // cancel() changes it, and the Grab gives up at its next poll.
            const Thumbnail thumbnail = Grab(job, [this, id] { return wanted.load() != id; }).run();
            // The owner is alive: its destructor joins this thread first, and
            // Qt drops calls still queued for an object that is gone.
            if (wanted.load() == id)
                QMetaObject::invokeMethod(
                    owner, [owner, id, thumbnail] { owner->deliver(id, thumbnail); }, Qt::QueuedConnection);
        }
    }
};

ThumbnailGrabber::ThumbnailGrabber(QObject *parent)
    : QObject(parent), m_worker(std::make_unique<Worker>())
{
    qRegisterMetaType<Thumbnail>();
    m_worker->thread = std::thread([worker = m_worker.get(), this] { worker->run(this); });
}

ThumbnailGrabber::~ThumbnailGrabber()
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stop = true;
        m_worker->pending.reset();
        // Clearing wanted makes a running job give up at its next poll and leaves its result
        // undelivered, so join returns once that Grab unwinds.
        m_worker->wanted = 0;
    }
    m_worker->wake.notify_all();
    m_worker->thread.join();
}

quint64 ThumbnailGrabber::request(const QString &path, qint64 position, int width)
{
    // One counter is shared by every grabber and starts the numbers at 1, so 0 can mean no
    // request.
    static std::atomic<quint64> counter{0};
    const quint64 id = ++counter;
    {
        std::lock_guard lock(m_worker->mutex);
        // Replaces any job not yet started; only the latest one waiting is kept.
        m_worker->pending = Job{id, path, position, width, m_jobLimitMs};
        m_worker->wanted = id;
    }
    m_worker->wake.notify_all();
    m_latest = id;
    m_busy = true;
    return id;
}

void ThumbnailGrabber::cancel()
{
    {
        std::lock_guard lock(m_worker->mutex);
        // No notify is needed: the worker wakes only for a pending job or stop, and a running job
        // sees wanted 0 at its next poll.
        m_worker->pending.reset();
        m_worker->wanted = 0;
    }
    m_latest = 0;
    m_busy = false;
}

bool ThumbnailGrabber::isBusy() const
{
    return m_busy;
}

void ThumbnailGrabber::deliver(quint64 request, const Thumbnail &thumbnail)
{
    // A result from an older request, or one arriving after cancel(), is dropped here on the
    // owner's thread; this covers the gap between the worker's own check and the queued call.
    if (!m_busy || request != m_latest)
        return;
    m_busy = false;
    emit thumbnailReady(request, thumbnail);
}

} // namespace tavlo
