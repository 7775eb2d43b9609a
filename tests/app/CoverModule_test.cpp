// The cover pane in the running player: real pictures in generated folders,
// real tones played through the audio engine, the options as the user sets them.
#include "app/Mpris.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/CoverModule.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PictureBox.h"
#include "metadata/FileAdder.h"
#include "metadata/Id3v2Tag.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Three folders, each with a tone: one with cover.jpg (24x16) beside a back
// picture, one with FRONT.PNG (40x8), one with no picture; and a folder
// whose one track holds a 12x34 picture in its tag.
struct Folders {
    // A fresh directory for this run holds all generated folders, tones and pictures.
    QString dir = test::freshDir("cover-pane");
    QStringList tones;
    Folders()
    {
        // The pictures are plain colours of distinct sizes, so the pane's picture size alone tells
        // which file it shows.
        auto picture = [this](const QString &name, QSize size, Qt::GlobalColor colour) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            EXPECT_TRUE(image.save(dir + u'/' + name)) << name.toStdString();
        };
        for (const char *sub : {"a", "b", "c"}) {
            QDir().mkpath(dir + u'/' + QLatin1String(sub));
            tones << dir + u'/' + QLatin1String(sub) + "/tone.wav";
            EXPECT_TRUE(test::makeTone(tones.back(), 5.0, 440));
        }
        // back.jpg is larger and sits beside cover.jpg, so seeing 24x16 proves the cover name won
        // over the other picture.
        picture("a/back.jpg", {50, 50}, Qt::red);
        picture("a/cover.jpg", {24, 16}, Qt::green);
        picture("b/FRONT.PNG", {40, 8}, Qt::blue);
        // A folder with no picture file, its track carrying one in its tag.
        QDir().mkpath(dir + "/d");
        tagged = dir + "/d/tagged.mp3";
        EXPECT_TRUE(test::makeTone(tagged, 1.0, 440));
        QImage inTag(12, 34, QImage::Format_RGB32);
        inTag.fill(Qt::yellow);
        // The PNG bytes go into the picture's data buffer and are then stored in the file's ID3v2
        // tag. The Written result confirms the file on disk changed.
        Id3v2Picture stored;
        QBuffer buffer(&stored.data);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(inTag.save(&buffer, "PNG"));
        stored.mimeType = QStringLiteral("image/png");
        Id3v2Tag tag;
        tag.loadFromFile(tagged);
        EXPECT_TRUE(tag.setUnicodeCoverPicture(stored));
        EXPECT_EQ(tag.saveToFile(tagged), Id3v2Tag::SaveResult::Written);
    }
    QString tagged;
};

struct CoverPlayer : test::RunningPlayer {
    CoverPlayer()
        : test::RunningPlayer("cover", [](Application &a) {
              // The player is set to play through the audio engine, so tracks really play and
              // playingFile advances with the commands.
              a.services().options().setFlag(opt::Audio_UseBASS, true);
              a.services().player().setAudioEngineEnabled(true);
              a.services().player().setOutputOverride(0);
          })
    {
        pane = app->mainWindow().findChild<PictureBox *>(QStringLiteral("CoverPanel"));
        EXPECT_NE(pane, nullptr);
        // The logo is the one chosen in the options if it loads, else the built-in resource. Its
        // size is how the tests recognise the logo in the pane.
        const QPixmap chosen(options().text(opt::Interface_Logo));
        logoSize = (chosen.isNull() ? QPixmap(QStringLiteral(":/tavlo/logo.png")) : chosen).size();
    }
    void add(const QStringList &files)
    {
        app->services().playlists().createPlaylist();
        for (const QString &f : files)
            EXPECT_EQ(app->services().adder().addFile(f), 1);
    }
    bool shows(QSize size)
    {
        // The cover appears only after a search, so the size is polled rather than read at once.
        return test::waitFor([&] { return pane->picture().size() == size; });
    }
    bool showsNothing()
    {
        return test::waitFor([&] { return pane->picture().isNull(); });
    }
    void perform(Command c) { app->mainWindow().perform(c); }
    bool playing(const QString &file)
    {
        return test::waitFor([&] { return app->services().player().playingFile() == file; });
    }

    PictureBox *pane = nullptr;
    QSize logoSize;
};

} // namespace

