// File Info on the running player: opened through its command on playlist
// entries, stepping through the playlist, tags saved into generated files
// and read back by other programs, pictures, and a save while the file plays.
#include "app/CommandDispatcher.h"
#include "app/FolderPaneCommands.h"
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/FileInfoModule.h"
#include "app/ui/MainWindow.h"
#include "app/ui/NowPlayingModule.h"
#include "app/ui/TrayIcon.h"
#include "i18n/Language.h"
#include "i18n/LanguageFile.h"
#include "metadata/FileProperties.h"
#include "metadata/ui/FileInfoWindow.h"
#include "playback/Player.h"
#include "platform/FileManager.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/Engines.h"
#include "support/MessageBoxCatcher.h"
#include "support/PrivateBus.h"
#include "support/RunningPlayer.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Runs the application on the chosen engine: Audio sets the option and enables the audio engine,
// Video clears both so files play on the video engine.
struct Player_ : test::RunningPlayer {
    explicit Player_(EngineKind engine = EngineKind::Audio)
        : test::RunningPlayer("fileinfo", [engine](Application &a) {
              const bool audio = engine == EngineKind::Audio;
              a.services().options().setFlag(opt::Audio_UseBASS, audio);
              a.services().player().setAudioEngineEnabled(audio);
              a.services().player().setOutputOverride(0);
              a.services().player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
          })
    {
    }
    // The shipped English texts, message table included.
    void useEnglish()
    {
        // TAVLO_SOURCE_DIR points into the source tree, so the shipped English language file is
        // read.
        const QString file = QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Language/English.lng");
        app->language().applyFile("English.lng", LanguageFile::read(file));
    }
    Services &s() { return app->services(); }
    PlaylistSet &set() { return s().playlists(); }
    FileInfoModule &module() { return app->fileInfo(); }
    FileInfoWindow &window() { return module().infoWindow(); }
    template <typename W>
    W *control(const char *name)
    {
        // Looks a control up by object name; a missing name is reported with the name looked for.
        auto *w = window().findChild<W *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // A playlist of `paths`, titled by their file names, displayed.
    void list(const QStringList &paths)
    {
        // Each path becomes one entry of a new playlist. Selecting that playlist makes it the
        // displayed one, on which selection and commands act.
        const int p = set().createPlaylist();
        std::vector<TrackInfo> infos;
        for (const QString &path : paths)
            infos.push_back(TrackInfo::forFile(path));
        set().addEntries(p, infos);
        set().selectPlaylist(p);
    }
    // Opens the window on `row` of the displayed playlist and waits until it shows the file.
    void openOn(int row)
    {
        // The command opens on the selected row, so selecting the row first decides which entry is
        // shown.
        s().selection().selectRows({row});
        ASSERT_TRUE(s().commands().perform(Command::FileInfo));
        ASSERT_TRUE(test::waitFor([&] { return filled(); }));
    }
    // Filled means visible, with the first property value no longer "-", the text shown while no
    // file's properties are in the window.
    bool filled() { return window().isVisible() && window().propertyValues().first() != "-"; }
    void step(const char *button)
    {
        // Steps with a toolbutton, then waits until the next entry's properties have been read.
        control<QToolButton>(button)->click();
        ASSERT_TRUE(test::waitFor([&] { return filled(); }));
    }
};

QString toneIn(const QString &dir, const QString &name, double seconds = 1.0)
{
    // Writes the tone anew on each call and returns its path.
    const QString path = dir + "/" + name;
    EXPECT_TRUE(test::makeTone(path, seconds, 440));
    return path;
}

// Title, artist and comment as mutagen reads them, several values joined with
// "; "; `artists` lists the artist frame's values apart.
QJsonObject mutagenTags(const QString &path)
{
    // Runs Python with mutagen on the file. Missing frames give an empty string or list, and the
    // first picture's MIME type and data come back, the data hex-encoded for JSON.
    const QByteArray out = test::toolOutput(
        test::python(),
        {"-c", "import json, sys, mutagen.id3 as m\n"
               "t = m.ID3(sys.argv[1])\n"
               "j = lambda f: '; '.join(str(x) for x in f.text) if f else ''\n"
               "c = t.getall('COMM')\n"
               "p = t.getall('APIC')\n"
               "print(json.dumps({'title': j(t.get('TIT2')), 'artist': j(t.get('TPE1')),\n"
               "  'artists': [str(x) for x in t.get('TPE1').text] if t.get('TPE1') else [],\n"
               "  'comment': j(c[0]) if c else '', 'mime': p[0].mime if p else '',\n"
               "  'picture': p[0].data.hex() if p else ''}))\n",
         path});
    // If the output is not valid JSON, the object is empty and every field then reads as an empty
    // string.
    return QJsonDocument::fromJson(out).object();
}

// The values of one field as metaflac or vorbiscomment list them ("NAME=value",
// a value may span lines).
QStringList commentField(const QString &path, const QString &name)
{
    const bool flac = path.endsWith(".flac");
    // metaflac prints only the asked field, while vorbiscomment -l lists every comment, so both
    // outputs are filtered the same way below.
    const QString out = QString::fromUtf8(test::toolOutput(flac ? "metaflac" : "vorbiscomment",
                                                           flac ? QStringList{"--show-tag=" + name, path}
                                                                : QStringList{"-l", path}));
    QStringList values;
    // Splits before each line that starts with letters and "="; the lookahead keeps the name in
    // the part. For example, "TITLE=a\nCOMMENT=first line\nsecond line\n" gives "TITLE=a" and
    // "COMMENT=first line\nsecond line\n", keeping the two-line value whole.
    for (const QString &part : out.split(QRegularExpression("(^|\n)(?=[A-Za-z]+=)"), Qt::SkipEmptyParts))
        if (part.section('=', 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
            // Everything after the first "=" is the value, so a value holding "=" stays whole.
            const QString value = part.section('=', 1);
            // Only the last part still ends in the newline, which is dropped here.
            values << (value.endsWith('\n') ? value.chopped(1) : value);
        }
    return values;
}

} // namespace

TEST(FileInfoModule, OpensOnTheSelectedEntryAndStepsThroughThePlaylist)
{
    Player_ p;
    const QString dir = test::freshDir("fileinfo-steps");
    const QStringList paths = {toneIn(dir, "one.mp3"), toneIn(dir, "two.flac"), toneIn(dir, "three.ogg")};
    p.list(paths);
    // With an entry of the displayed playlist present, the File Info command is enabled.
    ASSERT_TRUE(p.s().commands().isEnabled(Command::FileInfo));

    p.openOn(0);
    FileInfoWindow &w = p.window();
    EXPECT_EQ(w.objectName(), "TForm5");
    EXPECT_TRUE(w.windowFlags() & Qt::Tool);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.size(), QSize(552, 569));
    EXPECT_EQ(w.path(), paths[0]);
    EXPECT_EQ(p.control<QLineEdit>("Edit1")->text(), paths[0]);
    EXPECT_EQ(p.module().entry(), 0);

