#pragma once

#include <QObject>

namespace tavlo {

// The fullscreen window's switches, "Keep on top in Full screen" and "Allow
// autohide of playback controls", which start ticked, and "Exit fullscreen
// after playback is stopped", which does not. They last for the run only; the
// window follows each change at once.
class FullscreenPreferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool keepOnTop() const { return m_keepOnTop; }
    void setKeepOnTop(bool on);
    bool autoHide() const { return m_autoHide; }
    void setAutoHide(bool on);
    bool exitAfterStop() const { return m_exitAfterStop; }
    void setExitAfterStop(bool on) { m_exitAfterStop = on; }

signals:
    void keepOnTopChanged(bool on);
    void autoHideChanged(bool on);

private:
    bool m_keepOnTop = true;
    bool m_autoHide = true;
    bool m_exitAfterStop = false;
};

} // namespace tavlo
