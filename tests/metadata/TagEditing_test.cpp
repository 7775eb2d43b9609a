/*
 * Checks tag editing against files made by real encoders. saveTags writes each writable format,
 * then mutagen, run through Python with the kPeer script, reads the result back as an independent
 * reader before loadTags reads it again. makeFile builds the files, and kWritable lists each
 * format with how it keeps several values. Other tests check that a save that cannot finish,
 * whether stopped by a file size limit or by a killed process, leaves the file byte for byte as it
 * was. They also check that clearing everything drops an MP3's tag, that read-only formats are
 * shown but not written, and how splitValues cuts a field.
 */
#include "metadata/Id3v2Tag.h"
#include "metadata/TagEditing.h"
#include "support/TestUtil.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// What mutagen reads back: each field's values, and the pictures as
// [mime, type, bytes].
constexpr const char *kPeer = R"(import sys, json, base64, mutagen
from mutagen.id3 import ID3
from mutagen.apev2 import APEv2
from mutagen.flac import Picture
p = sys.argv[1]
names = ['title', 'artist', 'album', 'year', 'genre', 'track', 'comment']
out = {}
if p.endswith('.mp3'):
    t = ID3(p, translate=False)
    ids = ['TIT2', 'TPE1', 'TALB', 'TDRC+TYER', 'TCON', 'TRCK', 'COMM']
    for n, i in zip(names, ids):
        out[n] = [str(x) for part in i.split('+') for fr in t.getall(part) for x in fr.text]
    out['pictures'] = [[a.mime, int(a.type), len(a.data)] for a in t.getall('APIC')]
    out['version'] = t.version[1]
elif p.endswith('.wv'):
    t = APEv2(p)
    keys = ['Title', 'Artist', 'Album', 'Year', 'Genre', 'Track', 'Comment']
    for n, k in zip(names, keys):
        out[n] = list(t[k]) if k in t else []
    out['pictures'] = [[k, 0, len(v.value.split(b'\x00', 1)[1])] for k, v in t.items() if k.lower().startswith('cover art')]
else:
    f = mutagen.File(p)
    keys = ['title', 'artist', 'album', 'date', 'genre', 'tracknumber', 'comment']
    for n, k in zip(names, keys):
        out[n] = list(f.tags.get(k, [])) if f.tags else []
    if hasattr(f, 'pictures'):
        pics = f.pictures
    else:
        pics = [Picture(base64.b64decode(v)) for v in (f.tags.get('metadata_block_picture', []) if f.tags else [])]
    out['pictures'] = [[x.mime, int(x.type), len(x.data)] for x in pics]
print(json.dumps(out))
)";

QJsonObject peerRead(const QString &path)
{
    // Runs the script over one file and parses what it prints. If the output is not a JSON object,
    // object() is empty and every field's list comes out empty, so the checks fail instead of
    // crashing.
    return QJsonDocument::fromJson(test::toolOutput(test::python(), {QStringLiteral("-c"), QLatin1String(kPeer), path}))
        .object();
}

QStringList peerValues(const QJsonObject &read, const char *field)
{
    QStringList out;
    // A missing field is an undefined value whose toArray() is empty, so absent fields and fields
    // without values both give an empty list.
    for (const QJsonValue &v : read.value(QLatin1String(field)).toArray())
        out.append(v.toString());
    return out;
}

