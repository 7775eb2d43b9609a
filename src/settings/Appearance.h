#pragma once

#include "settings/OptionKeys.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace tavlo {

class Options;

// The main window's colours: what each key paints, and what "Reset" of the
// colour group puts back (it differs from the missing-key default for the
// control bar, whose swatch resets to the window colour).
struct ColourSlot {
    OptionKey key;
    const char *objectName; // the swatch's component name
    const char *labelName;  // its caption's
    const char *label;
    int reset;
};

// A pane's font: the face, its colour (none for the tab strip), size in
// points and style bits (bold 1, italic 2, underline 4, strike-out 8).
struct FontSlot {
    const char *panel; // "Playlist", "Tabcontrol", …: the panel's caption
    const char *objectName;
    OptionKey family;
    std::optional<OptionKey> colour;
    OptionKey size;
    OptionKey style;
};

struct FontSetting {
    QString family;
    int colour = 0; // stored colour value
    int size = 8;
    int style = 0;
    bool bold() const { return style & 1; }
    bool italic() const { return style & 2; }
    bool underline() const { return style & 4; }
    bool strikeOut() const { return style & 8; }
};

namespace appearance {

// System colours as the options file stores them.
inline constexpr int WindowColour = int(0xFF000005u);
inline constexpr int WindowTextColour = int(0xFF000008u);
inline constexpr int ButtonFaceColour = int(0xFF00000Fu);
inline constexpr int Light3DColour = int(0xFF000016u);
inline constexpr int HotLightColour = int(0xFF00001Au);
inline constexpr int InactiveCaptionGradient = int(0xFF00001Cu);

const std::array<ColourSlot, 10> &colours();
const std::array<FontSlot, 5> &fonts();

FontSetting font(const Options &options, const FontSlot &slot);
void setFont(Options &options, const FontSlot &slot, const FontSetting &font);

// The colour and font groups' "Reset".
void resetColours(Options &options);
void resetFonts(Options &options);

// The tab strip's height follows its font.
inline int tabStripHeight(int fontSize) { return fontSize + 14; }

// What the transparency slider shows: "N%" of 255.
QString transparencyText(int position);
// The main window's opacity for a slider position, 0 (opaque) … 255.
double opacityFor(int position);

// The skins shipped beside the program (`Skins/*.qss`), full paths, sorted.
QStringList skinFiles(const QString &programFolder);

} // namespace appearance
} // namespace tavlo
