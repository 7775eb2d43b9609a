/*
 * Tests cover picture lookup in two places: findCoverFile picks a picture file from a folder by
 * name and extension, and embeddedCoverPicture returns the picture bytes stored in a track's own
 * tag. For the embedded case, one writer per format builds a short tone file and stores the given
 * pictures in that format's tag. The writers use the project's own tag code, the wavpack and
 * ffmpeg tools, or a Python script with mutagen for APE tags. The table test then runs every
 * picture case over every writer and expects the front cover to come back first.
 */
#include "metadata/CoverArt.h"
#include "metadata/FlacTags.h"
#include "metadata/Id3v2Tag.h"
#include "metadata/OggComments.h"
#include "metadata/WavpackTags.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// One folder layout: the file names to create and the name the search must return.
struct CoverCase {
    const char *what;
    QStringList files;
    QString expected; // empty: no picture
};

TEST(CoverArt, SearchOrderOverGeneratedFolders)
{
    // Together the cases fix the order. Names containing cover or front beat any other name. Among
    // those, jpg is tried before png, and .jpeg comes last. Names are sorted within an extension.
    // A name with "back" is taken only when no other picture is present, and a text file never
    // counts.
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
        // A new temporary folder per case, so no case sees another case's files.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString &name : c.files) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The content is one byte, not an image, so the search is expected to go by names
            // only.
            f.write("x");
        }
        const QString found = findCoverFile(dir.path());
        // A case with no expected name must yield a null string; otherwise the result is the full
        // path inside the folder.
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
    // An empty path, like a missing folder, finds nothing.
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
    // setUnicodeCoverPicture reports whether the picture was stored, and saveToFile must report
    // Written for the file to hold it.
    ASSERT_TRUE(tag.setUnicodeCoverPicture(picture));
    ASSERT_EQ(tag.saveToFile(tagged), Id3v2Tag::SaveResult::Written);

    // The bytes come back exactly as stored; the untagged copy and a missing file both give an
    // empty array.
    EXPECT_EQ(embeddedCoverPicture(tagged), picture.data);
    EXPECT_TRUE(embeddedCoverPicture(plain).isEmpty());
    EXPECT_TRUE(embeddedCoverPicture(dir + "/missing.mp3").isEmpty());
}

// A file of the given kind carrying these pictures in its own tag format.
using PictureWriter = bool (*)(const QString &dir, const QList<TagPicture> &pictures, QString &path);

// The FLAC tone gets its pictures through writeFlacEdit with no field changes. With no pictures
// the edit is skipped, so the no-picture case reads an untouched file.
bool flacWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.flac";
    return test::makeTone(path, 0.3, 440) && (pictures.isEmpty() || writeFlacEdit(path, {{}, pictures}));
}

bool wavpackWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.wv";
    const QString wav = dir + "/t.wav";
    // The tone is made as WAV and encoded by the wavpack tool, quietly and overwriting any old
    // output, before the pictures go in.
    return test::makeTone(wav, 0.3, 440) && test::runTool("wavpack", {"-q", "-y", wav, "-o", path})
        && (pictures.isEmpty() || writeWavpackEdit(path, {{}, pictures}));
}

bool mp3With(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.mp3";
    if (!test::makeTone(path, 0.3, 440))
        return false;
    Id3v2Tag tag;
    // Only a file that cannot be opened ends the build; any other load result still leaves a tag
    // to fill.
    if (tag.loadFromFile(path) == Id3v2Tag::LoadResult::CannotOpen)
        return false;
    // Besides the pictures, the tag gets a title frame, and setPictures is called even with an
    // empty list.
    tag.setUnicodeText("TIT2", "t");
    tag.setPictures(pictures);
    return tag.saveToFile(path) == Id3v2Tag::SaveResult::Written;
}

bool oggWith(const QString &path, const QList<TagPicture> &pictures)
{
    // Shared by the Vorbis and Opus writers. No pictures leaves the encoded file as it is;
    // otherwise the comments are read, given the pictures and written back, and the build fails if
    // either step fails.
    if (pictures.isEmpty())
        return true;
    std::optional<OggComments> ogg = readOggComments(path);
    if (!ogg)
        return false;
    ogg->comments.setPictures(pictures);
    return writeOggComments(path, ogg->comments);
}

bool vorbisWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.ogg";
    return test::makeTone(path, 0.3, 440) && oggWith(path, pictures);
}

bool opusWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.opus";
    return test::runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.3", "-c:a", "libopus", path})
        && oggWith(path, pictures);
}

