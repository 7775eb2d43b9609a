#include "FullscreenPreferences.h"

namespace tavlo {

void FullscreenPreferences::setKeepOnTop(bool on)
{
    if (on == m_keepOnTop)
        return;
    m_keepOnTop = on;
    emit keepOnTopChanged(on);
}

void FullscreenPreferences::setAutoHide(bool on)
{
    if (on == m_autoHide)
        return;
    m_autoHide = on;
    emit autoHideChanged(on);
}

} // namespace tavlo
