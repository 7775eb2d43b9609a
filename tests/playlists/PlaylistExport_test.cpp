/*
 * Saves playlists in each export format and checks the result. M3U, M3U8 and PLS are read back
 * with readM3u and readPls, and the native file is reloaded with Playlist::fromFileBytes. The HTML
 * and CSV lines are checked text by text. Local helpers build twelve-field entries and a playlist
 * of awkward paths shared by several tests. The tests also check that a failed save leaves no file
 * and, when mpv is installed, that mpv opens the same files in the same order.
 */
#include "playlists/Playlist.h"
#include "playlists/PlaylistExport.h"
#include "playlists/PlaylistFiles.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Fields follow the CSV header order: title, "#" as "1", artist, then "-" for album, track number
// and year, "03:10" duration, "-" for genre and bitrate, then file name, path and extension. The
// name defaults to the path's last '/' part and the extension is the text after its last '.'. For
// example, "/music/plain.mp3" gives "plain.mp3" and "mp3".
QStringList entry(const QString &title, const QString &artist, const QString &path, QString name = {})
{
    if (name.isEmpty())
        name = path.section(u'/', -1);
    return {title, QStringLiteral("1"), artist, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("03:10"), QStringLiteral("-"), QStringLiteral("-"), name, path, name.section(u'.', -1)};
}

// The paths hold non-ASCII letters, '#', ';', double quotes, a URL and leading and trailing
// spaces, all of which each format must carry back unchanged.
Playlist awkward()
{
    Playlist p;
    p.name = QStringLiteral("Awkward");
    p.insertEntry(0, entry("Plain", "Someone", "/music/plain.mp3"));
    p.insertEntry(1, entry("Ünïcødé 東京", "Ærø", "/music/Ünïcødé 東京.flac"));
    p.insertEntry(2, entry("Hash", "-", "/music/#1 hit; the \"best\".ogg"));
    p.insertEntry(3, entry("Stream", "-", "http://radio.example/live.mp3"));
    p.insertEntry(4, entry("Spaces", "-", "/music/ spaced name .wav"));
    return p;
}

QStringList pathsOf(const Playlist &p)
{
    QStringList paths;
    for (int i = 0; i < p.entryCount(); ++i)
        paths << p.field(i, Field::Path);
    return paths;
}

} // namespace

TEST(PlaylistExport, M3uAndPlsLayOutEntriesAsTheReadersExpect)
{
    Playlist p;
    p.insertEntry(0, entry("One", "A", "/m/one.mp3"));
    p.insertEntry(1, entry("Two", "B", "/m/two.mp3"));
    // M3U writes every duration as 0 and captions each entry "artist - title". PLS numbers its
    // keys from 1, uses the title alone and ends with the entry count and version.
    EXPECT_EQ(m3uLines(p), (QStringList{"#EXTM3U", "#EXTINF:0,A - One", "/m/one.mp3", "#EXTINF:0,B - Two",
                                         "/m/two.mp3"}));
    EXPECT_EQ(plsLines(p), (QStringList{"[playlist]", "File1=/m/one.mp3", "Title1=One", "Length1=0",
                                         "File2=/m/two.mp3", "Title2=Two", "Length2=0", "NumberOfEntries=2",
                                         "Version=2"}));
}

