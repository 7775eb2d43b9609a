/*
 * A tool window that lists the drives from its drives function, read again at each open. Play, a
 * double-click and Add to Playlist pass the selected drive to the audio CD commands; an Added
 * outcome closes the window and NoDisc warns. Its two messages are registered with defaults under
 * keys, so a translation can replace them.
 */
#include "app/ui/AudioCdWindow.h"

#include "app/AudioCdCommands.h"
#include "i18n/ui/WindowMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlo {

AudioCdWindow::AudioCdWindow(AudioCdCommands &commands, std::function<QStringList()> drives, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_commands(commands), m_drives(std::move(drives))
{
    setObjectName(QStringLiteral("TForm16"));
    setWindowTitle(QStringLiteral("Open Audio CD"));

    auto *label = new QLabel(QStringLiteral("Select CD Drive"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    label->setBuddy(m_list);
    m_play = new QPushButton(QStringLiteral("Play"), this);
    m_play->setObjectName(QStringLiteral("Button1"));
    m_add = new QPushButton(QStringLiteral("Add to Playlist"), this);
    m_add->setObjectName(QStringLiteral("Button2"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_play);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);
    resize(320, 220);

    connect(m_play, &QPushButton::clicked, this, &AudioCdWindow::play);
    connect(m_add, &QPushButton::clicked, this, &AudioCdWindow::addToPlaylist);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &AudioCdWindow::play);
    lng::useMessage(this, kNoDiscMessage, QStringLiteral("No audio CD in"));
    lng::useMessage(this, kNoDiscCaption, QStringLiteral("Audio CD"));
}

void AudioCdWindow::open()
{
    m_list->clear();
    // With no drives function the list stays empty; otherwise the first drive is selected so Play
    // works at once.
    m_list->addItems(m_drives ? m_drives() : QStringList());
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    show();
    raise();
    activateWindow();
}

QString AudioCdWindow::chosenDrive() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // With no selected row the drive is an empty string, which the commands receive as it is.
    return item ? item->text() : QString();
}

void AudioCdWindow::play()
{
    const QString drive = chosenDrive();
    const AudioCdCommands::Outcome outcome = m_commands.play(drive);
    if (outcome == AudioCdCommands::Outcome::Added)
        close();
    else if (outcome == AudioCdCommands::Outcome::NoDisc && !drive.isEmpty())
        tellNoDisc(drive);
}

void AudioCdWindow::addToPlaylist()
{
    const QString drive = chosenDrive();
    switch (m_commands.addToPlaylist(drive)) {
    case AudioCdCommands::Outcome::Added:
        close();
        break;
    case AudioCdCommands::Outcome::NoDisc:
        tellNoDisc(drive);
        break;
    case AudioCdCommands::Outcome::NoPlaylist:
        // No playlist to add to leaves the window open and shows nothing.
        break;
    }
}

void AudioCdWindow::tellNoDisc(const QString &drive)
{
    // The warning is the message followed by a space and the drive's name.
    QMessageBox::warning(this, lng::message(this, kNoDiscCaption), lng::message(this, kNoDiscMessage) + u' ' + drive);
}

} // namespace tavlo