    // Previous on the first entry leaves both the file and the playlist's selection as they were.
    p.control<QToolButton>("ToolButton3")->click(); // Previous on the first: nothing
    EXPECT_EQ(w.path(), paths[0]);
    EXPECT_EQ(p.s().selection().selectedRows(), QList<int>{0});

    for (int row : {1, 2}) {
        // The window is left on the second page before each step, to check that stepping returns
        // it to Properties.
        p.control<QTabWidget>("PageControl1")->setCurrentIndex(1);
        p.step("ToolButton4");
        EXPECT_EQ(w.path(), paths[row]);
        EXPECT_EQ(p.s().selection().selectedRows(), QList<int>{row}) << "the playlist's selection follows";
        EXPECT_EQ(p.control<QTabWidget>("PageControl1")->currentIndex(), 0) << "back on Properties";
        // The first property value is the file's size, shown in the text that file_properties
        // formats.
        EXPECT_EQ(w.propertyValues()[0], file_properties::sizeText(QFile(paths[row]).size()));
    }
    p.control<QToolButton>("ToolButton4")->click(); // Next on the last: nothing
    EXPECT_EQ(w.path(), paths[2]);
    p.step("ToolButton3");
    EXPECT_EQ(w.path(), paths[1]);

    // Nothing selected and nothing playing: an empty window that does not step.
    p.s().selection().clearSelection();
    ASSERT_TRUE(p.s().commands().perform(Command::FileInfo));
    EXPECT_EQ(w.path(), QString());
    EXPECT_EQ(p.module().entry(), -1);
    EXPECT_EQ(w.propertyValues()[0], "-");
    p.control<QToolButton>("ToolButton4")->click();
    EXPECT_EQ(w.path(), QString());
}

