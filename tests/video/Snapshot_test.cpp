/*
 * Exercises the snapshot helpers that name, place and write grabbed video frames.
 * snapshot::baseName builds a file stem from a numeric format and a NameParts of time, file name,
 * playlist index and position. snapshot::save combines that stem with a Settings of folder,
 * format, type and per-file folders, picks a path that is not taken and writes the image. It
 * returns a Result with a status, the path and an error text. snapshot::saveAs writes to a path
 * the user picked, and imageFromFrame turns a raw VideoFrame into a QImage. Each test writes into
 * a fresh directory and reads the files back to check format, size, colours and paths.
 */
#include "video/Playercore.h"
#include "video/ui/Snapshot.h"

#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace tavlo;
using snapshot::FileType;
using snapshot::NameParts;
using snapshot::Result;

namespace {

// One time has single-digit day, month, hour and minute, to show that no leading zeros are added;
// the other has two digits in every part.
const QDateTime kMarch7(QDate(2012, 3, 7), QTime(9, 5, 30));
const QDateTime kNewYearsEve(QDate(2024, 12, 31), QTime(23, 59, 59));

// Four coloured quadrants, so a reader that swaps channels or flips rows shows.
QImage quadrants(int width = 320, int height = 240)
{
    // For the default 320x240 the split falls at x = 160 and y = 120, so the points sampled later,
    // (40,40), (280,40), (40,200) and (280,200), land one in each quadrant.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixel(x, y, !right && !bottom ? qRgb(220, 30, 30)
                                 : right && !bottom ? qRgb(30, 220, 30)
                                 : !right && bottom ? qRgb(30, 30, 220)
                                                    : qRgb(240, 240, 240));
        }
    return image;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    // Compares only red, green and blue and ignores alpha; a tolerance of 0 demands exact colours.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QStringList filesIn(const QString &folder)
{
    // Entries are sorted by name, so comparing against a literal QStringList does not depend on
    // directory order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(Snapshot, BaseNameFollowsTheFormat)
{
    struct Case {
        const char *what;
        int format;
        QDateTime now;
        QString fileName;
        int index;
        qint64 position;
        QString expected;
    };
    // The cases show these rules. Format 0 is day_month_year_hour_minute_second, followed by
    // _index when the index is not -1. Format 1 is the file name followed by _index, and it falls
    // back to the date and time when the name is "-" or empty. Format 2 appends the position and
    // drops the index. Format 9 behaves like 0, and a slash in a file name becomes an underscore.
    const QList<Case> cases = {
        {"date, time, index without leading zeros", 0, kMarch7, "clip.mkv", 4, 0, "7_3_2012_9_5_30_4"},
        {"two-digit parts and index 0", 0, kNewYearsEve, "clip.mkv", 0, 0, "31_12_2024_23_59_59_0"},
        {"file name with its extension, index", 1, kMarch7, "clip.mkv", 4, 0, "clip.mkv_4"},
        {"position in 100-ns units, 64-bit", 2, kMarch7, "clip.mkv", 4, 123456789012345, "7_3_2012_9_5_30_123456789012345"},
        {"position ignores the index", 2, kMarch7, "", -1, 0, "7_3_2012_9_5_30_0"},
        {"no playing entry: no index", 0, kMarch7, "", -1, 0, "7_3_2012_9_5_30"},
        {"no file name falls back to date and time", 1, kMarch7, "-", -1, 0, "7_3_2012_9_5_30"},
        {"empty file name with an index", 1, kMarch7, "", 2, 0, "7_3_2012_9_5_30_2"},
        {"a slash cannot make a path", 1, kMarch7, "a/b.mkv", 1, 0, "a_b.mkv_1"},
        {"unknown format counts as 0", 9, kMarch7, "clip.mkv", 4, 0, "7_3_2012_9_5_30_4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = snapshot::baseName(c.format, NameParts{c.now, c.fileName, c.index, c.position});
        EXPECT_EQ(name, c.expected);
        // Whatever the case, the stem holds no ':' and no '/', so it can never be read as a path.
        EXPECT_FALSE(name.contains(u':'));
        EXPECT_FALSE(name.contains(u'/'));
    }
}

// Each type is really that format (not a PNG named .jpg), in a folder that did
// not exist, and reads back at its size with its colours in place.
TEST(Snapshot, EachTypeIsWrittenAndReadsBack)
{
    struct Case {
        int type;
        const char *extension;
        QByteArray readerFormat;
        int tolerance;
    };
    // JPEG is lossy, so its colours may drift by 12 per channel; PNG and BMP must read back
    // exactly.
    const QList<Case> cases = {{0, ".jpg", "jpeg", 12}, {1, ".png", "png", 0}, {2, ".bmp", "bmp", 0}};
    const QImage image = quadrants();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        // The target is three levels below a fresh directory, so save has to create every missing
        // parent.
        const QString folder = test::freshDir(QStringLiteral("snap-type")) + QStringLiteral("/not/yet/there");
        ASSERT_FALSE(QFileInfo::exists(folder));
        // Settings here are the folder, format 0, the case's type and no per-file folders.
        const Result result = snapshot::save(image, {folder, 0, c.type, false}, NameParts{kMarch7, "clip.mkv", 4, 0});
        ASSERT_EQ(result.status, Result::Status::Saved) << result.error.toStdString();
        EXPECT_EQ(result.path, folder + QStringLiteral("/7_3_2012_9_5_30_4") + QLatin1String(c.extension));

        QImageReader reader(result.path);
        // Reading the format from the bytes rather than from the extension is what catches a PNG
        // written under a .jpg name.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), c.readerFormat);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), image.size());
        for (QPoint p : {QPoint(40, 40), QPoint(280, 40), QPoint(40, 200), QPoint(280, 200)})
            EXPECT_TRUE(near(back.pixel(p), image.pixel(p), c.tolerance)) << p.x() << "," << p.y();
    }
}

TEST(Snapshot, ExistingFilesAreNeverReplaced)
{
    const QString folder = test::freshDir(QStringLiteral("snap-free"));
    const NameParts parts{kMarch7, "clip.mkv", 4, 0};
    const snapshot::Settings png{folder, 0, 1, false};

    // The first save takes the plain name.
    const Result first = snapshot::save(quadrants(), png, parts);
    ASSERT_EQ(first.status, Result::Status::Saved);
    const QByteArray firstBytes = test::readAll(first.path);
    // A name further up the row is taken by someone else.
    test::writeAll(folder + QStringLiteral("/7_3_2012_9_5_30_4 (2).png"), "not ours");

    // " (2)" is already held by a foreign file, so the next two saves are expected to take " (3)"
    // and " (4)", with both taken files left as they were.
    const Result second = snapshot::save(quadrants(64, 48), png, parts);
    const Result third = snapshot::save(quadrants(32, 24), png, parts);
    ASSERT_EQ(second.status, Result::Status::Saved);
    ASSERT_EQ(third.status, Result::Status::Saved);
    EXPECT_EQ(QFileInfo(second.path).fileName(), QStringLiteral("7_3_2012_9_5_30_4 (3).png"));
    EXPECT_EQ(QFileInfo(third.path).fileName(), QStringLiteral("7_3_2012_9_5_30_4 (4).png"));
    EXPECT_EQ(test::readAll(first.path), firstBytes);
    EXPECT_EQ(test::readAll(folder + QStringLiteral("/7_3_2012_9_5_30_4 (2).png")), QByteArray("not ours"));
    // Only the third save was 32x24, so this size proves that " (4)" holds the third image rather
    // than a rewrite of another file.
    EXPECT_EQ(QImage(third.path).size(), QSize(32, 24));

    // Another type of the same name is a different file.
    const Result jpg = snapshot::save(quadrants(), {folder, 0, 0, false}, parts);
    // The taken names all end in .png, so the JPEG gets the plain stem without a counter.
    EXPECT_EQ(QFileInfo(jpg.path).fileName(), QStringLiteral("7_3_2012_9_5_30_4.jpg"));
}

TEST(Snapshot, FoldersFromFileNames)
{
    const QString folder = test::freshDir(QStringLiteral("snap-sub"));
    // Format 1 with per-file folders on: the picture goes into a subfolder named after the entry's
    // file name.
    const snapshot::Settings settings{folder, 1, 1, true};

    const Result named = snapshot::save(quadrants(), settings, NameParts{kMarch7, "holiday.mkv", 2, 0});
    ASSERT_EQ(named.status, Result::Status::Saved) << named.error.toStdString();
    EXPECT_EQ(named.path, folder + QStringLiteral("/holiday.mkv/holiday.mkv_2.png"));

    // The folder may exist already.
    const Result again = snapshot::save(quadrants(), settings, NameParts{kMarch7, "holiday.mkv", 2, 0});
    // The second save reuses the subfolder that exists and moves on to " (2)" for the file.
    EXPECT_EQ(again.path, folder + QStringLiteral("/holiday.mkv/holiday.mkv_2 (2).png"));

    // Nothing to name a folder after: the snapshot folder itself, never above it.
    for (const QString &fileName : {QString(), QStringLiteral("-"), QStringLiteral("..")}) {
        SCOPED_TRACE(fileName.toStdString());
        // An empty name, "-" and ".." each give no subfolder, so the file's parent must be the
        // snapshot folder itself.
        const Result plain = snapshot::save(quadrants(), settings, NameParts{kMarch7, fileName, 3, 0});
        ASSERT_EQ(plain.status, Result::Status::Saved);
        EXPECT_EQ(QFileInfo(plain.path).absolutePath(), folder);
    }
}

// Whatever the entry's file name holds, the picture and its folder stay
// inside the snapshot folder.
TEST(Snapshot, FileNamesCannotLeaveTheSnapshotFolder)
{
    const QString root = test::freshDir(QStringLiteral("snap-escape"));
    const QString folder = root + QStringLiteral("/shots");
    // The trailing slash makes the prefix test reject a sibling folder whose name merely starts
    // with "shots".
    const QString inside = QDir(folder).absolutePath() + u'/';
    // Parent references, an absolute path, dot names and a trailing slash, each tried with and
    // without per-file folders and with formats 0 and 1. That makes 32 saves, each with a tiny 8x8
    // image.
    const QString names[] = {"../up.mkv", "a/../../up.mkv", "/tmp/abs.mkv", "..", ".", "sub/..", "../..", "end/"};
    for (const QString &fileName : names)
        for (const bool folders : {false, true})
            for (const int format : {0, 1}) {
                SCOPED_TRACE(fileName.toStdString() + (folders ? ", folders" : "") + ", format "
                             + std::to_string(format));
                const Result r = snapshot::save(quadrants(8, 8), snapshot::Settings{folder, format, 1, folders},
                                                NameParts{kMarch7, fileName, 1, 0});
                ASSERT_EQ(r.status, Result::Status::Saved) << r.error.toStdString();
                const QString saved = QFileInfo(r.path).canonicalFilePath();
                // Canonical paths resolve ".." and symbolic links, so a file that only looks
                // inside by its spelling would fail here.
                EXPECT_TRUE(saved.startsWith(QFileInfo(folder).canonicalFilePath() + u'/')) << saved.toStdString();
                EXPECT_TRUE(QFileInfo(r.path).absoluteFilePath().startsWith(inside)) << r.path.toStdString();
                // After the folder prefix, at most one slash may remain: either a bare file, or
                // one subfolder and a file.
                EXPECT_LE(r.path.mid(inside.size()).count(u'/'), 1) << "at most one folder below";
            }
    // After all 32 saves the root holds only "shots", so nothing was created beside the snapshot
    // folder.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"shots"});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/abs.mkv_1.png")));
}

TEST(Snapshot, NameTooLongForTheFileSystemIsShortened)
{
    const QString folder = test::freshDir(QStringLiteral("snap-long"));
    // 250 bytes, two per character: the index and extension would not fit.
    const QString fileName = QString(125, QChar(0x00e9));
    const snapshot::Settings settings{folder, 1, 1, false};
    const Result first = snapshot::save(quadrants(), settings, NameParts{kMarch7, fileName, 12, 0});
    const Result second = snapshot::save(quadrants(), settings, NameParts{kMarch7, fileName, 12, 0});
    ASSERT_EQ(first.status, Result::Status::Saved) << first.error.toStdString();
    ASSERT_EQ(second.status, Result::Status::Saved) << second.error.toStdString();
    // The second save still gets a different path, so the counter for taken names works on the
    // shortened name too.
    EXPECT_NE(first.path, second.path);
    for (const QString &path : {first.path, second.path}) {
        const QString name = QFileInfo(path).fileName();
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_TRUE(name.endsWith(QLatin1String(".png")));
        // Shortening trims the file-name part but keeps at least its first 100 characters and the
        // extension.
        EXPECT_TRUE(name.startsWith(QString(100, QChar(0x00e9))));
    }
}

TEST(Snapshot, AskUserWritesOnlyWhereChosen)
{
    const QString folder = test::freshDir(QStringLiteral("snap-ask")) + QStringLiteral("/shots");
    // Type 3 asks the user: the Result carries the folder as its path and nothing is written.
    const Result asked = snapshot::save(quadrants(), {folder, 0, 3, false}, NameParts{kMarch7, "clip.mkv", 4, 0});
    EXPECT_EQ(asked.status, Result::Status::AskUser);
    EXPECT_EQ(asked.path, folder);
    EXPECT_TRUE(filesIn(folder).isEmpty());

    // saveAs adds the type's extension to a bare name ("mine" becomes mine.jpg) but keeps one that
    // is already given, even in capitals (other.PNG).
    const Result jpg = snapshot::saveAs(quadrants(), folder + QStringLiteral("/mine"), FileType::Jpg);
    ASSERT_EQ(jpg.status, Result::Status::Saved) << jpg.error.toStdString();
    EXPECT_EQ(jpg.path, folder + QStringLiteral("/mine.jpg"));
    const Result png = snapshot::saveAs(quadrants(), folder + QStringLiteral("/other.PNG"), FileType::Png);
    EXPECT_EQ(png.path, folder + QStringLiteral("/other.PNG"));
    EXPECT_EQ(QImageReader(png.path).format(), QByteArray("png"));
    EXPECT_EQ(filesIn(folder), (QStringList{"mine.jpg", "other.PNG"}));
    // The test expects this BMP saveAs call to report Failed.
    EXPECT_EQ(snapshot::saveAs(quadrants(), folder + QStringLiteral("/x"), FileType::Bmp).status,
              Result::Status::Failed);
}

TEST(Snapshot, FailuresAreReportedNotThrown)
{
    const QString dir = test::freshDir(QStringLiteral("snap-fail"));
    const QString blocker = dir + QStringLiteral("/file");
    test::writeAll(blocker, "x");
    const NameParts parts{kMarch7, "clip.mkv", 4, 0};

    // The folder is a file, or lies below one.
    for (const QString &folder : {blocker, blocker + QStringLiteral("/below")}) {
        // The folder is a plain file or lies below one, so it cannot be created; save must return
        // Failed with a message and not throw.
        const Result result = snapshot::save(quadrants(), {folder, 0, 1, false}, parts);
        EXPECT_EQ(result.status, Result::Status::Failed);
        EXPECT_FALSE(result.error.isEmpty());
    }
    // No frame could be grabbed.
    const Result empty = snapshot::save(QImage(), {dir, 0, 1, false}, parts);
    // A null image, as from a failed grab, also fails.
    EXPECT_EQ(empty.status, Result::Status::Failed);
    // Only the blocker file remains, so none of the failed saves left a partial file.
    EXPECT_EQ(filesIn(dir), QStringList{"file"});
}

TEST(Snapshot, FrameWithPaddedRowsBecomesAnImage)
{
    VideoFrame frame;
    frame.size = QSize(3, 2);
    // bytesPerLine is larger than width * 4, so the conversion must step by bytesPerLine and not
    // by the pixel width.
    frame.bytesPerLine = 16; // 12 bytes of pixels and 4 of padding a row
    // 0x7f fills the padding and the untouched pixels with a known value.
    frame.pixels = QByteArray(32, '\x7f');
    auto put = [&](int x, int y, uchar r, uchar g, uchar b) {
        // Pixels are 4 bytes each, with red, green and blue in bytes 0 to 2. For example, (2, 1)
        // is at offset 1 * 16 + 2 * 4 = 24.
        char *p = frame.pixels.data() + y * frame.bytesPerLine + x * 4;
        p[0] = char(r), p[1] = char(g), p[2] = char(b);
    };
    put(0, 0, 255, 0, 0);
    put(2, 0, 0, 255, 0);
    put(0, 1, 0, 0, 255);
    put(2, 1, 10, 20, 30);
    const QImage image = snapshot::imageFromFrame(frame);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(2, 1), qRgb(10, 20, 30));
    // It owns its pixels.
    frame.pixels.fill('\0');
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));

    frame.pixels.truncate(20);
    // 20 bytes are fewer than two rows need (16 + 12 = 28), and such a frame gives a null image.
    EXPECT_TRUE(snapshot::imageFromFrame(frame).isNull());
}
