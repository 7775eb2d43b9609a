#pragma once

#include "playback/DiscNavigation.h"

#include <functional>

typedef struct _GstElement GstElement;
typedef struct _GstEvent GstEvent;

namespace tavlo::playercore {

// A DVD's navigator inside a playbin: commands, keys and pointer events go
// straight to the DVD source, which acts on them and flushes the pipeline
// itself; the title and chapter are asked of it in its own formats.
class DvdNavigator final : public DiscNavigation {
public:
    // `playbin` outlives this object; `seekTime` moves within the title and
    // `time` tells where in it the picture is (a seek on its way counts).
    DvdNavigator(GstElement *playbin, std::function<bool(qint64 ms)> seekTime, std::function<qint64()> time);

    bool showMenu(DiscMenu menu) override;
    bool resumeFromMenu() override;
    bool nextChapter() override;
    bool previousChapter() override;
    void pointAt(QPointF where) override;
    void clickAt(QPointF where) override;
    DiscPlace place() const override;
    bool goTo(const DiscPlace &place) override;

private:
    // Takes the event; false when there is no DVD source to take it.
    bool send(GstEvent *event) const;
    bool seekIn(const char *format, int value) const;
    QPointF framePoint(QPointF where) const;

    GstElement *m_playbin;
    std::function<bool(qint64)> m_seekTime;
    std::function<qint64()> m_time;
};

} // namespace tavlo::playercore
