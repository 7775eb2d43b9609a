// DVDs from a folder or a drive location, their chapters and menus, and the
// bookmark kept at Stop, through the services with the real DVD source.
#include "app/CommandDispatcher.h"
#include "app/Commands.h"
#include "app/DvdBookmark.h"
#include "app/DvdCommands.h"
#include "app/HandOverReceiver.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "playback/DiscNavigation.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/DvdFolder.h"
#include "support/TestUtil.h"
#include "video/DvdDisc.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tavlo;

namespace {

// Upper bound in milliseconds for every wait in this file. Playback decodes the authored disc for
// real, so titles, chapters and positions arrive some time after the command that asks for them.
constexpr int kPatienceMs = 30000;

// Every refusal and error lands in errors, and every question in questions. confirm replies with
// answer, so a test sets answer before the call that asks; it starts as false.
struct KeptPrompts final : UserPrompts {
    QStringList errors;
    QStringList questions;
    bool answer = false;
    void refuse(const QString &text) override { errors << text; }
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &question) override
    {
        questions << question;
        return answer;
    }
};

// One authored disc serves every test of the run: authoring takes seconds.
const QString &dvdFolder()
{
    // A function-local static is built on the first call and then shared. If authoring fails it
    // stays empty for the whole run, which is why each test first asserts that it is not empty.
    static const QString folder = test::makeDvdFolder(test::freshDir("dvd-authored"));
    return folder;
}

struct Dvd {
    Dvd()
    {
        // Removed before these services are built, so a bookmark left by an earlier test or run
        // cannot make an opened disc resume.
        QFile::remove(bookmarkFile());
        s = std::make_unique<Services>(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        // Both outputs go to fakesink. With sync=true it still follows the clock, so positions
        // advance at real pace and the millisecond waits below mean something.
        s->player().setVideoSinkOverride("fakesink sync=true", "fakesink sync=true");
        s->setPrompts(&prompts);
    }
    ~Dvd() { s->setPrompts(nullptr); }
    static QString bookmarkFile() { return paths::dataFolder() + "/DVD.bmk"; }
    Player &player() { return s->player(); }
    // With no disc this gives -1 for title, chapter and time, so a wait for title 0 stays false
    // instead of dereferencing null.
    DiscPlace place() { return player().disc() ? player().disc()->place() : DiscPlace{-1, -1, -1}; }
    // The menu's buttons answer once its navigation data has come in: the
    // click is given until the title it leads to plays.
    bool choose(QPointF button, int title)
    {
        // The click is sent again on every poll of waitFor. It returns true only once the wanted
        // title plays, so clicks made before the menu's buttons arrive are simply repeated.
        if (DiscNavigation *disc = player().disc())
            disc->clickAt(button);
        return place().title == title;
    }
    // Commands go through the same dispatcher that menu items and keys use.
    void perform(Command c) { s->commands().perform(c); }
    // Used as the failure message of each wait: the disc place plus the player's position and
    // length.
    std::string where()
    {
        const DiscPlace p = place();
        return QStringLiteral("title %1 chapter %2 at %3 of %4 ms")
            .arg(p.title)
            .arg(p.chapter)
            .arg(player().position())
            .arg(player().length())
            .toStdString();
    }

    // prompts is declared before s, so it is destroyed after the services that point at it.
    KeptPrompts prompts;
    std::unique_ptr<Services> s;
};

} // namespace