TEST(CoverModule, ThePlayingTracksCoverFollowsPlaybackAndStopBringsTheLogo)
{
    Folders f;
    CoverPlayer p;
    ASSERT_FALSE(p.logoSize.isEmpty());
    p.add(f.tones);
    // With this option the pane follows the playing track's cover.
    p.options().setFlag(opt::Playlist_SCover1, true);
    p.app->services().selection().selectRow(0);
    p.perform(Command::Play);
    ASSERT_TRUE(p.playing(f.tones[0]));
    EXPECT_TRUE(p.shows({24, 16})) << "cover.jpg, not back.jpg";
    EXPECT_EQ(p.app->cover().shownFile(), f.dir + "/a/cover.jpg");
    // The media controls' metadata must name the shown picture as a local file URL.
    auto artUrl = [&p] { return p.app->mpris().metadata().value(QStringLiteral("mpris:artUrl")).toString(); };
    EXPECT_EQ(artUrl(), QUrl::fromLocalFile(f.dir + "/a/cover.jpg").toString());

    p.perform(Command::Next);
    ASSERT_TRUE(p.playing(f.tones[1]));
    EXPECT_TRUE(p.shows({40, 8}));

    p.perform(Command::Next);
    ASSERT_TRUE(p.playing(f.tones[2]));
    EXPECT_TRUE(p.showsNothing()) << "nothing found: the pane stays empty, no logo";
    EXPECT_TRUE(p.app->cover().shownFile().isEmpty());
    EXPECT_TRUE(artUrl().isEmpty()) << "no picture, no art";

    p.perform(Command::Previous);
    ASSERT_TRUE(p.playing(f.tones[1]));
    EXPECT_TRUE(p.shows({40, 8}));

    p.perform(Command::Stop);
    EXPECT_TRUE(p.shows(p.logoSize)) << "Stop shows the logo with covers on";

    // Covers off: the logo, whatever plays.
    p.options().setFlag(opt::Playlist_SCover1, false);
    p.app->services().selection().selectRow(0);
    p.perform(Command::Play);
    ASSERT_TRUE(p.playing(f.tones[0]));
    EXPECT_TRUE(p.shows(p.logoSize));
    // Switched on while a track plays, its cover comes at once.
    p.options().setFlag(opt::Playlist_SCover1, true);
    EXPECT_TRUE(p.shows({24, 16}));

    // A tag's picture reaches the desktop's media controls as a file.
    EXPECT_EQ(p.app->services().adder().addFile(f.tagged), 1);
    // Row 3 is the tagged track, added after the three tones.
    p.app->services().selection().selectRow(3);
    p.perform(Command::Play);
    ASSERT_TRUE(p.playing(f.tagged));
    EXPECT_TRUE(p.shows({12, 34}));
    // For a tag's picture, shownFile is a copy written to disk, and the art URL points to that
    // copy.
    const QString copy = p.app->cover().shownFile();
    EXPECT_EQ(artUrl(), QUrl::fromLocalFile(copy).toString());
    EXPECT_EQ(QImage(copy).size(), QSize(12, 34));
    p.perform(Command::Stop);
}

TEST(CoverModule, TheSelectedEntrysCoverOnlyWithTheSecondOption)
{
    Folders f;
    CoverPlayer p;
    p.add(f.tones + QStringList{f.tagged});
    p.options().setFlag(opt::Playlist_SCover1, true);
    PlaylistSelection &selection = p.app->services().selection();

    // A handled change clears the pane at once, before any search ends.
    selection.selectRow(1);
    selection.selectRow(0);
    EXPECT_EQ(p.pane->picture().size(), p.logoSize) << "selection alone changes nothing without the option";

    p.options().setFlag(opt::Playlist_SCover2, true);
    selection.selectRow(1);
    EXPECT_TRUE(p.shows({40, 8}));
    selection.selectRow(2);
    // Row 2 is the folder with no picture and no tag picture.
    EXPECT_TRUE(p.showsNothing());
    selection.selectRow(3);
    EXPECT_TRUE(p.shows({12, 34})) << "no picture file: the track's own picture";
    const QString copy = p.app->cover().shownFile();
    EXPECT_EQ(QImage(copy).size(), QSize(12, 34)) << "a copy other programs can show";
    EXPECT_NE(QFileInfo(copy).absolutePath(), QFileInfo(f.tagged).absolutePath());
    selection.selectRow(0);
    EXPECT_TRUE(p.shows({24, 16}));
    // Moving on to a picture file removes the copy made for the tag's picture.
    EXPECT_FALSE(QFile::exists(copy)) << "the copy goes with the picture";

    p.options().setFlag(opt::Playlist_SCover2, false);
    selection.selectRow(1);
    // With the second option off again, selecting another row keeps the last cover shown instead
    // of switching.
    EXPECT_EQ(p.pane->picture().size(), QSize(24, 16));
}
