#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QScreen;

namespace tavlo {

class Options;

// The info bar: a frameless strip across the top of the screen that shows
// the now-playing text over everything, fades in, and goes away after the
// info-bar delay or as soon as the pointer reaches it.
class InfoBarWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int FadeStepMs = 20;
    static constexpr int FadeStepAlpha = 5;
    static constexpr int StartAlpha = 10;

    explicit InfoBarWindow(const Options &options, QWidget *parent = nullptr);

    // Restarts the bar with `text` (plain text) on `screen` (the primary
    // screen when none), without activating it.
    void showText(const QString &text, QScreen *screen = nullptr);
    // Sets the text without showing the bar (what the fullscreen top bar copies).
    void setText(const QString &text);
    QString text() const;
    QLabel *label() const { return m_label; }

    // The look the "Track Info" page sets; navy, white and bold 16-point
    // Tahoma until then.
    void setColours(const QColor &background, const QColor &text);
    void setTextFont(const QFont &font);

    // The window's alpha, 0..255, as the fade has raised it.
    int alpha() const { return m_alpha; }
    bool isFading() const { return m_fade.isActive(); }
    bool isCounting() const { return m_hide.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fadeStep();
    void setAlpha(int alpha);

    const Options &m_options;
    QLabel *m_label = nullptr;
    QTimer m_fade;
    QTimer m_hide;
    int m_alpha = 255;
    int m_target = 255;
};

} // namespace tavlo
