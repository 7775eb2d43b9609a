#pragma once

#include <QObject>

class QWidget;

namespace tavlo {

class Options;

// The main window's transparency: opacity (255 - slider) / 255, and fully
// opaque while it is active when "Disable transparency if window is active"
// is ticked. Follows both settings at once.
class WindowTransparency : public QObject {
    Q_OBJECT
public:
    WindowTransparency(QWidget &window, const Options &options);

    // The opacity the settings ask for now, 0..1.
    double wanted() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget &m_window;
    const Options &m_options;
};

} // namespace tavlo
