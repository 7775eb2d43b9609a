/*
 * Edits Title, Artist, Album and Year of playlist entries through four line edits built from
 * parallel field and label tables. open() reads the current playlist and the caller's selection,
 * fills the edits from the first selected row and shows the window. The Edit button's apply() asks
 * for the selection again at that moment and writes all four edits into every valid selected row,
 * then closes. Between the two calls only the edits' text carries state.
 */
#include "EntryEditorWindow.h"

#include "platform/ui/MessageBoxes.h"
#include "playlists/PlaylistSet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tavlo {

namespace {
// Index i pairs a field, a label and an edit, so these arrays and m_edits must keep the same order
// and size.
constexpr std::array<Field, 4> kFields{Field::Title, Field::Artist, Field::Album, Field::Year};
constexpr std::array<const char *, 4> kLabels{"Title", "Artist", "Album", "Year"};
} // namespace

EntryEditorWindow::EntryEditorWindow(PlaylistSet &set, std::function<QList<int>()> selectedRows, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_set(set), m_selectedRows(std::move(selectedRows))
{
    setObjectName(QStringLiteral("TForm27"));
    setWindowTitle(QStringLiteral("Edit Entry"));

    auto *form = new QFormLayout;
    for (size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i] = new QLineEdit(this);
        // Object names run Edit1..Edit4, one above the loop index.
        m_edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        form->addRow(QString::fromLatin1(kLabels[i]), m_edits[i]);
    }
    m_button = new QPushButton(QStringLiteral("Edit"), this);
    m_button->setObjectName(QStringLiteral("Button1"));
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);

    connect(m_button, &QPushButton::clicked, this, &EntryEditorWindow::apply);
    resize(320, sizeHint().height());
}

bool EntryEditorWindow::open()
{
    const int playlist = m_set.current();
    if (m_set.editable(playlist) == EditResult::Blocked) {
        messages::refusal(parentWidget(), QStringLiteral("Playlist is blocked"));
        return false;
    }
    if (playlist < 0)
        return false;
    const QList<int> rows = m_selectedRows();
    // An empty selection, or a first row outside 0..entryCount-1, leaves the window hidden and
    // returns false.
    if (rows.isEmpty() || rows.first() < 0 || rows.first() >= m_set.entryCount(playlist))
        return false;
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(m_set.field(playlist, rows.first(), kFields[i]));
    show();
    raise();
    activateWindow();
    return true;
}

void EntryEditorWindow::apply()
{
    const int playlist = m_set.current();
    if (playlist >= 0) {
        const int entries = m_set.entryCount(playlist);
        // The selection is read again here, so it can differ from the one open() used. Every
        // selected row gets the same four texts: rows 2 and 5 both receive what the edits show.
        for (int row : m_selectedRows()) {
            // Out-of-range rows are skipped, not ending the loop.
            if (row < 0 || row >= entries)
                continue;
            for (size_t i = 0; i < m_edits.size(); ++i)
                m_set.setField(playlist, row, kFields[i], m_edits[i]->text());
        }
    }
    // Closes even when no playlist is current and nothing was written.
    close();
}

} // namespace tavlo
