/*
 * Tests reading and writing text files and replacing files atomically. Decoding goes by byte-order
 * mark and falls back to Windows-1252; lines split on any line end and are written back with CRLF;
 * files round-trip in each encoding. Replacing a file must keep its permissions and leave no
 * temporary file, and a staged file changes nothing until it is committed. Helpers build UTF-16
 * bytes, read permission bits and list a folder's files, hidden ones included.
 */
#include "platform/AtomicFile.h"
#include "platform/TextFile.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavlo;

namespace {

const QString kNonAscii = QStringLiteral("Grüße – 日本 €");

// The encoder writes no byte-order mark, so the cases below add it themselves.
QByteArray utf16(const QString &text, QStringConverter::Encoding e)
{
    QStringEncoder enc(e);
    return enc.encode(text);
}

mode_t modeOf(const QString &path)
{
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

QStringList entriesOf(const QString &dir)
{
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot still
    // shows up.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(TextFile, DecodesByByteOrderMarkOrFallsBackTo1252)
{
    // UTF-8 without a mark is decoded as UTF-8 but reported as System. Bytes that are not valid
    // UTF-8 are read as Windows-1252.
    const struct {
        const char *name;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    } cases[] = {
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + kNonAscii.toUtf8(), TextEncoding::Utf8Bom, kNonAscii},
        {"UTF-16 LE BOM", QByteArray("\xFF\xFE") + utf16(kNonAscii, QStringConverter::Utf16LE),
         TextEncoding::Utf16LE, kNonAscii},
        {"UTF-16 BE BOM", QByteArray("\xFE\xFF") + utf16(kNonAscii, QStringConverter::Utf16BE),
         TextEncoding::Utf16BE, kNonAscii},
        {"UTF-8 without BOM", kNonAscii.toUtf8(), TextEncoding::System, kNonAscii},
        {"invalid UTF-8", QByteArray("Caf\xE9"), TextEncoding::System, QStringLiteral("Café")},
        {"1252-only byte", QByteArray("\x80 5, \x93quoted\x94"), TextEncoding::System,
         QStringLiteral("€ 5, “quoted”")},
        {"empty", QByteArray(), TextEncoding::System, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A decoder that never sets the encoding would fail every case except the big-endian one.
        TextEncoding detected = TextEncoding::Utf16BE;
        EXPECT_EQ(decodeText(c.bytes, &detected), c.text);
        EXPECT_EQ(detected, c.encoding);
    }
}

TEST(TextFile, SplitsOnEveryLineEnd)
{
    // CR, LF and CRLF each end one line, while CR CR LF and LF CR are two ends with an empty line
    // between. A final end adds no empty line, so a lone CRLF is one empty line and empty text
    // gives no lines.
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
    };
    for (const auto &c : cases) {
        // Line ends are shown escaped so that the trace stays on one line.
        SCOPED_TRACE(QString::fromLatin1(c.text).replace("\r", "\\r").replace("\n", "\\n").toStdString());
        EXPECT_EQ(splitLines(QString::fromLatin1(c.text)), c.lines);
    }
}

TEST(TextFile, EncodesEveryLineWithCrLf)
{
    const QStringList lines = {"[S]", "K=Ü"};
    // System writes UTF-8 without a mark, and the last line gets CRLF too.
    EXPECT_EQ(encodeLines(lines, TextEncoding::System), QByteArray("[S]\r\nK=\xC3\x9C\r\n"));
    EXPECT_EQ(encodeLines(lines, TextEncoding::Utf8Bom), QByteArray("\xEF\xBB\xBF[S]\r\nK=\xC3\x9C\r\n"));
    // The length 8 must be given because the bytes contain zeros: a two-byte mark plus three
    // two-byte units.
    EXPECT_EQ(encodeLines({"A"}, TextEncoding::Utf16LE), QByteArray("\xFF\xFE" "A\0\r\0\n\0", 8));
    EXPECT_EQ(encodeLines({"A"}, TextEncoding::Utf16BE), QByteArray("\xFE\xFF" "\0A\0\r\0\n", 8));
    EXPECT_EQ(encodeLines({}, TextEncoding::System), QByteArray());
}

TEST(TextFile, RoundTripsThroughAFileInEachEncoding)
{
    const QString dir = test::freshDir("text");
    const QStringList lines = {kNonAscii, "", "last"};
    // The same path is rewritten in each encoding, so every write replaces a file written in
    // another encoding. The empty middle line must survive each time.
    for (TextEncoding e : {TextEncoding::System, TextEncoding::Utf8Bom, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        SCOPED_TRACE(int(e));
        const QString path = dir + "/round.txt";
        QString error;
        ASSERT_TRUE(writeTextFile(path, lines, e, &error)) << qPrintable(error);
        const auto doc = readTextFile(path);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->lines, lines);
        EXPECT_EQ(doc->encoding, e);
    }
    // A missing file gives a result that converts to false.
    EXPECT_FALSE(readTextFile(dir + "/missing.txt"));
}

TEST(AtomicFile, ReplacingKeepsPermissionsAndLeavesNoTemporaryFile)
{
    const QString dir = test::freshDir("atomic");
    const QString path = dir + "/options.ini";
    test::writeAll(path, "old");
    // 0640 differs from the usual mode for a new file, so a replace that lost it would show.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    QString error;
    ASSERT_TRUE(writeFileAtomic(path, "new content", &error)) << qPrintable(error);
    EXPECT_EQ(test::readAll(path), "new content");
    EXPECT_EQ(modeOf(path), mode_t(0640));
    EXPECT_EQ(entriesOf(dir), QStringList{"options.ini"});

    // A new file gets the usual mode, not the temporary file's private one.
    const QString fresh = dir + "/fresh.ini";
    ASSERT_TRUE(writeFileAtomic(fresh, "x", &error)) << qPrintable(error);
    // The umask can only be read by setting it, so it is set to 0 and restored at once. With umask
    // 022 the expected mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), mode_t(0666 & ~mask));
}

TEST(AtomicFile, FailedReplaceReportsAndCleansUp)
{
    // A folder where the file should be cannot be replaced by a rename.
    const QString dir = test::freshDir("atomic");
    const QString path = dir + "/taken";
    // The folder has something inside, so renaming a file onto it fails.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));

    QString error;
    EXPECT_FALSE(writeFileAtomic(path, "data", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    // entriesOf lists files only, so taken does not appear, and an empty list means no temporary
    // file stayed behind.
    EXPECT_EQ(entriesOf(dir), QStringList{});
}

TEST(AtomicFile, StagedFileTakesEffectOnlyOnCommit)
{
    const QString dir = test::freshDir("staged");
    const QString path = dir + "/list.tvl";
    test::writeAll(path, "before");
    {
        // Leaving the scope without commit must keep the old content and leave no staged file in
        // the folder.
        StagedFile staged(path);
        ASSERT_TRUE(staged.write("abandoned"));
        EXPECT_EQ(test::readAll(path), "before");
    }
    EXPECT_EQ(test::readAll(path), "before");
    EXPECT_EQ(entriesOf(dir), QStringList{"list.tvl"});

    StagedFile staged(path);
    ASSERT_TRUE(staged.write("after"));
    ASSERT_TRUE(staged.commit());
    EXPECT_EQ(test::readAll(path), "after");
    EXPECT_EQ(entriesOf(dir), QStringList{"list.tvl"});
    QString error;
    EXPECT_FALSE(staged.commit(&error)) << "a second commit has nothing to put in place";
    EXPECT_FALSE(error.isEmpty());
}
