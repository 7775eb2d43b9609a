/*
 * Checks the trash in the freedesktop.org layout of files/ and info/: two files of one name from
 * different folders both land there, the second renamed with .2 before its extension, and each
 * gets a .trashinfo record with its original path, percent-encoded with slashes kept, and a
 * deletion date. A file that is not there is refused with a reason.
 */
#include "platform/Trash.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
bool makeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Trash, FilesOfTheSameNameKeepTheirOwnPlaceAndPath)
{
    const QString one = test::freshDir("trash-one"), two = test::freshDir("trash-two");
    ASSERT_TRUE(makeFile(one + "/Läuft gut.wav", "first"));
    ASSERT_TRUE(makeFile(two + "/Läuft gut.wav", "second"));
    // The trash starts empty, so the first file keeps its plain name and the second is pushed to
    // the .2 name.
    QDir(trashFolder()).removeRecursively();

    QString why;
    ASSERT_TRUE(moveToTrash(one + "/Läuft gut.wav", &why)) << why.toStdString();
    ASSERT_TRUE(moveToTrash(two + "/Läuft gut.wav", &why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(one + "/Läuft gut.wav"));
    EXPECT_EQ(read(trashFolder() + "/files/Läuft gut.wav"), "first");
    EXPECT_EQ(read(trashFolder() + "/files/Läuft gut.2.wav"), "second");
    const QByteArray info = read(trashFolder() + "/info/Läuft gut.2.wav.trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.toStdString();
    EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(two + "/Läuft gut.wav", "/") + "\n"));
    EXPECT_TRUE(info.contains("\nDeletionDate=2"));

    EXPECT_FALSE(moveToTrash(one + "/gone.wav", &why));
    EXPECT_FALSE(why.isEmpty());
}
