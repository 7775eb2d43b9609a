/*
 * A fixed warning dialog: OK closes it and the codecs button only emits codecsRequested. report()
 * shows it and can start a single-shot two-second timer that closes it and emits nextRequested.
 */
#include "ErrorWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tavlo {

const QString &ErrorWindow::failureText()
{
    // Static, so every caller gets the same text the label shows.
    static const QString text = QStringLiteral(
        "Failed to render the file. Check if required codecs are properly installed! Verify that the file has not "
        "been corrupted and that the file extension matches the format of the file.");
    return text;
}

ErrorWindow::ErrorWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm31"));
    setWindowTitle(QStringLiteral("Tavlo Media Player"));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto *label = new QLabel(failureText(), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setWordWrap(true);
    // Plain text, so the message is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(360);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *codecs = new QPushButton(QStringLiteral("Download codecs"), this);
    codecs->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    connect(codecs, &QPushButton::clicked, this, &ErrorWindow::codecsRequested);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(codecs);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Single shot, so one report fires nextRequested at most once; starting it again from report()
    // restarts the two seconds.
    m_timer.setSingleShot(true);
    m_timer.setInterval(2000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        close();
        emit nextRequested();
    });
}

void ErrorWindow::report(bool advance)
{
    // raise() brings a window that is already open back to the front; without advance the window
    // stays up until it is closed.
    show();
    raise();
    if (advance)
        m_timer.start();
}

} // namespace tavlo