// A short tone of the kind the name's extension says; "-23"/"-24" before it
// gives an MP3 whose tag is ID3v2.3 or 2.4.
QString makeFile(const QString &dir, const QString &name)
{
    // Each branch returns an empty string when a tool fails, and every caller checks for that with
    // ASSERT_FALSE. A plain ".mp3" name, as in a.mp3, falls through to test::makeTone.
    const QString path = dir + u'/' + name;
    if (name.endsWith(u".wv")) {
        const QString wav = dir + QStringLiteral("/source.wav");
        if (!test::makeTone(wav, 0.5, 440) || !test::runTool(QStringLiteral("wavpack"), {"-q", "-y", wav, "-o", path}))
            return {};
        QFile::remove(wav);
        return path;
    }
    if (name.endsWith(u".opus"))
        return test::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.5", "-c:a",
                                                        "libopus", path})
                   ? path
                   : QString();
    // FFmpeg writes the MP3 with no ID3v2 tag at all. Mutagen then adds one holding a single title
    // frame, "old", at the version the name asks for, so a save has to update a tag that already
    // has that version.
    if (name.endsWith(u"-23.mp3") || name.endsWith(u"-24.mp3")) {
        if (!test::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.5", "-write_id3v2",
                                                      "0", "-c:a", "libmp3lame", path}))
            return {};
        const QString version = name.endsWith(u"-23.mp3") ? QStringLiteral("3") : QStringLiteral("4");
        return test::runTool(test::python(),
                             {"-c",
                              "import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3()\n"
                              "t.add(TIT2(encoding=3, text=['old']))\nt.save(sys.argv[1], v2_version=int(sys.argv[2]))",
                              path, version})
                   ? path
                   : QString();
    }
    return test::makeTone(path, 0.5, 440) ? path : QString();
}

TagPicture pngPicture(int width, int height)
{
    // A solid image encoded as PNG in memory. Only its byte count is compared with the peer's, so
    // any size works. The returned fields go in TagPicture's order: the bytes, the MIME type, a
    // type number and an empty text.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes, QStringLiteral("image/png"), 3, QString()};
}

EditableTags sample()
{
    // Non-Latin script, accented letters, a dash and a comment with a line break all have to
    // survive the round trip, and the track keeps its "3/10" form.
    EditableTags t;
    t.title = QStringLiteral("Übergang – 北京");
    t.artist = QStringLiteral("Sigur Rós");
    t.album = QStringLiteral("Ágætis byrjun");
    t.year = QStringLiteral("1999");
    t.genre = QStringLiteral("Post-Rock");
    t.track = QStringLiteral("3/10");
    t.comment = QStringLiteral("first line\nzweite Zeile – ü");
    return t;
}

struct FormatCase {
    const char *name;
    TagFormat format;
    bool severalApart; // several values stay apart; otherwise they are one text
};
const FormatCase kWritable[] = {
    {"a-23.mp3", TagFormat::Id3v2, false}, {"a-24.mp3", TagFormat::Id3v2, true}, {"b.flac", TagFormat::Flac, true},
    {"c.wv", TagFormat::Wavpack, true},    {"d.ogg", TagFormat::Vorbis, true},   {"e.opus", TagFormat::Opus, true},
};

