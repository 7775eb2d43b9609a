#pragma once

#include <QObject>

namespace tavlo {

// The fullscreen window's two switches, "Keep on top in Full screen" and
// "Allow autohide of playback controls". They last for the run only and start
// ticked; the window follows each change at once.
class FullscreenPreferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool keepOnTop() const { return m_keepOnTop; }
    void setKeepOnTop(bool on);
    bool autoHide() const { return m_autoHide; }
    void setAutoHide(bool on);

signals:
    void keepOnTopChanged(bool on);
    void autoHideChanged(bool on);

private:
    bool m_keepOnTop = true;
    bool m_autoHide = true;
};

} // namespace tavlo
