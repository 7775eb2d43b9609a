#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlo {

class PlaylistSet;

// "New Playlist": asks for the name of a playlist about to be created. OK
// with a name creates and selects the playlist; OK without one is refused and
// the dialog stays open; closing it creates nothing.
class NewPlaylistDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewPlaylistDialog(PlaylistSet &set, QWidget *parent = nullptr);

    // The language's message warning of an empty name.
    static constexpr int kEmptyNameMessage = 12;

    // Empties the edit and runs the dialog modally. Returns the new
    // playlist's index, or -1 when the dialog was closed without one.
    int ask();
    // The playlist the last OK created, -1 when none since the dialog was last opened.
    int createdIndex() const { return m_created; }

    QLineEdit *nameEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }

private:
    void filterTyped(const QString &text);
    void confirm();

    PlaylistSet &m_set;
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    int m_created = -1;
};

} // namespace tavlo
