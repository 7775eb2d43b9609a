#pragma once

#include "GstHandles.h"

#include <QString>

namespace tavlo::playercore {

// What the player acts on, read from one bus message.
struct BusEvent {
    enum class Kind { Other, Error, EndOfStream, Prerolled, MissingPlugin, Buffering, StreamStarted };
    Kind kind = Kind::Other;
    // The error, or what the missing plug-in would do.
    QString text;
    // How full a stream's buffer is, 0..100.
    int percent = 100;
    // Who posted it; valid while the event is handled.
    GstObject *source = nullptr;
};

// Errors are logged as they are read. Only the pipeline's own ASYNC_DONE
// counts as prerolled.
BusEvent readBusMessage(GstMessage *message, GstElement *pipeline);

class BusListener {
public:
    // The listener may destroy the watch that calls it, and with it itself.
    virtual void onBusEvent(const BusEvent &event) = 0;

protected:
    ~BusListener() = default;
};

// Hands the pipeline's messages to the listener from the main loop, for as
// long as it lives.
class BusWatch {
public:
    BusWatch(GstElement *pipeline, BusListener &listener);
    ~BusWatch();
    BusWatch(const BusWatch &) = delete;
    BusWatch &operator=(const BusWatch &) = delete;

    // The errors already posted, and the plug-in messages that explain them,
    // handed over now rather than when the main loop comes to them. Here the
    // listener must leave the watch alive.
    void deliverPendingErrors();

private:
    static gboolean onMessage(GstBus *, GstMessage *message, gpointer data);

    GstElement *m_pipeline; // owned by whoever owns this watch
    BusListener &m_listener;
    gsthandle::Owned<GstBus> m_bus;
    guint m_source = 0;
};

} // namespace tavlo::playercore
