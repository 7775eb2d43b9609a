/*
 * A tool window that runs a PlaylistSearch over a PlaylistSet as the user types and lists its
 * hits. HitsModel keeps no copies: each cell is read from the set when shown, and hits whose
 * playlist or entry no longer exists show empty. The search restarts on every text change, on
 * Return, when the chooser is used, and on show; hiding clears it. Clicking a selector label puts
 * its marker into the edit, which restarts the search through textChanged. Context-menu actions
 * and activation turn hits into file paths and emit them for the owner.
 */
#include "AdvancedSearchWindow.h"

#include "ReportList.h"

#include "playlists/PlaylistSearch.h"
#include "playlists/PlaylistSet.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlo {

namespace {

// Model column i shows kColumns[i]; the last column, 5, is the playlist's name instead.
constexpr Field kColumns[] = {Field::Title, Field::Artist, Field::Album, Field::FileName, Field::Path};
constexpr int kColumnCount = 6; // the five fields and the playlist's name

// The hits as six columns, read from the playlists when shown.
class HitsModel : public CaptionedTable {
public:
    HitsModel(const PlaylistSet &set, PlaylistSearch &search, QObject *parent)
        : CaptionedTable({QStringLiteral("Title"), QStringLiteral("Artist"), QStringLiteral("Album"),
                          QStringLiteral("File Name"), QStringLiteral("File Path"), QStringLiteral("Playlist")},
                         parent),
          m_set(set), m_search(search)
    {
        // A reset leaves zero rows; added hits give their first row and count together with the
        // new total.
        connect(&search, &PlaylistSearch::hitsReset, this, [this] { announceReset(0); });
        connect(&search, &PlaylistSearch::hitsAdded, this,
                [this](int first, int count) { announceInserted(first, count, int(m_search.hits().size())); });
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_search.hits().size()))
            return {};
        const SearchHit &hit = m_search.hits()[size_t(index.row())];
        // The set can change after the search ran, so each hit is checked before it is read.
        if (hit.playlist >= m_set.count() || hit.entry >= m_set.entryCount(hit.playlist))
            return {};
        if (index.column() == kColumnCount - 1)
            return m_set.at(hit.playlist).name;
        return m_set.field(hit.playlist, hit.entry, kColumns[index.column()]);
    }

private:
    const PlaylistSet &m_set;
    PlaylistSearch &m_search;
};

} // namespace