// APE items written by a peer after the given leading bytes.
bool apeTagged(const QString &path, const QByteArray &lead, const QList<TagPicture> &pictures)
{
    // A non-empty lead replaces the file with those bytes first. An empty lead keeps the existing
    // file, so the tag is added to what is already there.
    if (!lead.isEmpty())
        test::writeAll(path, lead);
    // The script builds an APEv2 tag with a Title item and one binary item per name and hex pair
    // in its arguments. Each item's value is "pic.bin", a zero byte and the picture's bytes, and
    // the tag is saved to the path given as the first argument.
    QStringList args{"-c", "import sys\n"
                           "from mutagen.apev2 import APEv2\n"
                           "t = APEv2()\n"
                           "t['Title'] = 'x'\n"
                           "for i in range(2, len(sys.argv), 2):\n"
                           "    t[sys.argv[i]] = b'pic.bin\\x00' + bytes.fromhex(sys.argv[i + 1])\n"
                           "t.save(sys.argv[1])\n",
                     path};
    // Type 3 becomes the front-cover item and every other type the back one, so these formats
    // cannot keep a third kind.
    for (const TagPicture &p : pictures)
        args << QString::fromLatin1(p.type == 3 ? "Cover Art (Front)" : "Cover Art (Back)")
             << QString::fromLatin1(p.data.toHex());
    // The script's output is not checked; the build counts as done when the file exists.
    test::toolOutput(test::python(), args);
    return QFile::exists(path);
}

bool monkeysAudioWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.ape";
    // Four marker bytes and 4000 filler bytes come before the tag the script appends.
    return apeTagged(path, QByteArray("MAC ") + QByteArray(4000, '\x11'), pictures);
}

bool musepackWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    path = dir + "/t.mpc";
    return apeTagged(path, QByteArray("MPCK") + QByteArray(4000, '\x22'), pictures);
}

// An MP3 whose ID3v2 tag has no picture, followed by an APE tag that has.
bool mp3WithApeWith(const QString &dir, const QList<TagPicture> &pictures, QString &path)
{
    // The MP3 is built with an ID3v2 tag holding no picture, and the script then adds the APE tag
    // to the same file.
    return mp3With(dir, {}, path) && apeTagged(path, {}, pictures);
}

TEST(CoverArt, EmbeddedPictureOfEachTagFormatFrontCoverFirst)
{
    // Longer than the back: the APE peer orders items by size.
    const TagPicture front{QByteArray("\xFF\xD8\xFF\xE0 the front, longer than the back"), "image/jpeg", 3, "f"};
    const TagPicture back{QByteArray("\x89PNG\r\n\x1a\n the back"), "image/png", 4, "b"};
    const TagPicture other{QByteArray("GIF89a other"), "image/gif", 0, "o"};
    // anyType marks the writers that keep a picture type other than 3 and 4; the APE-based ones
    // turn every other type into a back cover.
    const struct {
        const char *format;
        PictureWriter make;
        bool anyType; // the format keeps a type other than front and back
    } formats[] = {
        {"FLAC", flacWith, true},          {"WavPack", wavpackWith, true},
        {"MP3", mp3With, true},            {"Monkey's Audio", monkeysAudioWith, false},
        {"Musepack", musepackWith, false}, {"MP3 with an APE tag", mp3WithApeWith, false},
        {"Ogg Vorbis", vorbisWith, true},  {"Ogg Opus", opusWith, true},
    };
    // Each case lists the pictures written, in order, and the bytes the lookup must return: the
    // front cover even when it is written second, otherwise the first picture present.
    const struct {
        const char *what;
        QList<TagPicture> pictures;
        QByteArray expected;
        bool needsAnyType = false;
    } cases[] = {
        {"no picture", {}, {}},
        {"the front cover after a back one", {back, front}, front.data},
        {"only a back cover", {back}, back.data},
        {"no front cover: the first picture", {other, back}, other.data, true},
    };
    for (const auto &format : formats) {
        for (const auto &c : cases) {
            // The last case needs a type-0 picture to be kept, so it is skipped for the APE-based
            // formats.
            if (c.needsAnyType && !format.anyType)
                continue;
            SCOPED_TRACE(std::string(format.format) + ": " + c.what);
            const QString dir = test::freshDir("cover-tags");
            QString path;
            // The file is built anew for each format and case.
            ASSERT_TRUE(format.make(dir, c.pictures, path));
            EXPECT_EQ(embeddedCoverPicture(path), c.expected);
        }
    }
}

} // namespace
} // namespace tavlo
