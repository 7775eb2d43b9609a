#include "playlists/PlaylistFiles.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

using namespace tavlo;

// Every kind of line a list may hold, and where it leads. A name that starts
// with ':' is an ordinary file name beside the list, never one of Qt's
// built-in resources.
TEST(PlaylistFiles, LinesResolveAgainstTheListsFolder)
{
    const QString dir = test::freshDir("playlist-files");
    const QString list = dir + "/list.m3u";
    const struct {
        const char *line;
        QString expected;
    } cases[] = {
        {"song.mp3", dir + "/song.mp3"},
        {"sub\\deeper\\song.mp3", dir + "/sub/deeper/song.mp3"},
        {":colon.mp3", dir + "/:colon.mp3"},
        {":/icons/logo.png", dir + "/:/icons/logo.png"},
        {"/abs/../song.mp3", "/song.mp3"},
        {"http://host/stream", "http://host/stream"},
        {"C:\\Music\\song.mp3", "C:\\Music\\song.mp3"},
    };
    QByteArray m3u = "#EXTM3U\r\n";
    QByteArray pls = "[playlist]\r\n";
    QStringList expected;
    int n = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(resolvePlaylistPath(list, QString::fromUtf8(c.line)), c.expected) << c.line;
        m3u += QByteArray(c.line) + "\r\n";
        pls += "File" + QByteArray::number(++n) + "=" + c.line + "\r\n";
        expected << c.expected;
    }
    test::writeAll(list, m3u);
    test::writeAll(dir + "/list.pls", pls);
    EXPECT_EQ(readM3u(list), expected);
    EXPECT_EQ(readPls(dir + "/list.pls"), expected);
}

// A long list is read whole; PLS keys count in any letter case and in any order.
TEST(PlaylistFiles, LongListsAndPlsKeysInAnyCase)
{
    const QString dir = test::freshDir("playlist-files-long");
    QByteArray m3u = "#EXTM3U\n";
    QByteArray pls = "[PlayList]\r\n";
    for (int i = 0; i < 100000; ++i) {
        m3u += "#EXTINF:1,x\n/m/" + QByteArray::number(i) + ".mp3\n";
        pls += (i % 2 ? "file" : "FILE") + QByteArray::number(100000 - i) + "=/m/" + QByteArray::number(i) + ".mp3\r\n";
    }
    test::writeAll(dir + "/long.m3u", m3u);
    test::writeAll(dir + "/long.pls", pls);
    const QStringList fromM3u = readM3u(dir + "/long.m3u");
    ASSERT_EQ(fromM3u.size(), 100000);
    EXPECT_EQ(fromM3u.first(), "/m/0.mp3");
    EXPECT_EQ(fromM3u.last(), "/m/99999.mp3");
    const QStringList fromPls = readPls(dir + "/long.pls");
    ASSERT_EQ(fromPls.size(), 100000);
    EXPECT_TRUE(fromPls.contains("/m/1.mp3"));
}