TEST(FileInfoModule, TheTrayAndTheFolderPaneOpenAFileOutsideThePlaylist)
{
    Player_ p;
    const QString dir = test::freshDir("fileinfo-elsewhere");
    const QString file = toneIn(dir, "pane.mp3");
    p.list({toneIn(dir, "listed.flac")});

    FolderPaneCommands &pane = p.s().folderPaneCommands();
    pane.setNode({file, false, false, false});
    // A file from the folder pane is not in the playlist, so entry is -1 and the step buttons do
    // nothing.
    ASSERT_TRUE(p.s().commands().perform(Command::PaneProperties));
    ASSERT_TRUE(test::waitFor([&] { return p.filled(); }));
    EXPECT_EQ(p.window().path(), file);
    EXPECT_EQ(p.module().entry(), -1);
    p.control<QToolButton>("ToolButton3")->click();
    p.control<QToolButton>("ToolButton4")->click();
    EXPECT_EQ(p.window().path(), file) << "no stepping from a file outside the playlist";

    p.window().hide();
    p.s().selection().selectRows({0});
    // The tray's request opens the selected playlist row, so here it shows the listed file as
    // entry 0.
    emit p.app->nowPlaying().tray().filePropertiesRequested();
    ASSERT_TRUE(test::waitFor([&] { return p.filled(); }));
    EXPECT_EQ(p.window().path(), dir + "/listed.flac");
    EXPECT_EQ(p.module().entry(), 0);
}

TEST(FileInfoModule, CopyToClipboardGivesThePageOrOneRow)
{
    Player_ p;
    const QString path = toneIn(test::freshDir("fileinfo-copy"), "tone.mp3");
    p.list({path});
    p.openOn(0);
    QApplication::clipboard()->clear();
    // Copies the whole page as "label value" lines, with a blank line between the stream sections.
    p.control<QToolButton>("ToolButton1")->click();
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith("Audio Stream\nFile size " + file_properties::sizeText(QFile(path).size()) + "\n"))
        << texts(text);
    EXPECT_TRUE(text.contains("\nSample rate 44100\n"));
    EXPECT_TRUE(text.contains("\n\nVideo Stream\nFormat \n"));

    auto *list = p.control<QTreeWidget>("ListView2");
    // In this layout, the sample rate is the fourth child of the second top-level item; the
    // expected text confirms which row it is.
    QTreeWidgetItem *sampleRate = list->topLevelItem(1)->child(3);
    list->setCurrentItem(sampleRate);
    // The list's first action copies only its current row.
    list->actions().at(0)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Sample rate 44100");
}

namespace {
// Stands in for the desktop's file manager on the bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The URI list of each ShowItems call, in the order the calls arrived.
    QList<QStringList> shown;

public slots:
    // Q_SCRIPTABLE, together with ExportScriptableSlots at registration, puts this slot on the
    // bus; the second argument is ignored.
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};
} // namespace

TEST(FileInfoModule, OpenContainingFolderShowsTheFileSelectedInTheFileManager)
{
    // A private bus keeps the call away from the desktop's real file manager.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "fileinfo-fm-service");
    FakeFileManager fake;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    {
        Player_ p;
        // The module's file manager is swapped for one talking to the private bus under its own
        // connection name.
        p.module().setFileManager(
            std::make_unique<FileManager>(QDBusConnection::connectToBus(bus.address(), "fileinfo-fm-client")));
        // The spaces in the folder and file names must come out percent-encoded, as
        // QUrl::fromLocalFile encodes them.
        const QString path = toneIn(test::freshDir("fileinfo folder"), "a tone.mp3");
        p.list({path});
        p.openOn(0);
        p.control<QToolButton>("ToolButton2")->click();
        // The D-Bus call arrives asynchronously, so the test waits for it.
        ASSERT_TRUE(test::waitFor([&] { return !fake.shown.isEmpty(); }));
        EXPECT_EQ(fake.shown, QList<QStringList>{{QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())}});
    }
    // Named connections stay open until they are removed by name, so both are closed once the
    // player is gone.
    QDBusConnection::disconnectFromBus("fileinfo-fm-client");
    QDBusConnection::disconnectFromBus("fileinfo-fm-service");
}

namespace {
struct SaveCase {
    const char *file;
    // False for WAV, whose tags the window cannot save: the title field is read-only, Save is
    // disabled and the note is visible.
    bool writable;
};
} // namespace