AdvancedSearchWindow::AdvancedSearchWindow(const PlaylistSet &set, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_set(set), m_search(new PlaylistSearch(set, this))
{
    setObjectName(QStringLiteral("TForm19"));
    setWindowTitle(QStringLiteral("Advanced Search"));

    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setClearButtonEnabled(true);
    m_chooser = new QComboBox;
    m_chooser->setObjectName(QStringLiteral("ComboBox1"));
    m_chooser->setMinimumContentsLength(12);

    // "Search options: [ title: | artist: | album: | name: ]search string";
    // the four in the middle put their marker into the box when clicked.
    auto *options = new QHBoxLayout;
    options->setSpacing(2);
    const struct {
        const char *name;
        const char *caption;
        // Labels without a marker are disabled and get no filter, so clicking them does nothing.
        const char *marker; // null for the two that only frame the others
    } labels[] = {{"Label1", "Search options: [", nullptr}, {"Label2", "title: |", "title:"},
                  {"Label3", "artist: |", "artist:"},        {"Label4", "album: |", "album:"},
                  {"Label5", "name:", "name:"},              {"Label6", "]search string", nullptr}};
    for (const auto &l : labels) {
        auto *label = new QLabel(QString::fromLatin1(l.caption));
        label->setObjectName(QString::fromLatin1(l.name));
        if (l.marker) {
            label->setProperty("marker", QString::fromLatin1(l.marker));
            label->setCursor(Qt::PointingHandCursor);
            label->installEventFilter(this);
            QFont f = label->font();
            f.setUnderline(true);
            label->setFont(f);
            m_selectors << label;
        } else {
            label->setEnabled(false);
        }
        options->addWidget(label);
    }
    options->addStretch(1);

    // One width per column, in HitsModel's order.
    m_results = makeReportList(new HitsModel(m_set, *m_search, nullptr), {150, 100, 150, 100, 100, 80});
    m_results->setContextMenuPolicy(Qt::ActionsContextMenu);
    const struct {
        const char *name;
        const char *caption;
    } actions[] = {
        {"SearchPlay1", "Play"},
        {"SearchAddToPlaylist1", "Add to Playlist"},
        {"SearchSendToNewPlaylist1", "Send to New playlist"},
    };
    // i picks the signal; Play uses only the first selected path.
    for (int i = 0; i < 3; ++i) {
        auto *a = new QAction(QString::fromLatin1(actions[i].caption), m_results);
        a->setObjectName(QString::fromLatin1(actions[i].name));
        m_results->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] {
            const QStringList paths = selectedPaths();
            if (paths.isEmpty())
                return;
            if (i == 0)
                emit playRequested(paths.first());
            else if (i == 1)
                emit addRequested(paths);
            else
                emit sendToNewPlaylistRequested(paths);
        });
    }
    connect(m_results, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        const auto &hits = m_search->hits();
        if (index.row() < int(hits.size())) {
            const SearchHit &h = hits[size_t(index.row())];
            // Activating a row plays that hit's path, if the hit still exists.
            if (h.playlist < m_set.count() && h.entry < m_set.entryCount(h.playlist))
                emit playRequested(m_set.field(h.playlist, h.entry, Field::Path));
        }
    });

    connect(m_edit, &QLineEdit::textChanged, this, &AdvancedSearchWindow::runSearch);
    connect(m_edit, &QLineEdit::returnPressed, this, &AdvancedSearchWindow::runSearch);
    // Picking a playlist with text in the edit clears the text, and textChanged then runs the
    // search. With an empty edit nothing would change, so the search runs directly.
    connect(m_chooser, &QComboBox::activated, this, [this] {
        if (m_edit->text().isEmpty())
            runSearch();
        else
            m_edit->clear();
    });

    auto *top = new QHBoxLayout;
    top->addWidget(m_edit, 1);
    top->addWidget(m_chooser);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(options);
    layout->addWidget(m_results, 1);
    resize(700, 420);
}

AdvancedSearchWindow::~AdvancedSearchWindow() = default;

// Rows are sorted so the paths follow list order, whatever order they were selected in. Rows past
// the hits or hits gone stale are skipped.
QStringList AdvancedSearchWindow::selectedPaths() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_results->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    const auto &hits = m_search->hits();
    for (int row : rows) {
        if (row >= int(hits.size()))
            continue;
        const SearchHit &h = hits[size_t(row)];
        if (h.playlist < m_set.count() && h.entry < m_set.entryCount(h.playlist))
            paths << m_set.field(h.playlist, h.entry, Field::Path);
    }
    return paths;
}

void AdvancedSearchWindow::runSearch()
{
    // "All" first, then the tabs in order.
    m_search->start(m_edit->text(), m_chooser->currentIndex() - 1);
}

// Rebuilt on each show so it follows added or renamed playlists, and reset to "All".
void AdvancedSearchWindow::fillChooser()
{
    m_chooser->clear();
    m_chooser->addItem(QStringLiteral("All"));
    for (int i = 0; i < m_set.count(); ++i)
        m_chooser->addItem(m_set.at(i).name);
    m_chooser->setCurrentIndex(0);
}

void AdvancedSearchWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The chooser is filled first so the search that follows uses "All", index 0, passed as -1.
    fillChooser();
    runSearch();
    m_edit->setFocus();
}

void AdvancedSearchWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The hits go with the window: a million of them need not stay.
    m_search->clear();
}

// A left-button release on a selector replaces the whole edit text with its marker and is
// consumed; all other events pass on.
bool AdvancedSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        if (auto *label = qobject_cast<QLabel *>(watched); label && m_selectors.contains(label)) {
            m_edit->setText(label->property("marker").toString());
            m_edit->setFocus();
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavlo
