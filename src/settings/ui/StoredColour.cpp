#include "StoredColour.h"

#include <QApplication>
#include <QPalette>

namespace tavlo {

QColor colourFromStored(int value)
{
    const quint32 v = quint32(value);
    if ((v & 0xFF000000u) == 0)
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    const QPalette pal = QApplication::palette();
    switch (v & 0xFF) {
    case 5: // window
        return pal.color(QPalette::Base);
    case 8: // window text
        return pal.color(QPalette::Text);
    case 15: // button face
        return pal.color(QPalette::Button);
    case 22: // 3-D light
        return pal.color(QPalette::Light);
    case 26: // hot light
        return pal.color(QPalette::Link);
    case 28: { // gradient of an inactive caption: a soft tint of the highlight
        const QColor base = pal.color(QPalette::Base);
        const QColor hi = pal.color(QPalette::Highlight);
        return QColor((base.red() * 3 + hi.red()) / 4, (base.green() * 3 + hi.green()) / 4,
                      (base.blue() * 3 + hi.blue()) / 4);
    }
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace tavlo
