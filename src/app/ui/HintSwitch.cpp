/*
 * Swallows tool-tip events across the application while the hint option is off, through a filter
 * on the application object that lasts as long as the switch.
 */
#include "HintSwitch.h"

#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QEvent>

namespace tavlo {

HintSwitch::HintSwitch(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    QCoreApplication::instance()->installEventFilter(this);
}

HintSwitch::~HintSwitch()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HintSwitch::eventFilter(QObject *watched, QEvent *event)
{
    // The option is read on every event, so a change takes effect at the next tool tip.
    if (event->type() == QEvent::ToolTip && !m_options.flag(opt::Interface_Hint))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace tavlo
