/*
 * Modal dialog asking a new playlist's name. ask() resets the result and runs exec(). Typing is
 * filtered live by filterPlaylistName. OK filters once more and refuses an empty result with a
 * message, keeping the dialog open. Otherwise it creates the playlist through PlaylistSet and
 * records its index before accepting.
 */
#include "NewPlaylistDialog.h"

#include "i18n/ui/WindowMessages.h"
#include "platform/ui/MessageBoxes.h"
#include "playlists/PlaylistSet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlo {

NewPlaylistDialog::NewPlaylistDialog(PlaylistSet &set, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_set(set)
{
    setObjectName(QStringLiteral("TForm29"));
    // Registers the empty-name text under kEmptyNameMessage so lng::message can later return it in
    // the language in use.
    lng::useMessage(this, kEmptyNameMessage, QStringLiteral("Type a name for the new playlist."));
    setWindowTitle(QStringLiteral("New Playlist"));
    setModal(true);

    m_label = new QLabel(QStringLiteral("Playlist name:"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_label->setBuddy(m_edit);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    // Enter in the edit presses OK.
    m_ok->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addLayout(row);

    connect(m_edit, &QLineEdit::textEdited, this, &NewPlaylistDialog::filterTyped);
    connect(m_ok, &QPushButton::clicked, this, &NewPlaylistDialog::confirm);
    resize(280, sizeHint().height());
}

int NewPlaylistDialog::ask()
{
    m_edit->clear();
    // Reset before exec, so closing without OK returns -1 and not an earlier result.
    m_created = -1;
    m_edit->setFocus();
    exec();
    return m_created;
}

// Connected to textEdited, which fires on user edits and not on setText, so the setText here does
// not call this again.
void NewPlaylistDialog::filterTyped(const QString &text)
{
    const QString kept = filterPlaylistName(text);
    if (kept == text)
        return;
    // The cursor stays after the same typed character.
    const int cursor = m_edit->cursorPosition();
    // Filters only the text left of the cursor to count what was removed there. With the cursor at
    // 3 and a prefix that filters to length 2, removedBefore is 1 and the cursor moves to 2.
    const int removedBefore = cursor - int(filterPlaylistName(text.left(cursor)).size());
    m_edit->setText(kept);
    m_edit->setCursorPosition(cursor - removedBefore);
}

void NewPlaylistDialog::confirm()
{
    // Filtering again means a name that filters down to nothing is refused.
    const QString name = filterPlaylistName(m_edit->text());
    if (name.isEmpty()) {
        messages::refusal(this, lng::message(this, kEmptyNameMessage));
        return;
    }
    // This index stays in createdIndex until the next ask().
    m_created = m_set.createPlaylist(name);
    accept();
}

} // namespace tavlo