TEST(DvdCommands, AFolderPlaysItsTitlesAndChaptersWithTheTitleClock)
{
    // An empty folder means the authoring tools named here were not available.
    ASSERT_FALSE(dvdFolder().isEmpty()) << "ffmpeg and dvdauthor make the disc";
    Dvd d;
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder() + "/VIDEO_TS/VIDEO_TS.IFO"));
    ASSERT_NE(d.player().disc(), nullptr);
    EXPECT_EQ(d.player().playingFile(), "dvd://" + dvdFolder());

    // The disc starts in its menu; a click on a button plays its title, and
    // the clock counts that title.
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 0; }, kPatienceMs)) << d.where();
    // Button one leads to title 1.
    ASSERT_TRUE(test::waitFor([&] { return d.choose(test::kDvdButtonOne, 1); }, kPatienceMs)) << d.where();
    // A length of about 8000 ms, within 300, is title 1 alone, not the whole disc.
    ASSERT_TRUE(test::waitFor([&] { return qAbs(d.player().length() - 8000) < 300; }, kPatienceMs)) << d.where();
    EXPECT_EQ(d.place().chapter, 1);

    // Next and Previous move by chapter while a disc plays.
    d.perform(Command::Next);
    ASSERT_TRUE(test::waitFor([&] { return d.place().chapter == 2; }, kPatienceMs)) << d.where();
    // Position 3800 or more shows that chapter 2 starts there on the title clock; Previous below
    // must drop back under it.
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() >= 3800; }, kPatienceMs)) << d.where();
    EXPECT_EQ(d.place().title, 1);
    d.perform(Command::Previous);
    ASSERT_TRUE(test::waitFor([&] { return d.place().chapter == 1; }, kPatienceMs)) << d.where();
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() < 3800; }, kPatienceMs)) << d.where();

    // Seeking goes by the title's time.
    d.player().seek(6000);
    // The seek to 6000 must land between 5800 and 8000: inside title 1, and by the next check in
    // chapter 2.
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() >= 5800 && d.player().position() < 8000; }, kPatienceMs)) << d.where();
    EXPECT_EQ(d.place().chapter, 2);

    // A menu, and back to where the title was left.
    d.perform(Command::DvdTitleMenu);
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 0; }, kPatienceMs)) << d.where();
    d.perform(Command::DvdResume);
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 1; }, kPatienceMs)) << d.where();
    // Resume returns near the 6000 ms seek point rather than to the start of the title.
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() >= 5000; }, kPatienceMs)) << d.where();

    // The root menu's other button plays the other title.
    d.perform(Command::DvdRootMenu);
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 0; }, kPatienceMs)) << d.where();
    ASSERT_TRUE(test::waitFor([&] { return d.choose(test::kDvdButtonTwo, 2); }, kPatienceMs)) << d.where();
    // Button two leads to title 2, whose length is about 4000 ms.
    ASSERT_TRUE(test::waitFor([&] { return qAbs(d.player().length() - 4000) < 300; }, kPatienceMs)) << d.where();
}

TEST(DvdCommands, StopKeepsTheSceneAndTheSameFolderResumesThereByTheChoice)
{
    ASSERT_FALSE(dvdFolder().isEmpty());
    Dvd d;
    // "Always start from the beginning" keeps nothing.
    d.s->options().setInteger(opt::DVD_DvdResume, 0);
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder()));
    ASSERT_TRUE(test::waitFor([&] { return d.choose(test::kDvdButtonOne, 1); }, kPatienceMs)) << d.where();
    d.perform(Command::Stop);
    // With choice 0, Stop writes no bookmark at all.
    EXPECT_FALSE(QFile::exists(Dvd::bookmarkFile()));

    d.s->options().setInteger(opt::DVD_DvdResume, 1);
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder()));
    // A menu is no place to come back to.
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 0; }, kPatienceMs)) << d.where();
    d.perform(Command::Stop);
    // Choice 1 keeps places, but a Stop in the menu (title 0) still writes nothing.
    EXPECT_FALSE(QFile::exists(Dvd::bookmarkFile()));
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder()));
    ASSERT_TRUE(test::waitFor([&] { return d.choose(test::kDvdButtonOne, 1); }, kPatienceMs)) << d.where();
    d.perform(Command::Next);
    ASSERT_TRUE(test::waitFor([&] { return d.place().chapter == 2; }, kPatienceMs)) << d.where();
    d.player().seek(5500);
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() >= 5400; }, kPatienceMs)) << d.where();
    d.perform(Command::Stop);
    EXPECT_FALSE(d.player().isActive());
    // Stop at about 5500 ms in title 1, chapter 2 leaves one bookmark holding the disc's id, title
    // 1, chapter 2 and at least 5400 ms.
    const std::optional<DvdBookmark> kept = readDvdBookmark(Dvd::bookmarkFile());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->disc, dvd::discId(dvdFolder()));
    EXPECT_EQ(kept->place.title, 1);
    EXPECT_EQ(kept->place.chapter, 2);
    EXPECT_GE(kept->place.ms, 5400);

    // Opened again from the folder, it goes on from there.
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder() + "/VIDEO_TS"));
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 1 && d.place().chapter == 2; }, kPatienceMs)) << d.where();
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() >= 5000; }, kPatienceMs)) << d.where();
    EXPECT_TRUE(d.prompts.questions.isEmpty());

    // From a drive location it starts at the beginning: the menu.
    d.s->dvd().setDriveChoice(false, dvdFolder());
    d.perform(Command::DvdFromDrive);
    ASSERT_NE(d.player().disc(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 0; }, kPatienceMs)) << d.where();

    // A second start hands a disc over as an address.
    d.perform(Command::Stop);
    d.s->receiver().handle({HandOverCode::File, {"dvd://" + dvdFolder()}, QDir::currentPath()});
    ASSERT_NE(d.player().disc(), nullptr);
    EXPECT_EQ(d.player().playingFile(), "dvd://" + dvdFolder());
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 1 && d.place().chapter == 2; }, kPatienceMs)) << d.where();
}

