/*
 * Tests the options store and its catalogue. Catalogue rows are checked for consistency of type,
 * default and alias. Further tests cover first-run defaults computed from the machine context,
 * reading hand-edited and byte-order-marked files, keys that share one value, saving in catalogue
 * order while keeping unknown keys, the resume section that exists only once written,
 * case-insensitive key matching, and the changed signal. Helpers write a file into a fresh folder,
 * load Options over it, and reread the saved result with IniFile, so each check sees what reached
 * disk.
 */
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/OptionsCatalogue.h"
#include "support/TestUtil.h"

#include <QSet>
#include <QSignalSpy>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

OptionsContext machine()
{
    // A fixed machine with a 1920x1080 screen, which the screen-centred defaults use: top
    // 1080/2-300=240, left 1920/2-450=510.
    return {QStringLiteral("/opt/tavlo"), QStringLiteral("/home/ann/.local/share/TavloMediaPlayer"), 1920, 1080};
}

QString iniIn(const QString &dir)
{
    return dir + QStringLiteral("/options.ini");
}

// An options file with the given text, loaded.
struct Loaded {
    QString path;
    std::unique_ptr<Options> options;
};

Loaded loadFrom(const QByteArray &fileText)
{
    Loaded l;
    l.path = iniIn(test::freshDir(QStringLiteral("options")));
    // A null QByteArray means no file at all, for first-run tests; an empty but non-null array
    // would write an empty file instead.
    if (!fileText.isNull())
        test::writeAll(l.path, fileText);
    l.options = std::make_unique<Options>(l.path, machine());
    l.options->load();
    return l;
}

IniFile savedFile(const QString &path)
{
    // Rereads the file apart from Options. A failed load is reported, yet the IniFile is still
    // returned so the test carries on.
    IniFile ini(path);
    EXPECT_TRUE(ini.load());
    return ini;
}

QString keyName(const OptionSpec &s)
{
    // Gives "section/key". It is used in traces and, lowered, as the identity for the duplicate
    // check.
    return QStringLiteral("%1/%2").arg(QLatin1String(s.section), QLatin1String(s.key));
}

} // namespace

TEST(OptionsCatalogue, RowsAreConsistent)
{
    QSet<QString> seen;
    for (const OptionSpec &s : optionCatalogue()) {
        const QString name = keyName(s);
        SCOPED_TRACE(name.toStdString());
        // Names are compared lowered because key matching ignores case (see the OptionKey test),
        // so Interface/Grid and interface/GRID would be the same key.
        EXPECT_FALSE(seen.contains(name.toLower())) << "listed twice";
        seen.insert(name.toLower());

        const QString def = QString::fromUtf8(s.def);
        switch (s.source) {
        case DefaultSource::Literal:
            if (s.type == OptionType::Bool) {
                EXPECT_TRUE(def == u"0" || def == u"1");
            }
            // Colours are stored as integers, so their literal default must parse as one too.
            if (s.type == OptionType::Int || s.type == OptionType::Colour) {
                bool ok = false;
                def.toInt(&ok);
                EXPECT_TRUE(ok) << "default " << s.def;
            }
            break;
        // Screen-centred defaults are computed numbers, hence Int only.
        case DefaultSource::ScreenCentreTop:
        case DefaultSource::ScreenCentreLeft:
            EXPECT_EQ(s.type, OptionType::Int);
            break;
        // These defaults are a file name joined to the program or data folder (logo.png and
        // Screenshots below), so they must be strings with a non-empty name.
        case DefaultSource::ProgramFile:
        case DefaultSource::DataFile:
            EXPECT_EQ(s.type, OptionType::String);
            EXPECT_FALSE(def.isEmpty());
            break;
        }

        EXPECT_EQ(s.aliasSection == nullptr, s.aliasKey == nullptr);
        if (s.aliasSection) {
            // The target must be another catalogue row that is not itself an alias and has the
            // same type and default text.
            const OptionSpec *target = Options::spec({s.aliasSection, s.aliasKey});
            ASSERT_NE(target, nullptr) << "alias to a key outside the catalogue";
            EXPECT_NE(target, &s);
            EXPECT_EQ(target->aliasSection, nullptr) << "alias of an alias";
            EXPECT_EQ(target->type, s.type);
            EXPECT_STREQ(target->def, s.def);
        }
    }
}

