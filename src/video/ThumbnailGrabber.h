#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace tavlo {

// A small picture, RGB 8 bits a channel, rows packed without padding
// (width * 3 bytes each), square pixels.
struct Thumbnail {
    int width = 0;
    int height = 0;
    QByteArray rgb;
    bool isNull() const { return width <= 0 || height <= 0; }
};

// Renders a frame of a file at a given time in a pipeline of its own, on a
// thread of its own, one job at a time. Results come back through
// thumbnailReady on the thread that owns this object, never as a call from
// the worker.
class ThumbnailGrabber : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailGrabber(QObject *parent = nullptr);
    // Cancels the running job and waits for the worker; nothing is delivered after.
    ~ThumbnailGrabber() override;

    // Asks for the frame of `path` at `position` (100-ns units), scaled to
    // `width` pixels with the height that keeps the picture's shape. A newer
    // request supersedes this one: a job that is still running is cancelled,
    // a result that has not been delivered yet is dropped. Returns the
    // request's number.
    quint64 request(const QString &path, qint64 position, int width);
    // Drops the pending and running request, if any.
    void cancel();
    // A request has been made and its result not delivered (or dropped) yet.
    bool isBusy() const;
    // How long a job waits for a frame before it gives the file up; 15 s
    // unless set. Requests made afterwards take it.
    void setJobLimit(int ms) { m_jobLimitMs = ms; }

signals:
    // The latest request is done. A null thumbnail means no frame could be
    // had (missing or unreadable file, no video, a time past the end); this is
    // not an error anyone is told about.
    void thumbnailReady(quint64 request, const tavlo::Thumbnail &thumbnail);

private:
    void deliver(quint64 request, const Thumbnail &thumbnail);

    struct Worker;
    std::unique_ptr<Worker> m_worker;
    quint64 m_latest = 0;
    bool m_busy = false;
    int m_jobLimitMs = 15000;
};

} // namespace tavlo

Q_DECLARE_METATYPE(tavlo::Thumbnail)
