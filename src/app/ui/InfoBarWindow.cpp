/*
 * A banner across the top of the screen that showText() restarts each time. It lays the text
 * across the screen's width, sizes its height to the wrapped text and raises its opacity from a
 * low start toward the configured level in timed steps. Meanwhile a single-shot timer hides it
 * after the configured delay. The pointer entering the window or its label hides it, and hiding
 * stops both timers.
 */
#include "InfoBarWindow.h"

#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/ui/AppearanceControls.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace tavlo {

// The flags keep the bar above other windows and out of focus; with WA_ShowWithoutActivating,
// showing it never takes focus from the active window.
InfoBarWindow::InfoBarWindow(const Options &options, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::X11BypassWindowManagerHint),
      m_options(options)
{
    setObjectName(QStringLiteral("TForm15"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    // The text is made of tag fields: never markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label fills most of the window, so its own Enter event is watched to hide the bar too.
    m_label->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_label);

    const InfoBarLook look;
    setColours(look.background, look.text);
    setTextFont(look.font);

    m_fade.setInterval(FadeStepMs);
    connect(&m_fade, &QTimer::timeout, this, &InfoBarWindow::fadeStep);
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void InfoBarWindow::setText(const QString &text)
{
    m_label->setText(text);
}

QString InfoBarWindow::text() const
{
    return m_label->text();
}

void InfoBarWindow::setColours(const QColor &background, const QColor &text)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    setPalette(p);
}

void InfoBarWindow::setTextFont(const QFont &font)
{
    m_label->setFont(font);
}

void InfoBarWindow::showText(const QString &text, QScreen *screen)
{
    // Hiding first stops both timers through hideEvent, so a new text restarts the fade and the
    // delay from the beginning.
    hide();
    m_label->setText(text);
    // An option value of 1 aligns right, 2 aligns left, and anything else centres.
    switch (m_options.integer(opt::InfoBar_tAlign)) {
    case 1:
        m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        break;
    case 2:
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        break;
    default:
        m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        break;
    }

    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const QMargins m = layout()->contentsMargins();
    // The larger of the wrapped height at the bar's inner width and the label's size hint is used,
    // plus the top and bottom margins.
    const int height = m.top() + m.bottom() + qMax(m_label->heightForWidth(area.width() - m.left() - m.right()),
                                                   m_label->sizeHint().height());
    setGeometry(area.left(), area.top(), area.width(), height);

    m_target = qBound(0, m_options.integer(opt::InfoBar_Trans), 255);
    // With a target of 200 the bar starts at 10 and rises 5 every 20 ms, reaching 200 after 38
    // steps, about 760 ms; a target below 10 starts at the target and never fades.
    setAlpha(qMin(StartAlpha, m_target));
    show();
    raise();
    // A negative delay counts as 0, so the bar hides on the next pass of the event loop.
    m_hide.start(qMax(0, m_options.integer(opt::InfoBar_Delay)));
    if (m_alpha < m_target)
        m_fade.start();
}

void InfoBarWindow::fadeStep()
{
    setAlpha(qMin(m_alpha + FadeStepAlpha, m_target));
    if (m_alpha >= m_target)
        m_fade.stop();
}

void InfoBarWindow::setAlpha(int alpha)
{
    m_alpha = alpha;
    setWindowOpacity(alpha / 255.0);
}

bool InfoBarWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::Enter)
        hide();
    return QWidget::eventFilter(watched, event);
}

void InfoBarWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hide();
}

void InfoBarWindow::hideEvent(QHideEvent *event)
{
    m_fade.stop();
    m_hide.stop();
    QWidget::hideEvent(event);
}

} // namespace tavlo