TEST(OptionsCatalogue, HotKeysAndEqualizerBandsAreComplete)
{
    QStringList hotKeys, bands;
    for (const OptionSpec &s : optionCatalogue()) {
        // Every hot-key default is "-". The lists are compared in catalogue order, so the keys
        // must come as 0..76 and Eq1..Eq18 in sequence, not merely be present.
        if (QLatin1String(s.section) == QLatin1String(opt::HotKeysSection)) {
            hotKeys << QLatin1String(s.key);
            EXPECT_STREQ(s.def, "-");
        }
        if (QLatin1String(s.section) == QLatin1String(opt::EqualizerSection) && QLatin1String(s.key).startsWith(QLatin1String("Eq")))
            bands << QLatin1String(s.key);
    }
    QStringList expectedHotKeys, expectedBands;
    for (int i = 0; i <= 76; ++i)
        expectedHotKeys << QString::number(i);
    for (int i = 1; i <= 18; ++i)
        expectedBands << QStringLiteral("Eq%1").arg(i);
    EXPECT_EQ(hotKeys, expectedHotKeys);
    EXPECT_EQ(bands, expectedBands);
}

TEST(Options, FirstRunGivesDocumentedDefaults)
{
    const Loaded l = loadFrom(QByteArray());
    const Options &o = *l.options;
    const QString program = machine().programFolder;
    const QString data = machine().dataFolder;

    const struct {
        OptionKey key;
        QString expected;
    } cases[] = {
        {opt::Interface_Language, "English.lng"},
        {opt::Associations_vExt, "*.asf; *.avi; *.divx; *.dv; *.flv; *.gxf; *.m1v; *.m2v; *.m2ts; *.m4v; *.mkv; "
                                 "*.mov; *.mp2; *.mp4; *.mpeg; *.mpeg1; *.mpeg2; *.mpeg4; *.mpg; *.mts; *.mxf; "
                                 "*.ogg; *.ogm; *.ps; *.ts; *.vob; *.wmv; *.webm"},
        {opt::Associations_aExt, "*.mp1; *.mp2; *.mp3; *.mpc; *.mp+; *.mpp; *.ogg; *.oga; *.aac; *.spx; *.wav; "
                                 "*.wave; *.wv; *.wma; *.aif; *.aiff; *.aifc; *.afc; *.au; *.tta; *.snd; *.cda; "
                                 "*.flac; *.fla; *.mp4; *.mp4a; *.mid; *.midi; *.rmi; *.asf; *.a52; *.ac3; *.m4a; "
                                 "*.mka; *.mod; *.oma; *.xm; *.ape; *.mpl; *.opus"},
        {opt::Associations_PListName, "[Newplaylist]"},
        {opt::Tray_Format, "a% - T%"},
        {opt::InfoBar_Format, "a% :: T% :: A%"},
        {opt::DefaultRenderer_Renderer, "Default"},
        {opt::Playback_ExtAPP, "xdg-open"},
        {opt::Interface_fPlaylist, "Segoe UI"},
        {opt::Interface_Spscreen, "1"},
        {opt::Video_Eq, "1"},
        {opt::Video_PowerDown, "1"},
        {opt::Positions_Width, "900"},
        {opt::Positions_Height, "600"},
        {opt::Positions_P1, "100"},
        {opt::Positions_P2, "100"},
        {opt::Positions_Volume, "100"},
        {opt::View_StatusBar, "1"},
        {opt::View_FullSize, "1"},
        {opt::View_Lay, "4"},
        {opt::Playlist_E, "1"},
        {opt::Playback_amoAction, "5"},
        {opt::Interface_PlaylistBc, QString::number(syscolour::Window)},
        {opt::Interface_CbS, QString::number(syscolour::Light3D)},
        {opt::Interface_CbE, "14079702"},
        {opt::Interface_SeekBar, QString::number(syscolour::HotLight)},
        {{opt::HotKeysSection, "76"}, "-"},
        {{opt::EqualizerSection, "Eq18"}, "0"},
        {opt::Positions_Top, "240"},  // 1080 / 2 - 300
        {opt::Positions_Left, "510"}, // 1920 / 2 - 450
        {opt::Interface_Logo, program + "/logo.png"},
        {opt::Video_Folder, data + "/Screenshots"},
    };
    // Each default is read without being stored: contains stays false while text gives the
    // default, and the typed readers agree with that text.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key.section) + "/" + c.key.key);
        const OptionSpec *s = Options::spec(c.key);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(o.contains(c.key));
        EXPECT_EQ(o.text(c.key), c.expected);
        if (s->type == OptionType::Bool) {
            EXPECT_EQ(o.flag(c.key), c.expected == u"1");
        }
        if (s->type == OptionType::Int || s->type == OptionType::Colour) {
            EXPECT_EQ(o.integer(c.key), c.expected.toInt());
        }
    }

    // Column visibility flags missing from the table above; each defaults to on.
    const char *visibility[] = {"TiH", "InH", "ArH", "AlH", "TnH", "YrH", "DrH", "GrH", "BrH", "FnH", "FpH", "ExH"};
    for (const char *key : visibility)
        EXPECT_TRUE(o.flag({"Columns", key})) << key;
}