TEST(TagEditing, SavedFieldsAndPicturesAreWhatPeersReadBack)
{
    const QString dir = test::freshDir("tagedit-peers");
    for (const FormatCase &c : kWritable) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(dir, QLatin1String(c.name));
        ASSERT_FALSE(path.isEmpty());
        const TagsOnFile before = loadTags(path);
        EXPECT_EQ(before.format, c.format);
        // An ASSERT here ends the whole test, not just this format.
        ASSERT_TRUE(before.writable());

        EditableTags wanted = sample();
        // A semicolon followed by a space is where splitValues cuts, so this artist becomes two
        // values where the format allows it.
        wanted.artist = QStringLiteral("Sigur Rós; Jónsi");
        wanted.pictures = {pngPicture(8, 5)};
        ASSERT_TRUE(saveTags(path, wanted));
        const QJsonObject read = peerRead(path);
        EXPECT_EQ(peerValues(read, "title"), QStringList{wanted.title});
        EXPECT_EQ(peerValues(read, "artist"),
                  c.severalApart ? QStringList({"Sigur Rós", "Jónsi"}) : QStringList{wanted.artist});
        EXPECT_EQ(peerValues(read, "album"), QStringList{wanted.album});
        EXPECT_EQ(peerValues(read, "year"), QStringList{wanted.year});
        EXPECT_EQ(peerValues(read, "genre"), QStringList{wanted.genre});
        EXPECT_EQ(peerValues(read, "track"), QStringList{wanted.track});
        EXPECT_EQ(peerValues(read, "comment"), QStringList{wanted.comment});
        const QJsonArray pictures = read.value(QLatin1String("pictures")).toArray();
        ASSERT_EQ(pictures.size(), 1);
        // Index 2 of each [mime, type, bytes] entry is the picture's byte count.
        EXPECT_EQ(pictures[0].toArray()[2].toInt(), wanted.pictures[0].data.size());
        if (c.format == TagFormat::Id3v2) {
            // The name tells which version makeFile wrote: "-24" means 2.4, anything else 2.3.
            const int version = QLatin1String(c.name).contains(QLatin1String("-24")) ? 4 : 3;
            EXPECT_EQ(read.value(QLatin1String("version")).toInt(), version) << "the tag keeps its version";
        }

        // Read back by this code, the separate values are joined again into the same "Sigur Rós;
        // Jónsi" text that was saved, for every format.
        const TagsOnFile after = loadTags(path);
        EXPECT_EQ(after.format, before.format);
        EXPECT_EQ(after.tags.title, wanted.title);
        EXPECT_EQ(after.tags.artist, wanted.artist);
        EXPECT_EQ(after.tags.comment, wanted.comment);
        ASSERT_EQ(after.tags.pictures.size(), 1);
        EXPECT_EQ(after.tags.pictures[0].data, wanted.pictures[0].data);

        // Taking the picture out and emptying a field remove them.
        EditableTags fewer = after.tags;
        fewer.pictures.clear();
        fewer.album.clear();
        ASSERT_TRUE(saveTags(path, fewer));
        const QJsonObject again = peerRead(path);
        EXPECT_TRUE(again.value(QLatin1String("pictures")).toArray().isEmpty());
        EXPECT_TRUE(peerValues(again, "album").isEmpty());
        EXPECT_EQ(peerValues(again, "title"), QStringList{wanted.title});
    }
}

TEST(TagEditing, AnEmptyCommentKeepsAnMp3sCommentFrame)
{
    const QString dir = test::freshDir("tagedit-comm");
    const QString path = makeFile(dir, QStringLiteral("a.mp3"));
    ASSERT_FALSE(path.isEmpty());
    // The first save writes sample()'s comment. The second clears only the comment box and renames
    // the title, and loadTags must still find the first comment.
    EditableTags t = sample();
    ASSERT_TRUE(saveTags(path, t));
    t.comment.clear();
    t.title = QStringLiteral("Renamed");
    ASSERT_TRUE(saveTags(path, t));
    const TagsOnFile after = loadTags(path);
    EXPECT_EQ(after.tags.title, "Renamed");
    EXPECT_EQ(after.tags.comment, sample().comment);
}

TEST(TagEditing, AFullDiskOrAKilledSaveLeavesEveryFormatByteForByte)
{
    const QString dir = test::freshDir("tagedit-full");
    for (const FormatCase &c : kWritable) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(dir, QLatin1String(c.name));
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(saveTags(path, sample()));
        const QByteArray before = test::readAll(path);
        EditableTags grown = sample();
        // The comment grows to 20000 characters, so the saved file would be larger than before.
        // With the size limit set to the current size no write can go past it, so saveTags must
        // fail and leave the file unchanged.
        grown.comment = QString(20000, u'x');
        bool saved = true;
        {
            // The limit holds only inside this block, so the file is read back after it has been
            // lifted.
            test::FileSizeLimit limited(before.size());
            ASSERT_TRUE(limited.active());
            saved = saveTags(path, grown);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(test::readAll(path), before);

        // A process killed part way through a save: the kernel stops it when
        // one of its files reaches the limit, early in the staging copy or
        // late, once most of the grown file is written.
        for (const qint64 limit : {qint64(4096), before.size() + 10000}) {
            SCOPED_TRACE(limit);
            QProcess peer;
            peer.start(QStringLiteral(TAVLO_TEST_PEERS_DIR "/peer_tagsave"), {path, QString::number(limit)});
            ASSERT_TRUE(peer.waitForFinished(60000));
            // CrashExit means the peer was ended by a signal rather than by returning. The exit
            // code is printed to show a normal return when one happens.
            EXPECT_EQ(peer.exitStatus(), QProcess::CrashExit) << "exit code " << peer.exitCode();
            EXPECT_EQ(test::readAll(path), before);
        }
    }
}

