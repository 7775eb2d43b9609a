/*
 * Shows the set's current playlist as a flat 14-column table. Every cell is read from PlaylistSet
 * on demand, and the model keeps only the shown playlist's index and the row count last announced
 * to views. Changes to the whole list go through reload, which resets the model. Inserts and
 * removals in the shown playlist become row notices, and a changed or newly playing entry redraws
 * just its row. The setters for pause, colour and album display redraw only the cells they affect.
 */
#include "PlaylistListModel.h"

#include "playlists/PlaylistSet.h"

namespace tavlo {

PlaylistListModel::PlaylistListModel(PlaylistSet &set, QObject *parent) : QAbstractTableModel(parent), m_set(set)
{
    // These three reload whatever playlist they concern, since reload re-reads both the current
    // index and its entry count from the set.
    connect(&m_set, &PlaylistSet::currentChanged, this, &PlaylistListModel::reload);
    connect(&m_set, &PlaylistSet::playlistsReset, this, &PlaylistListModel::reload);
    connect(&m_set, &PlaylistSet::playlistsSwapped, this, &PlaylistListModel::reload);
    connect(&m_set, &PlaylistSet::playlistLoaded, this, [this](int playlist) {
        if (playlist == m_playlist)
            reload();
    });
    connect(&m_set, &PlaylistSet::entriesInserted, this, [this](int playlist, int first, int count) {
        // A zero count would give beginInsertRows a last row of first - 1, so empty inserts are
        // dropped.
        if (playlist != m_playlist || count <= 0)
            return;
        // The set has already grown, so m_rows changes between begin and end. For example, 5 rows
        // with 2 inserted at 1 gives beginInsertRows(1, 2), m_rows 7, and the "#" cells of rows
        // 3..6 redrawn.
        beginInsertRows({}, first, first + count - 1);
        m_rows = m_set.entryCount(playlist);
        endInsertRows();
        // The "#" column shows positions: rows after the insert moved.
        if (first + count < m_rows)
            emit dataChanged(index(first + count, NumberColumn), index(m_rows - 1, NumberColumn));
    });
    connect(&m_set, &PlaylistSet::entriesRemoved, this, [this](int playlist, int first, int count) {
        if (playlist != m_playlist || count <= 0)
            return;
        beginRemoveRows({}, first, first + count - 1);
        m_rows = m_set.entryCount(playlist);
        endRemoveRows();
    });
    connect(&m_set, &PlaylistSet::entriesReordered, this, [this](int playlist) {
        if (playlist == m_playlist)
            reload();
    });
    connect(&m_set, &PlaylistSet::entryChanged, this, [this](int playlist, int entry) {
        if (playlist == m_playlist)
            refreshRow(entry);
    });
    connect(&m_set, &PlaylistSet::playingChanged, this, [this](int playlist, int oldEntry, int newEntry) {
        if (playlist != m_playlist)
            return;
        // Both rows redraw, so the icon and background leave the old entry and reach the new one;
        // an index of -1 or one past m_rows is dropped by refreshRow.
        refreshRow(oldEntry);
        refreshRow(newEntry);
    });
    reload();
}

void PlaylistListModel::reload()
{
    beginResetModel();
    m_playlist = m_set.current();
    // A negative current index means no playlist is shown, so the count is 0 and data() never
    // reaches at(-1).
    m_rows = m_playlist < 0 ? 0 : m_set.entryCount(m_playlist);
    endResetModel();
}

void PlaylistListModel::refreshRow(int row)
{
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int PlaylistListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PlaylistListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString PlaylistListModel::columnCaption(int column)
{
    static const char *captions[ColumnCount] = {"",      "Title",   "#",         "Artist",    "Album",
                                                "Track #", "Year",  "Duration",  "Genre",     "Bitrate",
                                                "File Name", "File Path", "Ext", ""};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(captions[column]) : QString();
}

QVariant PlaylistListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section, columnCaption(section));
    return {};
}

bool PlaylistListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return false;
    m_captions.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant PlaylistListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Rows are checked against m_rows, the count views were told of, not against the set's live
    // count.
    if (!index.isValid() || row < 0 || row >= m_rows)
        return {};
    const Playlist &p = m_set.at(m_playlist);
    const bool playing = row == p.playingIndex;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case MarkColumn:
            return {};
        case TitleColumn:
            return p.field(row, Field::Title);
        case NumberColumn:
            return QString::number(row + 1);
        case ListCaptionColumn:
            return listCaption(p.field(row, Field::Title), p.field(row, Field::Artist), p.field(row, Field::Album),
                               p.field(row, Field::FileName), m_showAlbums);
        default:
            // Columns 3..12 read Field(column - 1), so column 3 reads Field value 2; this relies
            // on Field following the column order.
            return p.field(row, Field(column - 1));
        }
    case Qt::DecorationRole:
        if (playing && (column == MarkColumn || column == ListCaptionColumn))
            return m_paused ? m_pausedIcon : m_playingIcon;
        return {};
    case Qt::BackgroundRole:
        // A default QColor is invalid, so the playing row has no background until
        // setSelectionColour gets a valid colour.
        if (playing && m_selection.isValid())
            return m_selection;
        return {};
    case Qt::TextAlignmentRole:
        if (column == NumberColumn || column == MarkColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

void PlaylistListModel::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    // Only the playing row shows the paused state; the guard keeps at(-1) from being called when
    // no playlist is shown.
    if (m_playlist >= 0)
        refreshRow(m_set.at(m_playlist).playingIndex);
}

void PlaylistListModel::setSelectionColour(const QColor &colour)
{
    m_selection = colour;
    if (m_playlist >= 0)
        refreshRow(m_set.at(m_playlist).playingIndex);
}

void PlaylistListModel::setShowAlbums(bool on)
{
    if (m_showAlbums == on)
        return;
    m_showAlbums = on;
    // The caption column is the only one that reads m_showAlbums; the guard avoids index(-1) on an
    // empty list.
    if (m_rows > 0)
        emit dataChanged(index(0, ListCaptionColumn), index(m_rows - 1, ListCaptionColumn));
}

void PlaylistListModel::setPlayingIcons(const QIcon &playing, const QIcon &paused)
{
    // Emits nothing: views get the new icons the next time they ask for the playing row's
    // decoration.
    m_playingIcon = playing;
    m_pausedIcon = paused;
}

} // namespace tavlo
