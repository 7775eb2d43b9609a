/*
 * Hands playbin the next item's address from its about-to-finish signal, under a mutex shared with
 * the owner's thread: set stores it, the callback passes it on once and marks it handed over, and
 * clear or takeHandedOver report that.
 */
#include "PlayercoreGapless.h"

#include <gst/gst.h>

#include <utility>

namespace tavlo::playercore {

void NextUri::joinTo(GstElement *playbin)
{
    g_signal_connect(playbin, "about-to-finish", G_CALLBACK(&NextUri::onAboutToFinish), this);
}

void NextUri::set(const QByteArray &uri)
{
    std::lock_guard lock(m_mutex);
    m_uri = uri;
}

bool NextUri::clear()
{
    std::lock_guard lock(m_mutex);
    m_uri.clear();
    // Reports the flag as it stands: clear never resets it, only takeHandedOver and reset do.
    return !m_handedOver;
}

bool NextUri::takeHandedOver()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_handedOver, false);
}

void NextUri::reset()
{
    std::lock_guard lock(m_mutex);
    m_uri.clear();
    m_handedOver = false;
}

void NextUri::onAboutToFinish(GstElement *playbin, void *data)
{
    auto *self = static_cast<NextUri *>(data);
    std::lock_guard lock(self->m_mutex);
    if (self->m_uri.isEmpty())
        return;
    // playbin takes the address only from within this signal.
    g_object_set(playbin, "uri", self->m_uri.constData(), nullptr);
    self->m_uri.clear();
    self->m_handedOver = true;
}

} // namespace tavlo::playercore
