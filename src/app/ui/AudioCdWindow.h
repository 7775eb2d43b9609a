#pragma once

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

namespace tavlo {

class AudioCdCommands;

// "Open Audio CD": the machine's optical drives, and "Play" or "Add to
// Playlist" for the disc in the chosen one. The commands do the work; a
// drive without an audio disc is told and the window stays open.
class AudioCdWindow : public QWidget {
    Q_OBJECT
public:
    // Entries of the language's message table the window shows.
    static constexpr int kNoDiscMessage = 13;
    static constexpr int kNoDiscCaption = 14;

    // `drives` lists the drives each time the window opens.
    AudioCdWindow(AudioCdCommands &commands, std::function<QStringList()> drives, QWidget *parent = nullptr);

    // Lists the drives afresh, the first one chosen, and shows the window.
    void open();

    QListWidget *driveList() const { return m_list; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *addButton() const { return m_add; }

private:
    QString chosenDrive() const;
    void play();
    void addToPlaylist();
    void tellNoDisc(const QString &drive);

    AudioCdCommands &m_commands;
    std::function<QStringList()> m_drives;
    QListWidget *m_list = nullptr;
    QPushButton *m_play = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace tavlo