TEST(Options, ScreenCentredDefaultsFollowTheScreenSize)
{
    Options o(iniIn(test::freshDir("options")), machine());
    o.load();
    // Changing the screen size after load moves the computed defaults: 1024/2-300=212 and
    // 1280/2-450=190.
    o.setScreenSize(1280, 1024);
    EXPECT_EQ(o.integer(opt::Positions_Top), 1024 / 2 - 300);
    EXPECT_EQ(o.integer(opt::Positions_Left), 1280 / 2 - 450);
}

TEST(Options, StoredExtensionListsStayAsTheUserLeftThem)
{
    // Lists written by an earlier start keep their words, short ones too.
    const Loaded l = loadFrom("[Associations]\r\nvExt=*.avi; *.mkv\r\naExt=*.mp3; *.flac\r\n");
    EXPECT_EQ(l.options->text(opt::Associations_vExt), "*.avi; *.mkv");
    EXPECT_EQ(l.options->text(opt::Associations_aExt), "*.mp3; *.flac");
}

TEST(Options, SharedKeysReadTheLstValueAndWriteBoth)
{
    // Playlist/E shares its value with Lst/B, and InfoBar/ShowInFS shares with Lst/A. With both in
    // the file, the Lst entry wins (E=0 in the file, yet E reads 1), and a write to either key
    // shows on both and is saved under both.
    Loaded l = loadFrom("[Playlist]\r\nE=0\r\n[InfoBar]\r\nShowInFS=1\r\n[Lst]\r\nA=0\r\nB=1\r\n");
    Options &o = *l.options;
    EXPECT_EQ(o.integer(opt::Playlist_E), 1);
    EXPECT_EQ(o.integer(opt::Lst_B), 1);
    EXPECT_FALSE(o.flag(opt::InfoBar_ShowInFS));
    EXPECT_FALSE(o.flag(opt::Lst_A));

    o.setInteger(opt::Playlist_E, 0);
    o.setFlag(opt::InfoBar_ShowInFS, true);
    EXPECT_EQ(o.integer(opt::Lst_B), 0);
    EXPECT_TRUE(o.flag(opt::Lst_A));
    ASSERT_TRUE(o.save());

    const IniFile saved = savedFile(l.path);
    EXPECT_EQ(saved.readString("Playlist", "E"), "0");
    EXPECT_EQ(saved.readString("Lst", "B"), "0");
    EXPECT_EQ(saved.readString("InfoBar", "ShowInFS"), "1");
    EXPECT_EQ(saved.readString("Lst", "A"), "1");
}

