/*
 * Sets the pipeline to PAUSED and, unless that finishes at once, runs a nested Qt event loop until
 * the bus handler calls prerolled or failed, or sixty seconds pass. The loop's address is stored
 * while it runs, so those callbacks and cancel can quit it.
 */
#include "PlayercorePreroll.h"

#include "Playercore.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace tavlo::playercore {

namespace {

constexpr int kPrerollTimeoutMs = 60000;

} // namespace

Outcome Preroll::run(Pipeline &pipeline, const QPointer<Playercore> &alive)
{
    m_prerolled = false;
    m_failure = {};
    const GstStateChangeReturn result = gst_element_set_state(pipeline.playbin(), GST_STATE_PAUSED);
    // NO_PREROLL comes from a live source, and there is nothing to wait for.
    m_live = result == GST_STATE_CHANGE_NO_PREROLL;
    if (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL)
        return {};
    if (result == GST_STATE_CHANGE_FAILURE) {
        // The error is on the bus already; read it now rather than wait for the watch.
        pipeline.bus().deliverPendingErrors();
        if (!m_failure)
            m_failure = {Failure::Media, QObject::tr("The file could not be opened.")};
        return m_failure;
    }

    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(kPrerollTimeoutMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    while (!m_prerolled && !m_failure && !timedOut) {
        m_loop = &loop;
        loop.exec();
        // The owner may be destroyed inside exec, so the return comes before any member is
        // touched.
        if (!alive)
            return {Failure::Gone, {}};
        m_loop = nullptr;
    }
    if (m_failure)
        return m_failure;
    if (timedOut)
        return {Failure::Media, QObject::tr("Opening took too long.")};
    return {};
}

void Preroll::prerolled()
{
    m_prerolled = true;
    if (m_loop)
        m_loop->quit();
}

void Preroll::failed(const Outcome &outcome)
{
    if (!m_failure)
        m_failure = outcome;
    if (m_loop)
        m_loop->quit();
}

void Preroll::cancel()
{
    if (m_loop)
        m_loop->quit();
}

} // namespace tavlo::playercore