TEST(PlaylistExport, EveryListFormatReadsBackTheSameFiles)
{
    const QString dir = test::freshDir(QStringLiteral("playlist-export"));
    Playlist p = awkward();
    // A path with a line break cannot stand in a list of lines: it is left
    // out rather than split into two paths.
    p.insertEntry(5, entry("Broken", "-", "/music/line\nbreak.mp3"));
    // The expected paths come from a fresh awkward(), so the line-break entry must be missing from
    // every list read back.
    const QStringList expected = pathsOf(awkward());

    struct Case {
        PlaylistFileFormat format;
        const char *name;
        // M3U and M3U8 share the readM3u reader.
        QStringList (*read)(const QString &);
    } cases[] = {
        {PlaylistFileFormat::M3u, "list.m3u", readM3u},
        {PlaylistFileFormat::M3u8, "list.m3u8", readM3u},
        {PlaylistFileFormat::Pls, "list.pls", readPls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + u'/' + QLatin1String(c.name);
        QString error;
        ASSERT_TRUE(savePlaylistAs(p, path, c.format, &error)) << error.toStdString();
        EXPECT_EQ(c.read(path), expected);
    }

    // The native file keeps every field.
    p = awkward();
    const QString tvl = dir + QStringLiteral("/list.tvl");
    ASSERT_TRUE(savePlaylistAs(p, tvl, PlaylistFileFormat::Tvl));
    QFile file(tvl);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Playlist back = Playlist::fromFileBytes(file.readAll());
    ASSERT_EQ(back.entryCount(), p.entryCount());
    for (int i = 0; i < p.entryCount(); ++i)
        EXPECT_EQ(back.entryFields(i), p.entryFields(i)) << i;
}

TEST(PlaylistExport, TheWebPageShowsFileNamesAsText)
{
    Playlist p;
    // The name holds markup: '<', '>' and '&' must become entities, while the single quotes stay
    // as they are.
    p.insertEntry(0, entry("x", "-", "/m/x.mp3", "<script>alert('x')</script> & more.mp3"));
    p.insertEntry(1, entry("y", "-", "/m/plain.mp3"));
    const QStringList lines = htmlLines(p);
    // One head line, one line per entry numbered from 1, and one closing line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.first().contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(lines.first().endsWith("<body bgcolor=\"#000000\"><P>"));
    EXPECT_EQ(lines[1], "1. &lt;script&gt;alert('x')&lt;/script&gt; &amp; more.mp3</br>");
    EXPECT_EQ(lines[2], "2. plain.mp3</br>");
    EXPECT_EQ(lines[3], "</P></body></html>");
}

TEST(PlaylistExport, SpreadsheetCellsStayInTheirColumnsAndAreNeverFormulas)
{
    const struct {
        const char *text;
        const char *cell;
    } cases[] = {
        {"plain", "plain"},
        {"-", "-"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=1+2", "\"'=1+2\""},
        {"+SUM(A1)", "\"'+SUM(A1)\""},
        {"-2+3", "\"'-2+3\""},
        {"@cmd", "\"'@cmd\""},
        {" edge ", "\" edge \""},
        {"03:10", "03:10"},
    };
    // Cells are quoted when they hold ';', a quote or a line break, or begin or end with a space,
    // and inner quotes are doubled. Text starting with '=', '+', '-' or '@' is quoted with a
    // leading apostrophe, yet "-" alone stays bare.
    for (const auto &c : cases)
        EXPECT_EQ(csvCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell)) << c.text;

    const QStringList lines = csvLines(awkward());
    EXPECT_EQ(lines.first(),
              QString::fromUtf8("Title; #; Artist; Album; Track \u2116; Year; Duration; Genre; Bitrate; File name; "
                                "File path; Ext"));
    // The header plus the five awkward entries.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], "Plain; 1; Someone; -; -; -; 03:10; -; -; plain.mp3; /music/plain.mp3; mp3");
    // The entry whose name holds ";" and quotes still has its twelve cells.
    EXPECT_EQ(lines[3], "Hash; 3; -; -; -; -; 03:10; -; -; \"#1 hit; the \"\"best\"\".ogg\"; "
                        "\"/music/#1 hit; the \"\"best\"\".ogg\"; ogg");
}

TEST(PlaylistExport, AFailedSaveLeavesNothingBehind)
{
    const QString dir = test::freshDir(QStringLiteral("playlist-export-fail"));
    const QString target = dir + QStringLiteral("/missing-folder/list.m3u");
    QString error;
    // The target's folder does not exist, so the save must fail, set an error text and create no
    // file.
    EXPECT_FALSE(savePlaylistAs(awkward(), target, PlaylistFileFormat::M3u, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

// mpv reads the lists we write and names each file it opens: it must name
// the same files in the same order.
TEST(PlaylistExport, APeerPlayerOpensTheFilesWeListed)
{
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    // findExecutable searches PATH; without mpv the test is skipped, not failed.
    if (mpv.isEmpty())
        GTEST_SKIP() << "mpv is not installed";
    const QString dir = test::freshDir(QStringLiteral("playlist-export-peer"));
    Playlist p = awkward();
    // Refused at once, so mpv moves on without waiting for a network.
    p.setField(3, Field::Path, QStringLiteral("http://127.0.0.1:9/live.mp3"));
    const QStringList expected = pathsOf(p);

    for (auto [format, name] : {std::pair{PlaylistFileFormat::M3u, "list.m3u"},
                                std::pair{PlaylistFileFormat::M3u8, "list.m3u8"},
                                std::pair{PlaylistFileFormat::Pls, "list.pls"}}) {
        SCOPED_TRACE(name);
        const QString path = dir + u'/' + QLatin1String(name);
        ASSERT_TRUE(savePlaylistAs(p, path, format));
        QProcess peer;
        peer.setProcessChannelMode(QProcess::MergedChannels);
        // --no-config ignores the user's settings and the null outputs need no sound or screen.
        // The message level hides all output but cplayer info, which prints one "Playing: <path>"
        // line per opened file.
        peer.start(mpv, {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=null"),
                         QStringLiteral("--msg-level=all=no,cplayer=info"), QStringLiteral("--playlist=") + path});
        // A timeout of -1 waits for as long as mpv runs.
        ASSERT_TRUE(peer.waitForFinished(-1));
        QStringList opened;
        for (const QString &line : QString::fromUtf8(peer.readAll()).split(u'\n'))
            if (line.startsWith(QLatin1String("Playing: ")))
                opened << line.mid(9);
        EXPECT_EQ(opened, expected);
    }
}
