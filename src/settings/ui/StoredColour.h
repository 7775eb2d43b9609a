#pragma once

#include <QColor>

namespace tavlo {

// A colour as options.ini stores it: 0x00BBGGRR, or a negative system colour
// (0xFF0000nn) that maps onto the desktop palette.
QColor colourFromStored(int value);

} // namespace tavlo
