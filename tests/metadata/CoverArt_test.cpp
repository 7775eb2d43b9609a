#include "metadata/CoverArt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavlo {
namespace {

struct CoverCase {
    const char *what;
    QStringList files;
    QString expected; // empty: no picture
};

TEST(CoverArt, SearchOrderOverGeneratedFolders)
{
    const std::vector<CoverCase> cases = {
        {"no name qualifies: the second pass takes the first by name", {"Back.jpg", "Folder.jpg"}, "Back.jpg"},
        {"a name with back never qualifies", {"cover_back.png", "front.gif"}, "front.gif"},
        {"upper-case name and extension qualify", {"FRONT.JPG", "a.jpg"}, "FRONT.JPG"},
        {"only a .jpeg: second pass, last extension", {"scan.jpeg", "notes.txt"}, "scan.jpeg"},
        {"empty folder", {}, ""},
        {"no picture at all", {"song.mp3", "cover.txt"}, ""},
        {"cover beats front by extension order", {"front.png", "cover.jpg"}, "cover.jpg"},
        {"a qualifying png beats a plain jpg", {"a.jpg", "Cover.png"}, "Cover.png"},
        {"back only: the first jpg by name", {"zz.jpg", "back.jpg", "cover.bmp.txt"}, "back.jpg"},
        {"plain pictures: jpg before png", {"a.png", "b.jpg"}, "b.jpg"},
        {"within an extension, sorted names", {"front2.jpg", "front1.jpg"}, "front1.jpg"},
    };
    for (const CoverCase &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString &name : c.files) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        const QString found = findCoverFile(dir.path());
        EXPECT_EQ(found, c.expected.isEmpty() ? QString() : dir.filePath(c.expected)) << found.toStdString();
    }
}

TEST(CoverArt, FoldersNotSearched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cover.jpg")));
    // A folder named like a picture is no picture; a missing or empty folder finds nothing.
    EXPECT_TRUE(findCoverFile(dir.path()).isEmpty());
    EXPECT_TRUE(findCoverFile(dir.filePath(QStringLiteral("gone"))).isEmpty());
    EXPECT_TRUE(findCoverFile(QString()).isEmpty());
}

} // namespace
} // namespace tavlo
