#pragma once

#include "FeatureModule.h"

#include <memory>

namespace tavlo {

class UrlWindow;

// Network streams: "Streaming URL" shows the "Enter URL" window, whose address
// plays through the URL commands, and the status line tells how full a
// stream's buffer is while it fills.
class UrlModule : public FeatureModule {
public:
    UrlModule(Services &services, MainWindow &window);
    ~UrlModule() override;

    UrlWindow &urlWindow() const { return *m_urlWindow; }

private:
    void play(const QString &text);

    std::unique_ptr<UrlWindow> m_urlWindow;
    bool m_opening = false;
};

} // namespace tavlo
