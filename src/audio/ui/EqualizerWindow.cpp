/*
 * Builds the equalizer window: a response-curve widget and a row of vertical band sliders with a
 * dB scale, then the balance slider and the preset buttons. The user's changes to widgets go
 * straight into EqualizerSettings. The settings' change signals drive the show functions, which
 * move the widgets and repaint the curve, so the window also follows changes made elsewhere. The
 * settings are stored when the window is hidden. Presets are read and written through file
 * dialogs, and the last folder used is remembered.
 */
#include "EqualizerWindow.h"

#include "audio/Equalizer.h"
#include "audio/EqualizerSettings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace tavlo {

namespace {

// The curve's filters are designed at this fixed rate, whatever the playing stream's rate. A band
// that does not fit at this rate is left out of the curve.
constexpr double kCurveRate = 44100;
constexpr double kLowHz = 20;
constexpr double kHighHz = 20000;
constexpr int kSliderHeight = 150;
constexpr int kColumnWidth = 34;

constexpr const char *kScaleLabels[eq::kBands] = {"80Hz", "125", "220", "310", "370", "500",
                                                  "750",  "1kHz", "1.5", "2",  "3",   "4",
                                                  "6",    "8",    "10",  "12", "14",  "16kHz"};

QString signedDb(int db)
{
    // Only positive values get a sign: 3 gives "+3 dB", 0 gives "0 dB" and -3 gives "-3 dB".
    return db > 0 ? QStringLiteral("+%1 dB").arg(db) : QStringLiteral("%1 dB").arg(db);
}

QString bandName(int band)
{
    const double hz = eq::kCentres[size_t(band)];
    // For example, a 1500 Hz centre reads "1.5 kHz" and a 500 Hz centre reads "500 Hz".
    return hz >= 1000 ? QStringLiteral("%1 kHz").arg(hz / 1000) : QStringLiteral("%1 Hz").arg(hz);
}

// The dB marks beside the band sliders, placed where the style puts the
// handle for +15, 0 and -15 so that they line up whatever the style.
class GainScale : public QWidget {
public:
    GainScale(const QSlider *reference, QWidget *parent) : QWidget(parent), m_reference(reference)
    {
        setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("+15 dB")) + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionSlider opt;
        // These fields copy the reference slider's state, range, direction and ticks, so
        // subControlRect() places the handle where the real slider would draw it.
        opt.initFrom(m_reference);
        opt.orientation = Qt::Vertical;
        opt.minimum = m_reference->minimum();
        opt.maximum = m_reference->maximum();
        // Mirrors how QSlider fills its own option for a vertical slider, so the maximum sits at
        // the top.
        opt.upsideDown = !m_reference->invertedAppearance();
        opt.tickPosition = m_reference->tickPosition();
        opt.tickInterval = m_reference->tickInterval();
        opt.subControls = QStyle::SC_SliderHandle;
        QColor text = palette().color(QPalette::WindowText);
        // Seven marks from the maximum to the minimum in thirds; with a maximum of 15 they fall at
        // 15, 10, 5, 0, -5, -10 and -15.
        for (int db : {eq::kMaxGain, eq::kMaxGain / 3 * 2, eq::kMaxGain / 3, 0, eq::kMinGain / 3,
                       eq::kMinGain / 3 * 2, eq::kMinGain}) {
            opt.sliderPosition = opt.sliderValue = db;
            const QRect handle = m_reference->style()->subControlRect(QStyle::CC_Slider, &opt,
                                                                       QStyle::SC_SliderHandle, m_reference);
            // The handle centre is in the slider's coordinates. Going through global coordinates
            // moves it into this widget's coordinates, which works because the scale sits beside
            // the sliders in the same grid row.
            const int y = mapFromGlobal(m_reference->mapToGlobal(handle.center())).y();
            const bool major = db == 0 || db == eq::kMaxGain || db == eq::kMinGain;
            p.setPen(text);
            if (major) {
                const QString label = db == 0 ? QStringLiteral("0 dB") : signedDb(db);
                const QRect box(0, y - fontMetrics().height() / 2, width() - 8, fontMetrics().height());
                p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, label);
            }
            // The tick is drawn at half opacity; opacity goes back to full so the next label is
            // drawn solid.
            text.setAlphaF(0.5);
            p.setPen(text);
            p.drawLine(width() - (major ? 5 : 3), y, width() - 1, y);
            text.setAlphaF(1);
        }
    }

