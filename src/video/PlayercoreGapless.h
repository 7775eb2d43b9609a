#pragma once

#include <QByteArray>

#include <mutex>

typedef struct _GstElement GstElement;

namespace tavlo::playercore {

// The address playbin goes on with when the playing one is about to finish,
// so that the next item's first sample follows this one's last. playbin asks
// from one of its streaming threads; the owner outlives every pipeline it is
// joined to (a pipeline's threads end when the pipeline goes).
class NextUri {
public:
    // Called once for each new pipeline.
    void joinTo(GstElement *playbin);
    void set(const QByteArray &uri);
    // False when it is too late: playbin has it already.
    bool clear();
    // True once after playbin took the address: the stream that starts next is it.
    bool takeHandedOver();
    // Forgets everything (a new item opens).
    void reset();

private:
    static void onAboutToFinish(GstElement *playbin, void *self);

    std::mutex m_mutex;
    QByteArray m_uri;
    bool m_handedOver = false;
};

} // namespace tavlo::playercore
