#include "metadata/TagEditing.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    out['pictures'] = [[k, 0, len(v.value)] for k, v in t.items() if k.lower().startswith('cover art')]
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
    return QJsonDocument::fromJson(test::toolOutput(test::python(), {QStringLiteral("-c"), QLatin1String(kPeer), path}))
        .object();
}

QStringList peerValues(const QJsonObject &read, const char *field)
{
    QStringList out;
    for (const QJsonValue &v : read.value(QLatin1String(field)).toArray())
        out.append(v.toString());
    return out;
}

QString makeFile(const QString &dir, const QString &name)
{
    const QString path = dir + u'/' + name;
    if (name.endsWith(u".wv")) {
        const QString wav = dir + QStringLiteral("/source.wav");
        if (!test::makeTone(wav, 0.5, 440) || !test::runTool(QStringLiteral("wavpack"), {"-q", "-y", wav, "-o", path}))
            return {};
        QFile::remove(wav);
        return path;
    }
    return test::makeTone(path, 0.5, 440) ? path : QString();
}

EditableTags sample()
{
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

TEST(TagEditing, SavedFieldsAreWhatPeersReadBack)
{
    const QString dir = test::freshDir("tagedit-peers");
    for (const char *name : {"a.mp3", "b.flac", "c.wv"}) {
        SCOPED_TRACE(name);
        const QString path = makeFile(dir, QLatin1String(name));
        ASSERT_FALSE(path.isEmpty());
        const TagsOnFile before = loadTags(path);
        ASSERT_TRUE(before.writable());

        const EditableTags wanted = sample();
        ASSERT_TRUE(saveTags(path, wanted));
        const QJsonObject read = peerRead(path);
        EXPECT_EQ(peerValues(read, "title"), QStringList{wanted.title});
        EXPECT_EQ(peerValues(read, "artist"), QStringList{wanted.artist});
        EXPECT_EQ(peerValues(read, "album"), QStringList{wanted.album});
        EXPECT_EQ(peerValues(read, "year"), QStringList{wanted.year});
        EXPECT_EQ(peerValues(read, "genre"), QStringList{wanted.genre});
        EXPECT_EQ(peerValues(read, "track"), QStringList{wanted.track});
        EXPECT_EQ(peerValues(read, "comment"), QStringList{wanted.comment});

        const TagsOnFile after = loadTags(path);
        EXPECT_EQ(after.format, before.format);
        EXPECT_EQ(after.tags.title, wanted.title);
        EXPECT_EQ(after.tags.comment, wanted.comment);
        EXPECT_EQ(after.tags.genre, wanted.genre);
    }
}

TEST(TagEditing, AnEmptyCommentKeepsAnMp3sCommentFrame)
{
    const QString dir = test::freshDir("tagedit-comm");
    const QString path = makeFile(dir, QStringLiteral("a.mp3"));
    ASSERT_FALSE(path.isEmpty());
    EditableTags t = sample();
    ASSERT_TRUE(saveTags(path, t));
    t.comment.clear();
    t.title = QStringLiteral("Renamed");
    ASSERT_TRUE(saveTags(path, t));
    const TagsOnFile after = loadTags(path);
    EXPECT_EQ(after.tags.title, "Renamed");
    EXPECT_EQ(after.tags.comment, sample().comment);
}

TEST(TagEditing, AFullDiskLeavesEveryFormatByteForByte)
{
    const QString dir = test::freshDir("tagedit-full");
    for (const char *name : {"a.mp3", "b.flac", "c.wv"}) {
        SCOPED_TRACE(name);
        const QString path = makeFile(dir, QLatin1String(name));
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(saveTags(path, sample()));
        const QByteArray before = test::readAll(path);
        EditableTags grown = sample();
        grown.comment = QString(20000, u'x');
        bool saved = true;
        {
            test::FileSizeLimit limited(before.size());
            ASSERT_TRUE(limited.active());
            saved = saveTags(path, grown);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(test::readAll(path), before);
    }
    // No staging copy is left beside them.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.mp3", "b.flac", "c.wv"}));
}

TEST(TagEditing, FormatsWithoutAWriterAreShownButNotSaved)
{
    const QString dir = test::freshDir("tagedit-readonly");
    const QString path = dir + QStringLiteral("/a.m4a");
    ASSERT_TRUE(test::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=d=0.3", "-metadata",
                                                         "title=Shown Only", "-metadata", "comment=Kept", path}));
    const QByteArray before = test::readAll(path);
    const TagsOnFile read = loadTags(path);
    EXPECT_EQ(read.format, TagFormat::ReadOnly);
    EXPECT_FALSE(read.writable());
    EXPECT_EQ(read.tags.title, "Shown Only");
    EXPECT_EQ(read.tags.comment, "Kept");
    EXPECT_FALSE(saveTags(path, sample()));
    EXPECT_EQ(test::readAll(path), before);

    EXPECT_EQ(loadTags(dir + QStringLiteral("/missing.mp3")).format, TagFormat::None);
    EXPECT_FALSE(saveTags(dir + QStringLiteral("/missing.mp3"), sample()));
}

TEST(TagEditing, SeveralValuesSplitAtTheSeparator)
{
    EXPECT_EQ(splitValues(QStringLiteral("A; B;  C ; ")), QStringList({"A", "B", "C"}));
    EXPECT_EQ(splitValues(QStringLiteral("R;B")), QStringList({"R;B"}));
    EXPECT_EQ(splitValues(QStringLiteral("AC/DC")), QStringList({"AC/DC"}));
    EXPECT_TRUE(splitValues(QStringLiteral("  ")).isEmpty());
}

} // namespace
} // namespace tavlo
