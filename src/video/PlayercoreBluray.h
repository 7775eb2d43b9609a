#pragma once

#include "Bluray.h"

#include <gst/gst.h>

#include <QString>

#include <atomic>
#include <memory>

namespace tavlo::playercore {

// A Blu-ray folder's main title as playbin reads it: "appsrc://" as the
// address, and the MPEG-TS bytes of the title given to that source as it asks.
class BluraySource {
public:
    static constexpr char kUri[] = "appsrc://";

    // The source for a ".../BDMV/index.bdmv" address; null, with a sentence
    // for the user in `problem`, when the folder cannot be played.
    static std::unique_ptr<BluraySource> open(const QString &indexPath, QString &problem);

    // Points playbin's freshly made appsrc at the title. The source reads on
    // its streaming thread; this object must outlive the pipeline's run.
    void setUp(GstElement *source);

    const bluray::Title &title() const { return m_disc->title(); }

private:
    explicit BluraySource(std::unique_ptr<bluray::Disc> disc) : m_disc(std::move(disc)) {}
    void feed(GstElement *source, guint length);

    std::unique_ptr<bluray::Disc> m_disc;
    std::atomic<quint64> m_offset{0}; // where the source's next bytes start
};

} // namespace tavlo::playercore
