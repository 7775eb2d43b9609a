#pragma once

#include "FeatureModule.h"
#include "settings/OptionKeys.h"

#include <QPalette>
#include <QString>

class QWidget;

namespace tavlo {

// How the main window looks: its colours, fonts, transparency, border and
// splitters, the playlist's grid lines, hints, the control bar's toolbar and
// the skin. Everything is
// read from the options store at start and applied again as soon as a key
// changes, so the settings window only stores values.
class AppearanceModule : public FeatureModule {
public:
    AppearanceModule(Services &services, MainWindow &window);
    ~AppearanceModule() override;

    // The skin applied now: a style sheet file, or empty for the desktop's own look.
    const QString &skin() const { return m_skin; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(OptionKey key);
    void applyAll();
    void applyColours();
    void applyFonts();
    void applyOpacity(bool active);
    void applySplitters();
    void applyGrid();
    void applyVolumatic();
    void applyControlToolBar();
    void applyToolWindow();
    void applySkin();
    template <typename T = QWidget>
    T *part(const char *objectName) const;

    QPalette m_desktop; // the look before any skin
    QString m_skin;
    bool m_hints = true;
};

} // namespace tavlo
