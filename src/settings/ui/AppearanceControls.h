#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QGroupBox;
class QWidget;

namespace tavlo {

class Options;
struct FontSetting;

// A stored font as the desktop can show it: a face the system lacks (the
// stored default is a Windows font) gives way to the desktop's own.
QFont fontFor(const FontSetting &font);

// The dialogs the appearance controls open; tests give their own answers.
struct AppearancePickers {
    std::function<std::optional<QColor>(const QColor &current, QWidget *parent)> colour;
    std::function<std::optional<QFont>(const QFont &current, QWidget *parent)> font;
    // The standard colour and font dialogs.
    static AppearancePickers dialogs();
};

// The Interface page's "Color" group: a swatch per colour key (a click picks
// the colour and stores it; the main window follows at once) and "Reset".
void fillColourGroup(QGroupBox *group, Options &options, const AppearancePickers &pick);
// The "Font" group: a panel per pane showing its font (a click picks the
// font), a "C" button beside each for its colour alone, and "Reset".
void fillFontGroup(QGroupBox *group, Options &options, const AppearancePickers &pick);
// How the info bar looks. It is not stored: every run starts navy, white
// and bold 16-point Tahoma, as the "Track Info" page's "Reset" puts back.
struct InfoBarLook {
    QColor background{0, 0, 128};
    QColor text{255, 255, 255};
    QFont font = defaultFont();
    static QFont defaultFont();
};

// The "Track Info" page's look group: swatches for the background and the
// text, a button for the font and "Preview". `changed` hears every pick.
// Returns what shows a look (after "Reset") without telling `changed`.
std::function<void(const InfoBarLook &)> fillInfoBarLookGroup(QGroupBox *group, const AppearancePickers &pick,
                                                               std::function<void(const InfoBarLook &)> changed,
                                                               std::function<void()> preview);

// The Skins page's list: the skins beside the program by their full paths,
// the stored one selected; "Apply" (or a double click) and "Default Theme".
void fillSkinsPage(QWidget *box, Options &options, const QString &programFolder);

} // namespace tavlo
