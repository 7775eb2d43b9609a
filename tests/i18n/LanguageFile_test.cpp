// Language files as the player reads them: their encodings, sections and
// keys, the message table and the list of files a folder offers.
#include "i18n/Language.h"
#include "i18n/LanguageFile.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

const QString kGerman = QStringLiteral("[MENU]\r\nPlay1=Wiedergabe \u00fcber \u00c4nderung\r\n[HINT]\r\nPrice=5 \u20ac\r\n");

QByteArray encoded(const char *codec, bool bom)
{
    QStringEncoder encoder(codec, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(kGerman);
}

struct EncodingCase {
    const char *name;
    QByteArray bytes;
};

} // namespace

TEST(LanguageFile, ReadsEveryEncodingAFileMayComeIn)
{
    const EncodingCase cases[] = {
        {"UTF-16 little-endian with a mark", encoded("UTF-16LE", true)},
        {"UTF-16 big-endian with a mark", encoded("UTF-16BE", true)},
        {"UTF-8 with a mark", encoded("UTF-8", true)},
        {"UTF-8 without a mark", encoded("UTF-8", false)},
        {"Windows-1252", encoded("windows-1252", false)},
    };
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = test::freshDir(QStringLiteral("enc")) + QStringLiteral("/x.lng");
        test::writeAll(path, c.bytes);
        const LanguageFile file = LanguageFile::read(path);
        EXPECT_EQ(file.text("MENU", "Play1"), QStringLiteral("Wiedergabe \u00fcber \u00c4nderung"));
        EXPECT_EQ(file.text("HINT", "Price"), QStringLiteral("5 \u20ac"));
    }
    // The 8-bit reading only where the bytes are not UTF-8: "Ã¼" is two
    // Windows-1252 letters but one valid UTF-8 letter.
    EXPECT_EQ(decodeLanguageText("\xC3\xBC"), QStringLiteral("\u00fc"));
    EXPECT_EQ(decodeLanguageText("\xFC\xE4"), QStringLiteral("\u00fc\u00e4"));
}

TEST(LanguageFile, MissingFileSectionOrKeyLeavesTheCurrentText)
{
    const LanguageFile none = LanguageFile::read(test::sandbox() + QStringLiteral("/no/such.lng"));
    EXPECT_FALSE(none.text("MENU", "Play1").has_value());
    EXPECT_EQ(none.text("MENU", "Play1", "Play"), "Play");
    EXPECT_EQ(none.author(), QString());

    const LanguageFile some = LanguageFile::fromBytes("[menu]\nplay1=Spielen\n[FILE]\nAUTHOR=Someone\n");
    EXPECT_EQ(some.text("MENU", "Play1", "Play"), "Spielen"); // names match regardless of case
    EXPECT_EQ(some.text("MENU", "Stop1", "Stop"), "Stop");
    EXPECT_EQ(some.text("HINT", "Play1", "Play"), "Play");
    EXPECT_EQ(some.author(), "Someone");
}

TEST(Language, MessagesComeFromTheFileAndShowADashWhenMissing)
{
    Language language(test::freshDir(QStringLiteral("msg")));
    EXPECT_EQ(language.message(4), "-"); // before any file
    language.applyFile("A.lng", LanguageFile::fromBytes("[MSG]\n0=Zero\n4=Open a DVD folder\n19=Last\n20=Beyond\n"));
    EXPECT_EQ(language.message(0), "Zero");
    EXPECT_EQ(language.message(4), "Open a DVD folder");
    EXPECT_EQ(language.message(19), "Last");
    EXPECT_EQ(language.message(5), "-");
    EXPECT_EQ(language.message(20), "-");
    EXPECT_EQ(language.message(-1), "-");
    // A file without the message replaces an earlier text with the dash.
    language.applyFile("B.lng", LanguageFile::fromBytes("[MSG]\n5=Five\n"));
    EXPECT_EQ(language.message(4), "-");
    EXPECT_EQ(language.message(5), "Five");
}

TEST(Language, HotKeyNamesReplaceAllButTheLastRow)
{
    Language language(test::freshDir(QStringLiteral("hk")));
    language.applyFile("A.lng", LanguageFile::fromBytes("[HOTKEYACTION]\n0=Info\n75=Rechts\n76=Aktuell\n"));
    EXPECT_EQ(language.hotKeyActionName(0, "About"), "Info");
    EXPECT_EQ(language.hotKeyActionName(75, "T-Right"), "Rechts");
    EXPECT_EQ(language.hotKeyActionName(76, "Show Current"), "Show Current");
    EXPECT_EQ(language.hotKeyActionName(1, "Open File(s)"), "Open File(s)");
}

TEST(Language, ListsTheFolderSortedWithAuthorsAndNamesTheFileOfAnEntry)
{
    const QString dir = test::freshDir(QStringLiteral("list"));
    Language empty(dir);
    EXPECT_TRUE(empty.entries().isEmpty());

    test::writeAll(dir + "/German.lng", "[FILE]\r\nAUTHOR=Tavlo team\r\n");
    test::writeAll(dir + "/Catalan.lng", "[MENU]\r\nPlay1=Reprodueix\r\n");
    test::writeAll(dir + "/notes.txt", "[FILE]\r\nAUTHOR=nobody\r\n");
    Language language(dir);
    EXPECT_EQ(language.entries(), QStringList({"Catalan.lng ", "German.lng Tavlo team"}));

    EXPECT_EQ(Language::fileNameOf("German.lng Tavlo team"), "German.lng");
    // A dot before the extension cuts the name three letters after it: a
    // file that does not exist, which leaves every text as it is.
    EXPECT_EQ(Language::fileNameOf("Pt.BR.lng Someone"), "Pt.BR.");

    language.apply("German.lng");
    EXPECT_EQ(language.currentEntry(), "German.lng Tavlo team");
    const int before = language.generation();
    language.apply("Pt.BR.");
    EXPECT_GT(language.generation(), before);
    EXPECT_EQ(language.currentEntry(), "Pt.BR. ");
}
