/*
 * Keeps the window's opacity in step with the transparency slider and the active-window exemption,
 * recomputing it whenever either option changes and on each activation change.
 */
#include "WindowTransparency.h"

#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace tavlo {

WindowTransparency::WindowTransparency(QWidget &window, const Options &options)
    : QObject(&window), m_window(window), m_options(options)
{
    window.installEventFilter(this);
    connect(&options, &Options::changed, this, [this](OptionKey key) {
        if (key == opt::Interface_Transparency || key == opt::Interface_TranspDis)
            apply();
    });
    apply();
}

double WindowTransparency::wanted() const
{
    if (m_options.flag(opt::Interface_TranspDis) && m_window.isActiveWindow())
        return 1.0;
    // Slider values are clamped to 0..255 first: 64 gives (255 - 64) / 255 ≈ 0.75, and 300 clamps
    // to 255, giving 0.
    return (255 - std::clamp(m_options.integer(opt::Interface_Transparency), 0, 255)) / 255.0;
}

bool WindowTransparency::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::ActivationChange)
        apply();
    return QObject::eventFilter(watched, event);
}

void WindowTransparency::apply()
{
    // Sets the opacity only when it differs, so repeated activation events leave an unchanged
    // opacity alone.
    if (!qFuzzyCompare(m_window.windowOpacity(), wanted()))
        m_window.setWindowOpacity(wanted());
}

} // namespace tavlo