// Non-ASCII text, several artists and a comment of two lines go into the
// file; other programs read them back and the playlist shows the new title.
TEST(FileInfoModule, SavedTagsAreInTheFileAndInThePlaylist)
{
    const QString dir = test::freshDir("fileinfo-save");
    // Letters outside ASCII and a CJK script check that the text is written and read back as
    // Unicode.
    const QString title = QString::fromUtf8("Grüße – 夜の歌");
    const QString comment = "first line\nsecond line";
    for (const SaveCase c : {SaveCase{"song.mp3", true}, SaveCase{"song.flac", true}, SaveCase{"song.ogg", true},
                             SaveCase{"song.wav", false}}) {
        SCOPED_TRACE(c.file);
        Player_ p;
        p.useEnglish();
        const QString path = toneIn(dir, c.file);
        // The same file twice, so the save must update both entries and not only the one shown.
        p.list({path, path});
        p.openOn(0);
        auto *titleEdit = p.control<QLineEdit>("Edit3");
        EXPECT_EQ(titleEdit->isReadOnly(), !c.writable);
        EXPECT_EQ(p.control<QPushButton>("Button3")->isEnabled(), c.writable);
        EXPECT_EQ(p.control<QLabel>("Label8")->isHidden(), c.writable) << "the note that the tags cannot be saved";
        // Only the read-only state is checked for the unwritable format.
        if (!c.writable)
            continue;

        titleEdit->setText(title);
        // "A; B" is split into two artist values in the file.
        p.control<QLineEdit>("Edit4")->setText("A; B");
        p.control<QComboBox>("ComboBox1")->setEditText("Deep House");
        p.control<QPlainTextEdit>("Memo2")->setPlainText(comment);
        test::MessageBoxCatcher boxes;
        p.control<QPushButton>("Button3")->click();
        // The save asks for confirmation first, with "Save tags" as the box's caption.
        EXPECT_EQ(boxes.seen(), QStringList{"Save the tags to the file?|Save tags"});

        if (QString(c.file).endsWith("mp3")) {
            const QJsonObject tags = mutagenTags(path);
            EXPECT_EQ(tags["title"].toString(), title);
            EXPECT_EQ(tags["artists"].toArray(), QJsonArray({"A", "B"})) << "a 2.4 tag keeps the two apart";
            EXPECT_EQ(tags["comment"].toString(), comment);
        } else {
            EXPECT_EQ(commentField(path, "TITLE"), QStringList{title});
            EXPECT_EQ(commentField(path, "ARTIST"), QStringList({"A", "B"}));
            EXPECT_EQ(commentField(path, "GENRE"), QStringList{"Deep House"});
            EXPECT_EQ(commentField(path, "COMMENT"), QStringList{comment});
        }
        // Both entries of the file, not only the one shown.
        EXPECT_EQ(p.set().field(p.set().current(), 0, Field::Title), title);
        EXPECT_EQ(p.set().field(p.set().current(), 1, Field::Title), title);
        // The list's reader takes the last of several Vorbis comments of one name.
        EXPECT_EQ(p.set().field(p.set().current(), 0, Field::Artist),
                  QString(c.file).endsWith("mp3") ? "A; B" : "B");
        // The window shows what the file holds now.
        ASSERT_TRUE(test::waitFor([&] { return p.filled(); }));
        // After the save, the window reads the file again, and the two artist values show joined
        // as "A; B".
        EXPECT_EQ(p.window().editedTags().comment, comment);
        EXPECT_EQ(p.window().editedTags().artist, "A; B");
    }
}

TEST(FileInfoModule, AFailedSaveSaysSoAndLeavesTheFile)
{
    Player_ p;
    const QString dir = test::freshDir("fileinfo-fail");
    const QString path = toneIn(dir, "song.flac");
    p.list({path});
    p.openOn(0);
    // The file's bytes before the save, to show the failed save changed nothing.
    const QByteArray before = test::readAll(path);
    // The file goes away under the window: nothing to write to.
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    p.control<QLineEdit>("Edit3")->setText("Never written");
    test::MessageBoxCatcher boxes;
    p.control<QPushButton>("Button3")->click();
    // Two boxes: the confirmation and then the error.
    ASSERT_EQ(boxes.seen().size(), 2);
    EXPECT_TRUE(boxes.seen()[1].contains(path)) << texts(boxes.seen()[1]);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(test::readAll(path + ".away"), before);
    // The playlist keeps the title it had, here the file name.
    EXPECT_EQ(p.set().field(p.set().current(), 0, Field::Title), "song.flac");
}

