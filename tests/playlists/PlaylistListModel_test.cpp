/*
 * Tests PlaylistListModel as a view of a PlaylistSet. Edits made through the set show up in the
 * model's rows, and the model reads whatever playlist is currently displayed. The tests cover
 * column texts and headers, list captions with and without albums, positions after inserting at
 * the start, and the mark column's icon and background for the playing row.
 * QAbstractItemModelTester watches the first model for broken signals or indexes.
 */
#include "playlists/PlaylistSet.h"
#include "playlists/ui/PlaylistListModel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
TrackInfo track(const QString &title, const QString &artist, const QString &album)
{
    // The file is "/m/<title>.mp3", so the name seen in fallback captions is the title plus
    // ".mp3".
    TrackInfo t = TrackInfo::forFile(QStringLiteral("/m/") + title + QStringLiteral(".mp3"));
    t.title = title;
    t.artist = artist;
    t.album = album;
    return t;
}

QIcon solid(Qt::GlobalColor c)
{
    // A single-colour 8×8 pixmap, so the pixel at (4, 4) of a decoration shows which icon the
    // model returned.
    QPixmap p(8, 8);
    p.fill(c);
    return QIcon(p);
}
} // namespace

TEST(PlaylistListModel, RowsReadTheDisplayedPlaylist)
{
    PlaylistSet set;
    PlaylistListModel model(set);
    // Warning mode logs any model inconsistency as a warning.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 0);

    set.createPlaylist();
    set.addEntry(track("Song", "Band", "LP"));
    set.addEntry(track("Other", "-", "LP"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, PlaylistListModel::TitleColumn).data().toString(), "Song");
    EXPECT_EQ(model.index(1, PlaylistListModel::NumberColumn).data().toString(), "2");
    // Columns without named constants are addressed by number, as the trailing notes name them.
    EXPECT_EQ(model.index(0, 3).data().toString(), "Band");       // Artist
    EXPECT_EQ(model.index(0, 11).data().toString(), "/m/Song.mp3"); // File Path
    EXPECT_EQ(model.index(0, 12).data().toString(), "mp3");        // Ext
    EXPECT_TRUE(model.index(0, PlaylistListModel::MarkColumn).data().toString().isEmpty());
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Track #");

    // List style captions.
    EXPECT_EQ(model.index(0, PlaylistListModel::ListCaptionColumn).data().toString(), "Band - Song");
    // The artist is "-", so the caption falls back to the file name.
    EXPECT_EQ(model.index(1, PlaylistListModel::ListCaptionColumn).data().toString(), "Other.mp3");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setShowAlbums(true);
    // Switching albums on sends exactly one dataChanged for the captions.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(0, PlaylistListModel::ListCaptionColumn).data().toString(), "LP - Band - Song");

    // A second playlist replaces the rows; the first keeps its own.
    set.createPlaylist();
    // The new playlist becomes the displayed one, so the model shows its empty rows; selecting
    // playlist 0 brings back its two.
    EXPECT_EQ(model.rowCount(), 0);
    set.selectPlaylist(0);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST(PlaylistListModel, PositionsFollowInsertsAtTheStart)
{
    PlaylistSet set;
    PlaylistListModel model(set);
    set.createPlaylist();
    set.addEntry(track("a", "x", "y"));
    set.addEntry(track("b", "x", "y"));
    set.setAddToStart(true);
    set.addEntry(track("c", "x", "y"));
    ASSERT_EQ(model.rowCount(), 3);
    // "#" shows the current position; the stored NumT field keeps its value.
    EXPECT_EQ(model.index(0, PlaylistListModel::TitleColumn).data().toString(), "c");
    EXPECT_EQ(model.index(0, PlaylistListModel::NumberColumn).data().toString(), "1");
    EXPECT_EQ(model.index(2, PlaylistListModel::NumberColumn).data().toString(), "3");
    // The entry added third keeps the NumT value "3" even though it now sits first and shows "1".
    EXPECT_EQ(set.field(0, 0, Field::NumT), "3");
}

TEST(PlaylistListModel, PlayingRowShowsItsMarkAndColour)
{
    PlaylistSet set;
    PlaylistListModel model(set);
    model.setPlayingIcons(solid(Qt::green), solid(Qt::yellow));
    model.setSelectionColour(Qt::cyan);
    set.createPlaylist();
    set.addEntry(track("a", "x", "y"));
    set.addEntry(track("b", "x", "y"));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set.setPlaying(0, 1);
    // Marks row 1 of playlist 0 as playing, which must notify views through dataChanged.
    EXPECT_GE(changed.count(), 1);
    const QModelIndex mark = model.index(1, PlaylistListModel::MarkColumn);
    EXPECT_EQ(mark.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::cyan));
    EXPECT_EQ(mark.data(Qt::DecorationRole).value<QIcon>().pixmap(8, 8).toImage().pixelColor(4, 4),
              QColor(Qt::green));
    // Pausing swaps the decoration to the second icon given to setPlayingIcons.
    model.setPaused(true);
    EXPECT_EQ(mark.data(Qt::DecorationRole).value<QIcon>().pixmap(8, 8).toImage().pixelColor(4, 4),
              QColor(Qt::yellow));
    // Rows that are not playing return no background or decoration at all, not an empty value.
    EXPECT_FALSE(model.index(0, PlaylistListModel::MarkColumn).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(0, PlaylistListModel::MarkColumn).data(Qt::DecorationRole).isValid());
}
