/*
 * Tests IniFile in two ways: from bytes written to disk with load() and save(), and from lines
 * given to parse() and read back with toLines(). They check that every line ending is read and
 * that quoting, comments, stray lines and repeated keys are handled. They also check typed reads
 * with defaults, that section and key names ignore case, and that sections and keys can be erased.
 * Saving must keep the BOM and encoding the file was read with, write CRLF, turn non-UTF-8 text
 * into UTF-8 and create missing folders.
 */
#include "platform/IniFile.h"
#include "support/TestUtil.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

IniFile loaded(const QByteArray &bytes)
{
    // The bytes are written to ini.path(), so the file lands where load() reads it.
    IniFile ini(test::freshDir("ini") + "/test.ini");
    test::writeAll(ini.path(), bytes);
    // EXPECT instead of ASSERT lets the helper still return the object when loading fails.
    EXPECT_TRUE(ini.load());
    return ini;
}

IniFile parsed(const QStringList &lines)
{
    // There is no path. parse() takes text that has already been split into lines.
    IniFile ini;
    ini.parse(lines);
    return ini;
}

} // namespace

TEST(IniFile, MissingFileGivesDefaults)
{
    IniFile ini(test::freshDir("ini") + "/none.ini");
    // load() returns false for a missing file, and every read then falls back to the default it is
    // given.
    EXPECT_FALSE(ini.load());
    EXPECT_EQ(ini.readInteger("Positions", "Width", 900), 900);
    EXPECT_TRUE(ini.readBool("View", "StatusBar", true));
    EXPECT_EQ(ini.readString("Interface", "Language", "English.lng"), "English.lng");
    EXPECT_FALSE(ini.hasSection("Positions"));
}

TEST(IniFile, ReadsEveryLineEnding)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"CR LF", "[S]\r\nA=1\r\nB=two\r\n"},
        {"LF", "[S]\nA=1\nB=two\n"},
        {"CR", "[S]\rA=1\rB=two\r"},
        {"no final line end", "[S]\r\nA=1\r\nB=two"},
        {"mixed", "[S]\nA=1\r\nB=two\r"},
    };
    // Every ending, including CR alone and a mix, must split into the same two keys in file order.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = loaded(c.bytes);
        EXPECT_EQ(ini.keys("S"), (QStringList{"A", "B"}));
        EXPECT_EQ(ini.readInteger("S", "A", 0), 1);
        EXPECT_EQ(ini.readString("S", "B"), "two");
    }
}