TEST(FileInfoModule, APictureIsAddedSavedAsAFileAndRemoved)
{
    Player_ p;
    const QString dir = test::freshDir("fileinfo-picture");
    const QString path = toneIn(dir, "song.mp3");
    // A solid-colour PNG gives both exact bytes and a known pixel colour to compare against.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 60));
    ASSERT_TRUE(image.save(dir + "/cover.png"));
    p.list({path});
    p.openOn(0);
    QWidget *picture = p.control<QWidget>("Image1");
    // The picture's actions are, by index, Save, Add and Remove, with one more after them.
    ASSERT_EQ(picture->actions().size(), 4);
    QString answer = dir + "/cover.png";
    // The file dialog is replaced by a lambda that returns answer, captured by reference so each
    // later change of answer is used.
    p.window().setFileDialog([&](bool, const QString &, const QString &) { return answer; });

    picture->actions().at(1)->trigger(); // Add Picture...
    ASSERT_EQ(p.window().shownPicture(), 0);
    test::MessageBoxCatcher boxes;
    p.control<QPushButton>("Button3")->click();
    const QJsonObject tags = mutagenTags(path);
    EXPECT_EQ(tags["mime"].toString(), "image/png");
    // The stored data equals the PNG file byte for byte, so an added picture goes in without being
    // re-encoded.
    EXPECT_EQ(QByteArray::fromHex(tags["picture"].toString().toLatin1()), test::readAll(dir + "/cover.png"));

    // Read back from the file, then saved out as it is stored.
    ASSERT_TRUE(test::waitFor([&] { return p.window().shownPicture() == 0; }));
    answer = dir + "/out.png";
    picture->actions().at(0)->trigger(); // Save Picture
    // Saving as the stored type writes the stored bytes unchanged.
    EXPECT_EQ(test::readAll(dir + "/out.png"), test::readAll(dir + "/cover.png"));
    answer = dir + "/out.bmp";
    picture->actions().at(0)->trigger();
    // Saving as BMP re-encodes the picture; a pixel keeps the fill colour.
    EXPECT_EQ(QImage(dir + "/out.bmp").pixelColor(5, 5), QColor(200, 30, 60)) << "encoded anew for another type";

    picture->actions().at(2)->trigger(); // Remove Picture
    EXPECT_EQ(p.window().shownPicture(), -1);
    EXPECT_TRUE(p.window().editedTags().pictures.isEmpty());
    // With no picture left, Save Picture is disabled.
    EXPECT_FALSE(picture->actions().at(0)->isEnabled());
    p.control<QPushButton>("Button3")->click();
    // A tag left with nothing in it goes from the file altogether.
    EXPECT_TRUE(!test::readAll(path).startsWith("ID3") || mutagenTags(path)["picture"].toString().isEmpty())
        << "saved without it";
}

// Parameterised on the engine, so a save during playback is tried on both.
class FileInfoWhilePlaying : public testing::TestWithParam<EngineKind> {};

// The writers put a new file in place of the old one: the engine keeps
// reading what it opened and plays on.
TEST_P(FileInfoWhilePlaying, ASaveLeavesPlaybackGoing)
{
    Player_ p(GetParam());
    p.useEnglish();
    // Thirty seconds is long enough to keep playing through the save and the checks that follow.
    const QString path = toneIn(test::freshDir("fileinfo-playing"), "long.mp3", 30.0);
    p.list({path});
    ASSERT_TRUE(p.s().playEntry(p.set().current(), 0));
    // Playback is checked to be under way, past one second, before the window opens.
    ASSERT_TRUE(test::waitFor([&] { return p.s().player().position() > 1000; }));
    p.openOn(0);
    p.control<QLineEdit>("Edit3")->setText("Changed while playing");
    test::MessageBoxCatcher boxes;
    p.control<QPushButton>("Button3")->click();
    EXPECT_EQ(boxes.seen(), QStringList{"Save the tags to the file?|Save tags"}) << "no error";
    EXPECT_EQ(mutagenTags(path)["title"].toString(), "Changed while playing");
    const qint64 after = p.s().player().position();
    // Once the save is done, the position must move more than 1.5 s further, or playback is stuck.
    EXPECT_TRUE(test::waitFor([&] { return p.s().player().position() > after + 1500; }))
        << "stuck at " << p.s().player().position();
    EXPECT_TRUE(p.s().player().isActive());
    // No error box came later while playback went on.
    EXPECT_EQ(boxes.seen().size(), 1);
    p.s().player().stop();
}

// engineName names the instances after the engine, as in the other parameterised suites.
INSTANTIATE_TEST_SUITE_P(BothEngines, FileInfoWhilePlaying, testing::Values(EngineKind::Audio, EngineKind::Video),
                         test::engineName);

#include "FileInfoModule_test.moc"