TEST(DvdCommands, ThePromptChoiceAsksAndOnlyAYesResumes)
{
    ASSERT_FALSE(dvdFolder().isEmpty());
    Dvd d;
    // Choice 2 asks before resuming.
    d.s->options().setInteger(opt::DVD_DvdResume, 2);
    // Written directly: title 2, chapter 1, 2000 ms, for this disc's id.
    ASSERT_TRUE(writeDvdBookmark(Dvd::bookmarkFile(), DvdBookmark{dvd::discId(dvdFolder()), {2, 1, 2000}}));
    d.s->dvd().setResumeQuestion([] { return QStringLiteral("Go on where you stopped?"); });

    d.prompts.answer = false;
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder()));
    // Checked right after openFolder returns, so the question is asked inside that call. A "no"
    // leaves the disc in its menu.
    EXPECT_EQ(d.prompts.questions, QStringList{"Go on where you stopped?"});
    EXPECT_EQ(d.place().title, 0);

    d.prompts.answer = true;
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder()));
    EXPECT_EQ(d.prompts.questions.size(), 2);
    ASSERT_TRUE(test::waitFor([&] { return d.place().title == 2; }, kPatienceMs)) << d.where();
    // A "yes" resumes near the kept 2000 ms; 1800 allows a little slack.
    ASSERT_TRUE(test::waitFor([&] { return d.player().position() >= 1800; }, kPatienceMs)) << d.where();
    EXPECT_LT(qAbs(d.player().length() - 4000), 300) << "the clock counts title 2 now";

    // A bookmark of another disc is not offered. (Stop keeps this disc's
    // place first, which would replace it.)
    d.perform(Command::Stop);
    // Same title and chapter as before, but another disc's id.
    ASSERT_TRUE(writeDvdBookmark(Dvd::bookmarkFile(), DvdBookmark{"0123456789abcdef0123456789abcdef", {2, 1, 0}}));
    ASSERT_TRUE(d.s->dvd().openFolder(dvdFolder()));
    // Still two questions: a bookmark whose id does not match this disc is never offered.
    EXPECT_EQ(d.prompts.questions.size(), 2);
}

