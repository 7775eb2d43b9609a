#include "metadata/CoverArt.h"
#include "metadata/Id3v2Tag.h"
#include "support/TestUtil.h"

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
        {"no name qualifies: the second pass passes over a back picture", {"Back.jpg", "Folder.jpg"}, "Folder.jpg"},
        {"a back picture when it is the only one", {"Back.jpg", "notes.txt"}, "Back.jpg"},
        {"a name with back never qualifies", {"cover_back.png", "front.gif"}, "front.gif"},
        {"upper-case name and extension qualify", {"FRONT.JPG", "a.jpg"}, "FRONT.JPG"},
        {"only a .jpeg: second pass, last extension", {"scan.jpeg", "notes.txt"}, "scan.jpeg"},
        {"empty folder", {}, ""},
        {"no picture at all", {"song.mp3", "cover.txt"}, ""},
        {"cover beats front by extension order", {"front.png", "cover.jpg"}, "cover.jpg"},
        {"a qualifying png beats a plain jpg", {"a.jpg", "Cover.png"}, "Cover.png"},
        {"a plain picture beats a back one", {"zz.jpg", "back.jpg", "cover.bmp.txt"}, "zz.jpg"},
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

TEST(CoverArt, EmbeddedPictureFromTheTrackTag)
{
    const QString dir = test::freshDir("cover-embedded");
    const QString plain = dir + "/plain.mp3", tagged = dir + "/tagged.mp3";
    ASSERT_TRUE(test::makeTone(plain, 0.5, 440));
    ASSERT_TRUE(QFile::copy(plain, tagged));
    Id3v2Picture picture;
    picture.data = QByteArray("\x89PNG\r\n\x1a\nnot really", 18);
    picture.mimeType = QStringLiteral("image/png");
    Id3v2Tag tag;
    tag.loadFromFile(tagged);
    ASSERT_TRUE(tag.setUnicodeCoverPicture(picture));
    ASSERT_EQ(tag.saveToFile(tagged), Id3v2Tag::SaveResult::Written);

    EXPECT_EQ(embeddedCoverPicture(tagged), picture.data);
    EXPECT_TRUE(embeddedCoverPicture(plain).isEmpty());
    EXPECT_TRUE(embeddedCoverPicture(dir + "/missing.mp3").isEmpty());
}

} // namespace
} // namespace tavlo