TEST(IniFile, ParsesLinesLikeTheProfileFunctions)
{
    const IniFile ini = parsed({
        "Orphan=before any section",
        "; a comment",
        "[ Main ]",
        "  Plain =  spaced value  ",
        "Double=\"a b \"",
        "Single='x'",
        "Unbalanced=\"open",
        "Inner=say \"hi\"",
        "Equals=a=b;c",
        "Empty=",
        "no equals sign",
        "=no key",
        "Dup=first",
        "dup=second",
        "[Other]",
        "K=v",
    });
    // The orphan key before any header is dropped, and the spaces inside "[ Main ]" are trimmed.
    EXPECT_EQ(ini.sections(), (QStringList{"Main", "Other"}));
    // Lines with no '=' or no key are skipped. "dup" matches "Dup" regardless of case, so only the
    // first spelling is listed.
    EXPECT_EQ(ini.keys("Main"),
              (QStringList{"Plain", "Double", "Single", "Unbalanced", "Inner", "Equals", "Empty", "Dup"}));
    const struct {
        const char *key;
        const char *value;
    } cases[] = {
        {"Plain", "spaced value"}, {"Double", "a b "},    {"Single", "x"},          {"Unbalanced", "\"open"},
        {"Inner", "say \"hi\""},   {"Equals", "a=b;c"},  {"Empty", ""},           {"Dup", "first"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readString("Main", c.key, "default"), QString::fromUtf8(c.value)) << c.key;
    // A key with an empty value exists, unlike "Missing", which falls back to the default.
    EXPECT_TRUE(ini.hasKey("Main", "Empty"));
    EXPECT_EQ(ini.readString("Main", "Missing", "default"), "default");
    EXPECT_EQ(ini.readString("Other", "K"), "v");
}

TEST(IniFile, ReadsNumbersAndFlags)
{
    const IniFile ini = parsed({"[N]", "Dec=42", "Neg=-16777211", "Spaced= 7 ", "Delphi=$1F", "C=0x1f",
                                "Word=abc", "Trailing=12px", "Empty=", "Two=2", "Zero=0"});
    const struct {
        const char *key;
        int expected;
    } integers[] = {
        {"Dec", 42}, {"Neg", -16777211}, {"Spaced", 7}, {"Delphi", 31}, {"C", 31},
        {"Word", -1}, {"Trailing", -1}, {"Empty", -1}, {"Missing", -1},
    };
    for (const auto &c : integers)
        EXPECT_EQ(ini.readInteger("N", c.key, -1), c.expected) << c.key;

    // Any nonzero number reads as true and zero as false.
    EXPECT_TRUE(ini.readBool("N", "Two", false));
    EXPECT_FALSE(ini.readBool("N", "Zero", true));
    // A non-number gives whichever default is passed, so these two calls together show that "abc"
    // is neither true nor false.
    EXPECT_TRUE(ini.readBool("N", "Word", true));
    EXPECT_FALSE(ini.readBool("N", "Word", false));
}

TEST(IniFile, NamesMatchWithoutRegardToCase)
{
    IniFile ini = parsed({"[Interface]", "Language=English.lng"});
    EXPECT_TRUE(ini.hasSection("INTERFACE"));
    EXPECT_EQ(ini.readString("interface", "LANGUAGE"), "English.lng");

    // Writing to an existing key keeps the spelling already in the file ("Interface", "Language").
    ini.writeString("INTERFACE", "language", "Deutsch.lng");
    ini.writeInteger("interface", "Transparency", 10);
    ini.writeBool("Interface", "Grid", true);
    ini.writeBool("Interface", "Snap", false);
    // New keys are added at the end of their section, spelled as given. Bools are written as 1 and
    // 0.
    EXPECT_EQ(ini.toLines(), (QStringList{"[Interface]", "Language=Deutsch.lng", "Transparency=10", "Grid=1", "Snap=0"}));
}

TEST(IniFile, EraseSectionAndDeleteKey)
{
    IniFile ini = parsed({"[Keep]", "A=1", "B=2", "[PlaybackPos]", "File=/a.mp3", "Time=12"});
    // Both names are matched regardless of case. The section goes with all of its keys.
    ini.eraseSection("playbackpos");
    ini.deleteKey("KEEP", "a");
    EXPECT_FALSE(ini.hasSection("PlaybackPos"));
    EXPECT_EQ(ini.readString("PlaybackPos", "File", "none"), "none");
    EXPECT_EQ(ini.toLines(), (QStringList{"[Keep]", "B=2"}));
}

TEST(IniFile, SaveKeepsTheEncodingItWasReadWith)
{
    // The text contains 'ç', so every encoding writes it differently.
    const QString text = QStringLiteral("[Interface]\r\nLanguage=Français.lng\r\n");
    QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
    const struct {
        const char *name;
        QByteArray bom;
        QByteArray body;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"no BOM", "", text.toUtf8(), QStringConverter::Utf8},
        {"UTF-8 BOM", "\xEF\xBB\xBF", text.toUtf8(), QStringConverter::Utf8},
        {"UTF-16 LE BOM", "\xFF\xFE", le.encode(text), QStringConverter::Utf16LE},
        {"UTF-16 BE BOM", "\xFE\xFF", be.encode(text), QStringConverter::Utf16BE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = loaded(c.bom + c.body);
        // The new section is added after the loaded one. The en dash is outside Latin-1 and so
        // tests the encoding.
        ini.writeString("Tray", "Format", QStringLiteral("a% – T%"));
        QString error;
        ASSERT_TRUE(ini.save(&error)) << qPrintable(error);

        const QByteArray bytes = test::readAll(ini.path());
        // The BOM the file was read with is written back.
        ASSERT_TRUE(bytes.startsWith(c.bom));
        QStringDecoder dec(c.encoding);
        const QString written = dec.decode(bytes.mid(c.bom.size()));
        // Saving writes CRLF after every line, including the last one.
        EXPECT_EQ(written, QStringLiteral("[Interface]\r\nLanguage=Français.lng\r\n[Tray]\r\nFormat=a% – T%\r\n"));
    }
}

TEST(IniFile, LegacyFileIsWrittenBackAsUtf8)
{
    // 0xE9 on its own is not valid UTF-8. The test expects it to read as 'é'.
    IniFile ini = loaded("[Associations]\r\nPListName=Caf\xE9\r\n");
    EXPECT_EQ(ini.readString("Associations", "PListName"), QStringLiteral("Café"));
    ASSERT_TRUE(ini.save());
    // The save contains UTF-8 bytes C3 A9 and no BOM.
    EXPECT_EQ(test::readAll(ini.path()), QByteArray("[Associations]\r\nPListName=Caf\xC3\xA9\r\n"));
}

TEST(IniFile, SaveCreatesMissingFolders)
{
    // Neither folder exists before save().
    IniFile ini(test::freshDir("ini") + "/TavloMediaPlayer/deeper/options.ini");
    ini.writeString("S", "K", "v");
    QString error;
    ASSERT_TRUE(ini.save(&error)) << qPrintable(error);
    // A file built only from writes is saved as UTF-8 with no BOM, ending in CRLF.
    EXPECT_EQ(test::readAll(ini.path()), QByteArray("[S]\r\nK=v\r\n"));
}
