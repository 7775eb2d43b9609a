#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tavlo {

class PlaylistSet;

// "Edit Entry": Title, Artist, Album and Year of the entries selected in the
// main list. Only the playlist's fields change; the files' tags are not written.
class EntryEditorWindow : public QWidget {
    Q_OBJECT
public:
    // `selectedRows` gives the selected rows of the displayed playlist, in
    // order, at the moment it is called.
    EntryEditorWindow(PlaylistSet &set, std::function<QList<int>()> selectedRows, QWidget *parent = nullptr);

    // The Edit Entry command: refuses a blocked playlist with a message, does
    // nothing without a selected entry, else fills the edits from the first
    // selected entry and shows the window. True when it was shown.
    bool open();

    QLineEdit *edit(int i) const { return m_edits.at(size_t(i)); } // 0 Title, 1 Artist, 2 Album, 3 Year
    QPushButton *editButton() const { return m_button; }

private:
    void apply();

    PlaylistSet &m_set;
    std::function<QList<int>()> m_selectedRows;
    std::array<QLineEdit *, 4> m_edits{};
    QPushButton *m_button = nullptr;
};

} // namespace tavlo