TEST(TagEditing, AnMp3WithEverythingClearedGoesWithoutATag)
{
    const QString dir = test::freshDir("tagedit-cleared");
    const QString path = makeFile(dir, QStringLiteral("a-24.mp3"));
    ASSERT_FALSE(path.isEmpty());
    EditableTags t = sample();
    t.comment.clear(); // a comment frame stays when the box is empty
    // A picture gives the tag a frame besides the text ones, so the later save has to drop that as
    // well.
    t.pictures = {pngPicture(4, 4)};
    ASSERT_TRUE(saveTags(path, t));
    Id3v2Tag tag;
    ASSERT_EQ(tag.loadFromFile(path), Id3v2Tag::LoadResult::Loaded);
    // The audio starts after the 10-byte header and the tag.size() bytes that follow it.
    const QByteArray audio = test::readAll(path).mid(10 + qint64(tag.size()));

    ASSERT_TRUE(saveTags(path, EditableTags{}));
    // With every field empty the tag goes entirely: the file is exactly the audio, with no header
    // or padding left in front of it.
    EXPECT_EQ(test::readAll(path), audio);
    EXPECT_EQ(loadTags(path).tags, EditableTags{});
}

TEST(TagEditing, FormatsWithoutAWriterAreShownButNotSaved)
{
    const QString dir = test::freshDir("tagedit-readonly");
    const QString path = dir + QStringLiteral("/a.m4a");
    ASSERT_TRUE(test::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.3", "-metadata",
                                                         "title=Shown Only", "-metadata", "comment=Kept", path}));
    const QByteArray before = test::readAll(path);
    // M4A has a reader here but no writer. Its tags load, and saveTags refuses without touching
    // the bytes.
    const TagsOnFile read = loadTags(path);
    EXPECT_EQ(read.format, TagFormat::ReadOnly);
    EXPECT_FALSE(read.writable());
    EXPECT_EQ(read.tags.title, "Shown Only");
    EXPECT_EQ(read.tags.comment, "Kept");
    EXPECT_FALSE(saveTags(path, sample()));
    EXPECT_EQ(test::readAll(path), before);

    // A missing file has no format at all, and saving to it fails.
    EXPECT_EQ(loadTags(dir + QStringLiteral("/missing.mp3")).format, TagFormat::None);
    EXPECT_FALSE(saveTags(dir + QStringLiteral("/missing.mp3"), sample()));
}

TEST(TagEditing, SeveralValuesSplitAtTheSeparator)
{
    // A semicolon splits only where a space follows it, as "R;B" shows. Pieces are trimmed and
    // empty ones dropped, so the trailing "; " adds nothing and a blank text gives no values. A
    // slash does not split.
    EXPECT_EQ(splitValues(QStringLiteral("A; B;  C ; ")), QStringList({"A", "B", "C"}));
    EXPECT_EQ(splitValues(QStringLiteral("R;B")), QStringList({"R;B"}));
    EXPECT_EQ(splitValues(QStringLiteral("AC/DC")), QStringList({"AC/DC"}));
    EXPECT_TRUE(splitValues(QStringLiteral("  ")).isEmpty());
}

} // namespace
} // namespace tavlo