private:
    const QSlider *m_reference;
};

} // namespace

// ---------------------------------------------------------------------------

EqualizerCurve::EqualizerCurve(const EqualizerSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ResponseCurve"));
    // A fixed vertical policy keeps the height from sizeHint() (140) and lets only the width grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize EqualizerCurve::sizeHint() const
{
    return {560, 140};
}

QSize EqualizerCurve::minimumSizeHint() const
{
    return {240, 140};
}

void EqualizerCurve::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QFontMetrics fm = fontMetrics();
    // The left margin fits "+60", the widest label, since the scale is capped at ±60 dB below.
    const int left = fm.horizontalAdvance(QStringLiteral("+60")) + 8;
    const int bottom = fm.height() + 4;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The plot keeps 8 px at the top, 10 px on the right and room under it for the frequency
    // labels.
    const QRectF plot(left, 8, width() - left - 10, height() - 8 - bottom);

    const QPalette &pal = palette();
    p.setPen(pal.color(QPalette::Mid));
    p.setBrush(pal.color(QPalette::Base));
    p.drawRoundedRect(frame, 4, 4);

    const auto xOf = [&](double hz) {
        // A log scale: 20 Hz maps to the left edge, 20 kHz to the right edge, and about 632 Hz
        // (the geometric mean) to the middle.
        return plot.left() + plot.width() * std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
    };

    // The same filters the player runs, one coefficient set per band.
    std::array<BiquadCoefficients, eq::kBands> filters;
    std::array<bool, eq::kBands> used{};
    for (int b = 0; b < eq::kBands; ++b) {
        const int g = m_settings.gain(b);
        // A band with zero gain shapes nothing, so it is skipped and gets no filter.
        used[size_t(b)] = g != 0 && eq::bandFits(b, kCurveRate);
        if (used[size_t(b)])
            filters[size_t(b)] = peakingBiquad(kCurveRate, eq::kCentres[size_t(b)], eq::kDefaultBandwidth, g);
    }
    // The bands run one after another, so their gains in dB add up at each frequency.
    const auto response = [&](double hz) {
        double db = 0;
        for (int b = 0; b < eq::kBands; ++b)
            if (used[size_t(b)])
                db += filters[size_t(b)].responseDb(hz);
        return db;
    };
    // One sample per pixel of plot width, and never fewer than 2, so the curve has at least 3
    // points.
    const int steps = std::max(2, int(plot.width()));
    std::vector<std::pair<double, double>> points; // Hz, dB
    points.reserve(size_t(steps) + 1);
    double loudest = 0;
    for (int i = 0; i <= steps; ++i) {
        // The frequencies are spaced geometrically, so the samples sit evenly along the log axis.
        const double hz = kLowHz * std::pow(kHighHz / kLowHz, double(i) / steps);
        points.emplace_back(hz, response(hz));
        loudest = std::max(loudest, std::fabs(points.back().second));
    }

    // Neighbouring bands add up beyond one slider's reach; the scale widens
    // rather than cut the curve off.
    const int range = loudest <= eq::kMaxGain + 0.5 ? eq::kMaxGain : std::min(60, int(std::ceil(loudest / 10)) * 10);
    // A scale of ±20 or less gets lines every 5 dB; a wider one gets lines every 10 dB.
    const int gridStep = range <= 20 ? 5 : 10;
    // db = range maps to the plot's top, -range to its bottom, and 0 to its middle.
    const auto yOf = [&](double db) { return plot.center().y() - plot.height() / 2 * db / range; };

    QColor grid = pal.color(QPalette::Text);
    grid.setAlphaF(0.12);
    QColor axisText = pal.color(QPalette::Text);
    axisText.setAlphaF(0.6);

    p.setFont(font());
    for (int db = -range; db <= range; db += gridStep) {
        QColor c = grid;
        if (db == 0)
            c.setAlphaF(0.35);
        p.setPen(QPen(c, 1));
        p.drawLine(QPointF(plot.left(), yOf(db)), QPointF(plot.right(), yOf(db)));
        // Only the 0 line and the two outer lines get a label, so the labels do not crowd.
        if (db == 0 || std::abs(db) == range) {
            p.setPen(axisText);
            const QRectF box(0, yOf(db) - fm.height() / 2.0, left - 5, fm.height());
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                       db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db));
        }
    }
    struct Mark {
        double hz;
        const char *label;
    };
    for (const Mark &m : {Mark{20, "20"}, Mark{50, "50"}, Mark{100, "100"}, Mark{200, "200"}, Mark{500, "500"},
                          Mark{1000, "1k"}, Mark{2000, "2k"}, Mark{5000, "5k"}, Mark{10000, "10k"},
                          Mark{20000, "20k"}}) {
        const double x = xOf(m.hz);
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(axisText);
        const QString label = QString::fromLatin1(m.label);
        const double w = fm.horizontalAdvance(label);
        // The label is kept inside the plot, so "20" and "20k" do not hang past its edges.
        const double textX = std::clamp(x - w / 2, plot.left(), plot.right() - w);
        p.drawText(QRectF(textX, plot.bottom() + 2, w + 1, fm.height()), Qt::AlignCenter, label);
    }

    QPainterPath curve;
    for (const auto &[hz, db] : points) {
        const QPointF point(xOf(hz), yOf(db));
        if (curve.elementCount() == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }

    const bool on = m_settings.isEnabled();
    QColor line = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Disabled, QPalette::Text);
    p.save();
    // A 1 px margin above and below keeps a thick line at ±range from being cut. A curve beyond
    // ±60 dB is clipped here.
    p.setClipRect(plot.adjusted(0, -1, 0, 1));
    if (on) {
        // The area between the curve and the 0 dB line is filled only while the equalizer is on.
        QPainterPath area = curve;
        area.lineTo(plot.right(), yOf(0));
        area.lineTo(plot.left(), yOf(0));
        area.closeSubpath();
        QColor fill = line;
        fill.setAlphaF(0.18);
        p.fillPath(area, fill);
    }
    p.setPen(QPen(line, on ? 2 : 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);

    // Where each band sits on the curve.
    p.setPen(Qt::NoPen);
    p.setBrush(line);
    // Every band gets a dot, zero-gain bands included, placed at the summed response at its
    // centre.
    for (int b = 0; b < eq::kBands; ++b) {
        const double hz = eq::kCentres[size_t(b)];
        p.drawEllipse(QPointF(xOf(hz), yOf(response(hz))), 2.5, 2.5);
    }
    p.restore();
}