TEST(Options, SaveWritesEveryKeyInOrderAndKeepsUnknownOnes)
{
    Loaded l = loadFrom("[Plugins]\r\nVisual=spectrum\r\n"
                        "[interface]\r\nlanguage=Deutsch.lng\r\nCustomKey=7\r\n");
    Options &o = *l.options;
    // Text with ';', '=' and non-ASCII letters, to check they survive the INI round trip.
    o.setText(opt::Associations_PListName, QStringLiteral("Mix ; = Grüße"));
    o.setFlag(opt::Interface_Grid, true);
    o.setFlag(opt::Video_Eq, false);
    o.setInteger(opt::Positions_Width, 1024);
    // A colour is set as a plain integer and must read back equal after reload.
    o.setInteger(opt::Interface_Vb, 0x00D6D6D6);
    ASSERT_TRUE(o.save());

    // PlaybackPos is the one section written only while it exists.
    const IniFile saved = savedFile(l.path);
    // Every catalogue key is written except the PlaybackPos ones, which stay absent because the
    // file had no such section.
    for (const OptionSpec &s : optionCatalogue()) {
        const bool resume = QLatin1String(s.section) == QLatin1String("PlaybackPos");
        EXPECT_NE(saved.hasKey(QLatin1String(s.section), QLatin1String(s.key)), resume) << qPrintable(keyName(s));
    }
    EXPECT_EQ(saved.readString("Plugins", "Visual"), "spectrum");
    EXPECT_EQ(saved.readString("Interface", "CustomKey"), "7");
    EXPECT_EQ(saved.readString("Interface", "Language"), "Deutsch.lng");
    // The file's lowercase language key is rewritten under the catalogue's spelling rather than
    // added beside it.
    EXPECT_EQ(saved.keys("Interface").filter(QStringLiteral("language"), Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(saved.readString("Interface", "Grid"), "1");
    EXPECT_EQ(saved.readString("Video", "Eq"), "0");

    // The catalogue decides the section order; sections it does not know follow.
    const QStringList expectedOrder = {"DefaultRenderer", "Interface", "Tray", "Positions", "Options",
                                       "InfoBar", "Associations", "Video", "Playlist", "Playback",
                                       "System", "Lst", "DVD", "Audio", "HotKeys",
                                       "Columns", "Toolbar", "View", "Equalizer", "ReplayGain", "Plugins"};
    EXPECT_EQ(saved.sections(), expectedOrder);

    // A second store over the saved file must read every catalogue key exactly as the first store
    // held it.
    Options again(l.path, machine());
    again.load();
    for (const OptionSpec &s : optionCatalogue())
        EXPECT_EQ(again.text({s.section, s.key}), o.text({s.section, s.key})) << qPrintable(keyName(s));
    EXPECT_EQ(again.text(opt::Associations_PListName), "Mix ; = Grüße");
    EXPECT_EQ(again.integer(opt::Interface_Vb), 0x00D6D6D6);
    EXPECT_EQ(again.integer(opt::Positions_Width), 1024);
}

TEST(Options, SaveWritesValuesAsTheyRead)
{
    // Each value is saved as the typed reader sees it: Spscreen=2 is non-zero and saves as 1,
    // words fall back, and $400 is read as hexadecimal 0x400, which is 1024.
    Loaded l = loadFrom("[Interface]\r\nSpscreen=2\r\nGrid=yes\r\nTransparency=abc\r\n"
                        "[Positions]\r\nWidth=$400\r\n");
    ASSERT_TRUE(l.options->save());
    const IniFile saved = savedFile(l.path);
    EXPECT_EQ(saved.readString("Interface", "Spscreen"), "1");
    EXPECT_EQ(saved.readString("Interface", "Grid"), "0");
    EXPECT_EQ(saved.readString("Interface", "Transparency"), "0");
    EXPECT_EQ(saved.readString("Positions", "Width"), "1024");
}

TEST(Options, ResumeSectionIsWrittenOnlyWhileItExists)
{
    Loaded l = loadFrom("[PlaybackPos]\r\nFile=/music/a.flac\r\nTime=42\r\n");
    Options &o = *l.options;
    ASSERT_TRUE(o.hasSection("PlaybackPos"));
    EXPECT_EQ(o.text(opt::PlaybackPos_File), "/music/a.flac");
    EXPECT_EQ(o.integer(opt::PlaybackPos_Time), 42);

    // Erasing the section and saving removes every PlaybackPos key, and after the reload those
    // keys read empty.
    o.eraseSection("PlaybackPos");
    ASSERT_TRUE(o.save());
    EXPECT_FALSE(test::readAll(l.path).contains("PlaybackPos"));
    o.load();
    EXPECT_FALSE(o.hasSection("PlaybackPos"));
    EXPECT_EQ(o.text(opt::PlaybackPos_File), "");

    // Writing any PlaybackPos key brings the section back, so it is saved again.
    o.setText(opt::PlaybackPos_File, QStringLiteral("/video/b.mkv"));
    o.setInteger(opt::PlaybackPos_Time, 7);
    ASSERT_TRUE(o.save());
    const IniFile saved = savedFile(l.path);
    EXPECT_EQ(saved.readString("PlaybackPos", "File"), "/video/b.mkv");
    EXPECT_EQ(saved.readString("PlaybackPos", "Time"), "7");
}

TEST(Options, ReadsHandEditedValues)
{
    const struct {
        const char *file;
        OptionKey key;
        const char *expected; // as text, flag or integer by the key's type
    } cases[] = {
        {"[Positions]\nWidth=wide\n", opt::Positions_Width, "900"},
        {"[Positions]\nWidth=\n", opt::Positions_Width, "900"},
        {"[Positions]\nHeight=-20\n", opt::Positions_Height, "-20"},
        {"[Interface]\nGrid=2\n", opt::Interface_Grid, "1"},
        {"[Interface]\nSnap=0\n", opt::Interface_Snap, "0"},
        {"[Interface]\nSnap=off\n", opt::Interface_Snap, "1"},
        {"[INTERFACE]\nlanguage=Deutsch.lng\n", opt::Interface_Language, "Deutsch.lng"},
        {"[tray]\nFORMAT=\"T% by a%\"\n", opt::Tray_Format, "T% by a%"},
        {"[Interface]\nPlaylistBc=-16777208\n", opt::Interface_PlaylistBc, "-16777208"},
    };
    // Each case loads its own file. A word or an empty value gives the default 900 and a negative
    // number stays. A Bool reads 2 as true and Snap=off as 1. Section and key names match in any
    // case, surrounding double quotes are stripped, and a negative colour is kept as read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Loaded l = loadFrom(c.file);
        const Options &o = *l.options;
        switch (Options::spec(c.key)->type) {
        case OptionType::Bool:
            EXPECT_EQ(o.flag(c.key), QByteArray(c.expected) == "1");
            break;
        case OptionType::Int:
        case OptionType::Colour:
            EXPECT_EQ(o.integer(c.key), QByteArray(c.expected).toInt());
            break;
        case OptionType::String:
            EXPECT_EQ(o.text(c.key), QString::fromUtf8(c.expected));
            break;
        }
    }
}

TEST(Options, LoadsFilesWithAByteOrderMark)
{
    // The same text goes under each of three byte-order marks; the non-ASCII file name checks the
    // decoding, not just the parsing.
    const QString text = QStringLiteral("[Interface]\r\nLanguage=Français.lng\r\n[Positions]\r\nWidth=1000\r\n");
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + QByteArray(le.encode(text))},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + QByteArray(be.encode(text))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = loadFrom(c.bytes);
        EXPECT_EQ(l.options->text(opt::Interface_Language), QStringLiteral("Français.lng"));
        EXPECT_EQ(l.options->integer(opt::Positions_Width), 1000);
    }
}

