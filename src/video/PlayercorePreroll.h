#pragma once

#include "PlayercorePipeline.h"

#include <QPointer>

class QEventLoop;

namespace tavlo {

class Playercore;

namespace playercore {

// The first step of opening: the pipeline goes to PAUSED, and the Qt event
// loop runs until it has prerolled, an error came or it took too long.
class Preroll {
public:
    // The first failure, if any; Gone when `alive` went meanwhile, and then
    // nothing of this object is touched.
    Outcome run(Pipeline &pipeline, const QPointer<Playercore> &alive);
    // Tells the wait what the bus said.
    void prerolled();
    // Only the first failure counts.
    void failed(const Outcome &outcome);
    // Ends a wait in progress, as its owner goes.
    void cancel();
    // The last run's pipeline is live (it said so instead of prerolling).
    bool live() const { return m_live; }

private:
    QEventLoop *m_loop = nullptr;
    bool m_live = false;
    bool m_prerolled = false;
    Outcome m_failure;
};

} // namespace playercore
} // namespace tavlo
