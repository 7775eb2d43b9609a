#pragma once

#include <QDialog>

class QListWidget;

namespace tavlo {

class ShellIntegration;

// "Set Program Associations": the audio and video types the player plays,
// ticked where the desktop opens them with the player now. OK takes the
// ticked ones and gives the unticked ones back.
class AssociationsDialog : public QDialog {
    Q_OBJECT
public:
    explicit AssociationsDialog(ShellIntegration &shell, QWidget *parent = nullptr);

    QListWidget *audioList() const { return m_audio; }
    QListWidget *videoList() const { return m_video; }
    // Ticks every type of both lists, or none.
    void tickAll(bool on);

    void accept() override;

private:
    ShellIntegration &m_shell;
    QListWidget *m_audio = nullptr;
    QListWidget *m_video = nullptr;
};

} // namespace tavlo