TEST(DvdCommands, ANonDiscAndAnEncryptedDiscSayWhyAndPlayNothing)
{
    ASSERT_FALSE(dvdFolder().isEmpty());
    Dvd d;
    const QString empty = test::freshDir("no-dvd");
    // A folder with no disc structure is refused with exactly one error, and nothing plays.
    EXPECT_FALSE(d.s->dvd().openFolder(empty));
    ASSERT_EQ(d.prompts.errors.size(), 1);
    EXPECT_TRUE(d.prompts.errors.front().contains("holds no DVD-Video")) << d.prompts.errors.front().toStdString();
    EXPECT_FALSE(d.player().isActive());

    // A copy whose title video carries CSS's scrambling marks, as a protected
    // disc reads without a descrambler.
    const QString copy = test::freshDir("css-dvd");
    QDir().mkpath(copy + "/VIDEO_TS");
    // Every file of VIDEO_TS is copied, so the copy differs from the original only in the bytes
    // changed below.
    for (const QString &name : QDir(dvdFolder() + "/VIDEO_TS").entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dvdFolder() + "/VIDEO_TS/" + name, copy + "/VIDEO_TS/" + name));
    QByteArray vob = test::readAll(copy + "/VIDEO_TS/VTS_01_1.VOB");
    int marked = 0;
    // Walks the VOB in 2048-byte packs. The header length is 14 plus the low three bits of byte
    // 13. Where a 00 00 01 start code follows with one of the two stream ids checked, one bit is
    // set in the byte six past the start code.
    for (int pack = 0; pack + 2048 <= vob.size(); pack += 2048) {
        char *p = vob.data() + pack;
        const int pes = 14 + (p[13] & 0x07);
        const auto stream = quint8(p[pes + 3]);
        if (p[pes] == 0 && p[pes + 1] == 0 && p[pes + 2] == 1 && (stream == 0xE0 || stream == 0xBD)) {
            p[pes + 6] = char(p[pes + 6] | 0x10);
            ++marked;
        }
    }
    // At least one pack must be changed, or the copy would read exactly like the original.
    ASSERT_GT(marked, 0);
    test::writeAll(copy + "/VIDEO_TS/VTS_01_1.VOB", vob);
    EXPECT_FALSE(dvd::isScrambled(dvdFolder()));
    // Detection reads those bits: the original tests clear and the copy tests scrambled.
    EXPECT_TRUE(dvd::isScrambled(copy));
    // Opening the marked copy fails with a second error that names encryption.
    EXPECT_FALSE(d.s->dvd().openFolder(copy));
    ASSERT_EQ(d.prompts.errors.size(), 2);
    EXPECT_TRUE(d.prompts.errors.back().contains("encrypted")) << d.prompts.errors.back().toStdString();
    EXPECT_FALSE(d.player().isActive());
}

TEST(DvdBookmark, ReadsBackWhatWasWrittenAndRefusesDamage)
{
    const QString dir = test::freshDir("dvd-bmk");
    const QString file = dir + "/DVD.bmk";
    const DvdBookmark mark{"00112233445566778899aabbccddeeff", {3, 7, 123456}};
    ASSERT_TRUE(writeDvdBookmark(file, mark));
    // A written bookmark reads back equal, field by field.
    EXPECT_EQ(readDvdBookmark(file), mark);
    // A second disc's Stop replaces the one bookmark.
    const DvdBookmark other{"ffeeddccbbaa99887766554433221100", {1, 1, 0}};
    // The file holds a single bookmark, so a second write replaces the first.
    ASSERT_TRUE(writeDvdBookmark(file, other));
    EXPECT_EQ(readDvdBookmark(file), other);

    // An empty file, a non-numeric title, the wrong section, a missing Disc key and title 0 each
    // read back as no bookmark.
    for (const QByteArray &damaged : {QByteArray(""), QByteArray("[DVDBookmarks]\nDisc=ab\nTitle=x\nChapter=1\nTime=0\n"),
                                      QByteArray("[Other]\nDisc=ab\nTitle=1\nChapter=1\nTime=0\n"),
                                      QByteArray("[DVDBookmarks]\nTitle=1\nChapter=1\nTime=0\n"),
                                      QByteArray("[DVDBookmarks]\nDisc=ab\nTitle=0\nChapter=1\nTime=0\n")}) {
        test::writeAll(file, damaged);
        EXPECT_FALSE(readDvdBookmark(file).has_value()) << damaged.toStdString();
    }
    // A file that does not exist also gives no bookmark.
    EXPECT_FALSE(readDvdBookmark(dir + "/missing.bmk").has_value());
}
