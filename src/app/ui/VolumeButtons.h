#pragma once

#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>

class QToolButton;
class QWidget;

namespace tavlo {

// The control bar's "Volume Down" and "Volume Up" buttons beyond their
// clicks: holding one steps the volume every 40 ms from the sixth tick on,
// the level hint in the middle of the window, and the pop-up requests of a
// right click or of the pointer entering a button.
class VolumeButtons : public QObject {
    Q_OBJECT
public:
    static constexpr int RepeatMs = 40;
    static constexpr int RepeatDelayTicks = 6;
    static constexpr int HintMs = 1000;

    // `window` is the main window the hint is centred on and the pop-up placed by.
    VolumeButtons(QToolButton *down, QToolButton *up, QWidget *window, QObject *parent = nullptr);
    ~VolumeButtons() override;

    // "Show volume control if the mouse is over volume buttons".
    void setPopupOnHover(std::function<bool()> on) { m_popupOnHover = std::move(on); }
    // Shows `text` while a hint exists: a volume button made one, less than
    // a second ago (each new text restarts that second).
    void showHint(const QString &text);
    QLabel *hint() const { return m_hint; }
    bool isRepeating() const { return m_repeat.isActive(); }
    // Where the pop-up's bottom-left corner goes for a button: the window's
    // left + the button's left + `dx`, 30 px above the window's bottom.
    QPoint popupAnchor(const QToolButton *button, int dx) const;
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    void stepRequested(bool up);
    // A button went down (true) or was let go or left (false).
    void held(bool on);
    // The pop-up at `bottomLeft`: framed for a right click on "Volume Up",
    // frameless when the pointer entered a button.
    void popupRequested(QPoint bottomLeft, bool framed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    QToolButton *m_down;
    QToolButton *m_up;
    QWidget *m_window;
    std::function<bool()> m_popupOnHover;
    QTimer m_repeat;
    QTimer m_hintTimer;
    int m_ticks = 0;
    bool m_upward = true;
    QPointer<QLabel> m_hint;
};

} // namespace tavlo
