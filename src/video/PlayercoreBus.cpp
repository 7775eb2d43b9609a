/*
 * Turns GStreamer bus messages into BusEvent values and hands them to a listener. readBusMessage
 * classifies one message, logs errors, and keeps only the pipeline's own stream-start and
 * async-done. BusWatch puts a GLib main-loop watch on the pipeline's bus and feeds each message
 * through readBusMessage. deliverPendingErrors drains queued error and element messages at once,
 * outside the main loop.
 */
#include "PlayercoreBus.h"

#include <gst/pbutils/missing-plugins.h>

#include <QObject>
#include <QtDebug>

#include <algorithm>

namespace tavlo::playercore {

BusEvent readBusMessage(GstMessage *message, GstElement *pipeline)
{
    using Kind = BusEvent::Kind;
    BusEvent event;
    event.source = GST_MESSAGE_SRC(message);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError *rawError = nullptr;
        gchar *rawDebug = nullptr;
        // parse_error hands over both the GError and the debug string; the handles free them when
        // the case ends.
        gst_message_parse_error(message, &rawError, &rawDebug);
        gsthandle::ErrorPtr error(rawError);
        gsthandle::CString debug(rawDebug);
        event.kind = Kind::Error;
        event.text = QString::fromUtf8(error ? error->message : "unknown error");
        qWarning("Playercore: %s (%s)", qUtf8Printable(event.text), debug ? debug.get() : "");
        break;
    }
    case GST_MESSAGE_EOS:
        event.kind = Kind::EndOfStream;
        break;
    case GST_MESSAGE_STREAM_START:
        // The bin posts it once every sink has seen the new stream begin.
        if (pipeline && event.source == GST_OBJECT(pipeline))
            event.kind = Kind::StreamStarted;
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (pipeline && event.source == GST_OBJECT(pipeline))
            event.kind = Kind::Prerolled;
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 100;
        gst_message_parse_buffering(message, &percent);
        event.kind = Kind::Buffering;
        // The clamp keeps the listener's percentage within 0..100.
        event.percent = std::clamp(percent, 0, 100);
        break;
    }
    case GST_MESSAGE_ELEMENT:
        // Only missing-plugin messages that have a description become events; other element
        // messages stay Other.
        if (gst_is_missing_plugin_message(message)) {
            gsthandle::CString description(gst_missing_plugin_message_get_description(message));
            if (description) {
                event.kind = Kind::MissingPlugin;
                event.text = QObject::tr("Missing plug-in: %1").arg(QString::fromUtf8(description.get()));
            }
        }
        break;
    default:
        break;
    }
    return event;
}

BusWatch::BusWatch(GstElement *pipeline, BusListener &listener)
    : m_pipeline(pipeline), m_listener(listener), m_bus(gst_element_get_bus(pipeline))
{
    // gst_bus_add_watch returns 0 when the bus already has a watch; then no messages arrive here
    // and the destructor removes nothing.
    m_source = gst_bus_add_watch(m_bus.get(), &BusWatch::onMessage, this);
}

BusWatch::~BusWatch()
{
    if (m_source)
        g_source_remove(m_source);
}

gboolean BusWatch::onMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *self = static_cast<BusWatch *>(data);
    // Nothing of the watch is touched after the listener: it may be gone.
    self->m_listener.onBusEvent(readBusMessage(message, self->m_pipeline));
    // Continuing keeps the watch installed until the destructor removes it.
    return G_SOURCE_CONTINUE;
}

void BusWatch::deliverPendingErrors()
{
    // Only error and element messages are popped, and the rest stay queued for the main-loop
    // watch; each popped message is released by its handle once its event is handled.
    while (GstMessage *raw =
               gst_bus_pop_filtered(m_bus.get(), GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT))) {
        gsthandle::MessagePtr message(raw);
        m_listener.onBusEvent(readBusMessage(message.get(), m_pipeline));
    }
}

} // namespace tavlo::playercore
