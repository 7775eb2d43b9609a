#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>

namespace tavlo {

class PlaylistSet;

// The rows of the displayed playlist, read straight from the set: the model
// holds no copies, so a playlist of any length costs nothing to show.
// Column 0 is the playing mark, 1 the title, 2 the position ("#"), 3..12 the
// fields Artist..Ext; column 13 is the caption of the list view style.
class PlaylistListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MarkColumn = 0, TitleColumn = 1, NumberColumn = 2, LastFieldColumn = 12, ListCaptionColumn = 13 };
    static constexpr int ColumnCount = 14;

    explicit PlaylistListModel(PlaylistSet &set, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A caption of the user's language in place of a built-in one.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

    void setPaused(bool paused);
    void setSelectionColour(const QColor &colour);
    void setShowAlbums(bool on);
    void setPlayingIcons(const QIcon &playing, const QIcon &paused);

    static QString columnCaption(int column);

private:
    void reload();
    void refreshRow(int row);

    PlaylistSet &m_set;
    int m_playlist = -1;
    int m_rows = 0;
    bool m_paused = false;
    bool m_showAlbums = false;
    QColor m_selection;
    QIcon m_playingIcon;
    QIcon m_pausedIcon;
    QHash<int, QString> m_captions;
};

} // namespace tavlo