// ---------------------------------------------------------------------------

EqualizerWindow::EqualizerWindow(EqualizerSettings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings)
{
    setObjectName(QStringLiteral("TForm11"));
    setWindowTitle(tr("Equalizer"));

    m_on = new QCheckBox(tr("On"), this);
    m_on->setObjectName(QStringLiteral("CheckBox1"));

    m_curve = new EqualizerCurve(settings, this);

    auto *bands = new QGridLayout;
    bands->setHorizontalSpacing(0);
    bands->setVerticalSpacing(4);
    for (int b = 0; b < eq::kBands; ++b) {
        auto *slider = new QSlider(Qt::Vertical, this);
        slider->setObjectName(QStringLiteral("TrackBar%1").arg(b + 1));
        slider->setRange(eq::kMinGain, eq::kMaxGain);
        slider->setSingleStep(1);
        slider->setPageStep(3);
        slider->setTickPosition(QSlider::TicksBothSides);
        slider->setTickInterval(5);
        slider->setFixedHeight(kSliderHeight);
        slider->setAccessibleName(bandName(b));
        m_bands[size_t(b)] = slider;

        auto *label = new QLabel(QString::fromLatin1(kScaleLabels[b]), this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

        // Column 0 is left free for the dB scale, so band b goes in column b + 1.
        bands->addWidget(slider, 0, b + 1, Qt::AlignHCenter);
        bands->addWidget(label, 1, b + 1, Qt::AlignHCenter);
        bands->setColumnMinimumWidth(b + 1, kColumnWidth);

        // The lambda captures b by value, so each slider writes its own band.
        connect(slider, &QSlider::valueChanged, this, [this, b](int value) { m_settings.setGain(b, value); });
    }
    // The first slider serves as the reference, since every band slider has the same setup.
    bands->addWidget(new GainScale(m_bands[0], this), 0, 0);

    auto *balanceLabel = new QLabel(tr("Balance"), this);
    m_balance = new QSlider(Qt::Horizontal, this);
    m_balance->setObjectName(QStringLiteral("TrackBar19"));
    m_balance->setRange(EqualizerSettings::kMinBalance, EqualizerSettings::kMaxBalance);
    m_balance->setSingleStep(100);
    m_balance->setPageStep(1000);
    m_balance->setTickPosition(QSlider::TicksBelow);
    m_balance->setTickInterval(5000);
    balanceLabel->setBuddy(m_balance);
    auto *balance = new QHBoxLayout;
    balance->setSpacing(8);
    balance->addWidget(balanceLabel);
    balance->addWidget(new QLabel(QStringLiteral("L"), this));
    balance->addWidget(m_balance, 1);
    balance->addWidget(new QLabel(QStringLiteral("R"), this));

    auto *reset = new QPushButton(tr("Reset"), this);
    reset->setObjectName(QStringLiteral("Button1"));
    auto *save = new QPushButton(tr("Save Preset"), this);
    save->setObjectName(QStringLiteral("Button2"));
    auto *load = new QPushButton(tr("Load Preset"), this);
    load->setObjectName(QStringLiteral("Button3"));
    for (QPushButton *button : {reset, save, load})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(load);

    auto *layout = new QVBoxLayout(this);
    // The window is fixed to its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_on, 0, Qt::AlignLeft);
    layout->addWidget(m_curve);
    layout->addSpacing(4);
    layout->addLayout(bands);
    layout->addSpacing(6);
    layout->addLayout(balance);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(m_on, &QCheckBox::toggled, &m_settings, &EqualizerSettings::setEnabled);
    connect(m_balance, &QSlider::valueChanged, &m_settings, &EqualizerSettings::setBalance);
    connect(reset, &QPushButton::clicked, &m_settings, &EqualizerSettings::reset);
    connect(save, &QPushButton::clicked, this, &EqualizerWindow::savePreset);
    connect(load, &QPushButton::clicked, this, &EqualizerWindow::loadPreset);

    // These connections run from the settings back to the window, so a change from a preset, a
    // reset or another view moves the widgets too.
    connect(&m_settings, &EqualizerSettings::gainChanged, this, &EqualizerWindow::showGain);
    connect(&m_settings, &EqualizerSettings::enabledChanged, this, &EqualizerWindow::showEnabled);
    connect(&m_settings, &EqualizerSettings::balanceChanged, this, &EqualizerWindow::showBalance);

    // These calls run after the connections above, so they also pass each value back through the
    // settings' setters.
    for (int b = 0; b < eq::kBands; ++b)
        showGain(b, m_settings.gain(b));
    showEnabled(m_settings.isEnabled());
    showBalance(m_settings.balance());
}

void EqualizerWindow::showGain(int band, int gainDb)
{
    QSlider *slider = m_bands[size_t(band)];
    // QSlider emits valueChanged only when the value really changes, so the round trip through
    // setGain ends here.
    slider->setValue(gainDb);
    slider->setToolTip(QStringLiteral("%1: %2").arg(bandName(band), signedDb(gainDb)));
    m_curve->update();
}

void EqualizerWindow::showEnabled(bool on)
{
    m_on->setChecked(on);
    // The band sliders are turned off with the equalizer, and the repainted curve is drawn in the
    // disabled colour.
    for (QSlider *slider : m_bands)
        slider->setEnabled(on);
    m_curve->update();
}

void EqualizerWindow::showBalance(int balance)
{
    m_balance->setValue(balance);
    m_balance->setToolTip(QString::number(balance) + QStringLiteral(" db"));
}

void EqualizerWindow::hideEvent(QHideEvent *event)
{
    // The settings are stored each time the window is hidden.
    m_settings.store();
    QWidget::hideEvent(event);
}

void EqualizerWindow::savePreset()
{
    QString path = QFileDialog::getSaveFileName(this, tr("Save Preset"), m_presetFolder, QStringLiteral("eqz (*.eqz)"));
    if (path.isEmpty())
        return;
    // ".eqz" is added only when the chosen name has no suffix at all.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".eqz");
    // The folder is remembered, so the next save or load dialog opens there.
    m_presetFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!m_settings.savePreset(path, &error))
        QMessageBox::warning(this, windowTitle(), error.isEmpty() ? tr("Cannot write %1").arg(path) : error);
}

void EqualizerWindow::loadPreset()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Load Preset"), m_presetFolder, QStringLiteral("eqz (*.eqz)"));
    if (path.isEmpty())
        return;
    // The folder is remembered even when the load then fails.
    m_presetFolder = QFileInfo(path).absolutePath();
    if (!m_settings.loadPreset(path))
        QMessageBox::warning(this, windowTitle(), tr("Cannot read %1").arg(path));
}

} // namespace tavlo