TEST(Options, SaveCreatesTheDataFolder)
{
    // The options file's folder does not exist yet, so save must create it.
    const QString path = test::freshDir("options") + "/TavloMediaPlayer/options.ini";
    Options o(path, machine());
    o.load();
    QString error;
    ASSERT_TRUE(o.save(&error)) << qPrintable(error);
    const QByteArray bytes = test::readAll(path);
    // The file starts with the catalogue's first two sections, ends lines with CRLF, and has no
    // PlaybackPos section.
    EXPECT_TRUE(bytes.startsWith("[DefaultRenderer]\r\nRenderer=Default\r\n[Interface]\r\nLanguage=English.lng\r\n"));
    EXPECT_FALSE(bytes.contains("PlaybackPos"));
}

TEST(OptionKey, NamesMatchAsTheIniFileMatchesThem)
{
    const struct {
        OptionKey a, b;
        bool same;
    } cases[] = {
        {opt::Playlist_ShowAlb, {"Playlist", "ShowAlb"}, true},
        {opt::Playlist_ShowAlb, {"PLAYLIST", "showalb"}, true},
        {opt::Playlist_ShowAlb, {"Playlist", "ShowAlbum"}, false},
        {opt::Playlist_ShowAlb, {"Playback", "ShowAlb"}, false},
        {opt::Playlist_A, opt::Playback_A, false},
        {opt::Playlist_A, opt::Lst_A, false},
        {opt::Options_Mute, {"options", "MUTE"}, true},
    };
    // Equality ignores case in both parts and is checked both ways. The same key name in different
    // sections, such as Playlist/A against Playback/A or Lst/A, is a different key.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a.section) + "/" + c.a.key + " vs " + c.b.section + "/" + c.b.key);
        EXPECT_EQ(c.a == c.b, c.same);
        EXPECT_EQ(c.b == c.a, c.same);
        EXPECT_EQ(c.a != c.b, !c.same);
    }
    // inSection also ignores case but needs the whole name: "Association" does not match
    // Associations.
    EXPECT_TRUE(opt::Associations_aExt.inSection(opt::AssociationsSection));
    EXPECT_TRUE(opt::Associations_aExt.inSection("associations"));
    EXPECT_FALSE(opt::Associations_aExt.inSection("Association"));
    EXPECT_FALSE(opt::Video_Eq.inSection(opt::AssociationsSection));
}

