/*
 * A horizontal slider over 0..Steps whose proxy style makes a left click on the groove move the
 * thumb straight to that point. Pressing the thumb emits dragging(true). Releasing it emits
 * dragging(false) and then asks for a seek to value() divided by Steps. Playback positions come in
 * through showFraction, which enables the bar and leaves the thumb alone while the user holds it.
 */
#include "SeekSlider.h"

#include <QProxyStyle>

namespace tavlo {

namespace {
class AbsoluteSliderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        // SH_Slider_AbsoluteSetButtons names the buttons that jump the thumb to the click;
        // answering the left button makes a left click land where it is made, and every other hint
        // goes to the base style.
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
} // namespace

SeekSlider::SeekSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("SeekBar"));
    setEnabled(false);
    setRange(0, Steps);
    // A base style of its own: a proxy owns its base, and the application's is not ours to give.
    auto *style = new AbsoluteSliderStyle;
    style->setParent(this);
    setStyle(style);
    connect(this, &QSlider::sliderPressed, this, [this] { emit dragging(true); });
    connect(this, &QSlider::sliderReleased, this, [this] {
        emit dragging(false);
        emit seekRequested(double(value()) / Steps);
    });
}

void SeekSlider::showFraction(double fraction)
{
    setEnabled(true);
    if (!isSliderDown())
        setValue(int(qBound(0.0, fraction, 1.0) * Steps + 0.5));
}

} // namespace tavlo