TEST(Options, AnnouncesEveryWriteByItsKey)
{
    const Loaded l = loadFrom(QByteArray());
    Options &o = *l.options;
    QSignalSpy spy(&o, &Options::changed);
    // A queued receiver gets the key too: the type travels through the event queue.
    QList<OptionKey> queued;
    QObject receiver;
    QObject::connect(&o, &Options::changed, &receiver, [&queued](OptionKey key) { queued << key; },
                     Qt::QueuedConnection);

    o.setFlag(opt::Playlist_ShowAlb, true);
    o.setInteger(opt::System_VolSens, 3);
    o.setText(opt::Associations_aExt, QStringLiteral("*.ogg"));
    // A key that shares its value with another is announced as it was written.
    o.setInteger(opt::Playlist_E, 0);
    // load and eraseSection emit nothing. Only the four set calls are announced, and setting
    // Playlist/E emits once, under Playlist/E only.
    o.load();
    o.eraseSection("Interface");

    const QList<OptionKey> expected = {opt::Playlist_ShowAlb, opt::System_VolSens, opt::Associations_aExt,
                                       opt::Playlist_E};
    ASSERT_EQ(spy.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(spy.at(i).at(0).value<OptionKey>() == expected[i]) << i;
    // Queued copies arrive only once events are processed, so the test waits for all four before
    // comparing order.
    ASSERT_TRUE(test::waitFor([&] { return queued.size() == expected.size(); }));
    EXPECT_EQ(queued, expected);
}
