/*
 * Checks how playlist totals are worded and worked out: sizes and summed durations as text, and
 * results from SizeCalculator that arrive later and may be superseded. It also covers tag rescans
 * that keep what cannot be read, and moving entries with empty fields into a new playlist. One
 * rescan test lowers the thread's read-override capabilities through raw capget/capset system
 * calls, so a mode-000 file stays unreadable even when run as root.
 */
#include "metadata/PlaylistTotals.h"
#include "metadata/TrackInfoReader.h"
#include "playlists/PlaylistSet.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Thin wrappers over the raw capget and capset system calls, returning 0 on success and -1 on
// failure.
int capget(__user_cap_header_struct *header, __user_cap_data_struct *data)
{
    return int(::syscall(SYS_capget, header, data));
}
int capset(__user_cap_header_struct *header, const __user_cap_data_struct *data)
{
    return int(::syscall(SYS_capset, header, data));
}
} // namespace

using namespace tavlo;

TEST(PlaylistTotals, SizeAndDurationTexts)
{
    // Below 1 MiB a size prints as bytes/1024 in KB with two decimals, so 1048575 rounds to
    // 1024.00 KB while the unit stays KB; 1048576 is the first size shown in MB.
    const QList<QPair<quint64, QString>> sizes = {
        {0, "0.00 KB"},        {1536, "1.50 KB"},           {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"}, {5 * 1048576 / 2, "2.50 MB"}, {quint64(3) << 30, "3.00 GB"},
    };
    // The same texts whatever the locale: a comma or grouping would read as another number.
    const QLocale before;
    for (const char *name : {"C", "en_US", "de_DE", "fr_FR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const auto &[bytes, text] : sizes)
            EXPECT_EQ(sizeText(bytes), text) << name << " " << bytes;
    }
    // Restores the default so that later tests keep the locale they started with.
    QLocale::setDefault(before);

    // Each field is minutes:seconds, and the sum prints as days:hours:minutes:seconds; for example
    // 59:30 + 01:45 is 61:15, shown as 0:01:01:15.
    const QList<QPair<QStringList, QString>> durations = {
        {{"59:30", "01:45"}, "0:01:01:15"},
        {{}, "0:00:00:00"},
        {{"-", "03:07"}, "0:00:03:07"},
        {{"1440:00"}, "1:00:00:00"},     // 24 hours make a day
        {{"100:00:00"}, "0:00:00:00"},   // eight characters or more add nothing
        {{"ab:12", "05:xy"}, "0:00:05:12"}, // the part that is a number still counts
    };
    for (const auto &[fields, text] : durations)
        EXPECT_EQ(durationTotalText(fields), text) << fields.join(u',').toStdString();
}

TEST(PlaylistTotals, CalculatorAddsTheFilesThatExistAndDropsSupersededResults)
{
    const QString dir = test::freshDir("totals");
    test::writeAll(dir + "/a.mp3", QByteArray(1000, 'a'));
    test::writeAll(dir + "/b.mp3", QByteArray(536, 'b'));
    SizeCalculator calc;
    QSignalSpy selection(&calc, &SizeCalculator::selectionReady);
    QSignalSpy playlist(&calc, &SizeCalculator::playlistReady);

    calc.startSelection({dir + "/a.mp3", dir + "/b.mp3", dir + "/gone.mp3"});
    ASSERT_TRUE(test::waitFor([&] { return selection.count() == 1; }));
    // 1000 + 536 bytes make 1536, which is 1.50 KB; gone.mp3 adds nothing.
    EXPECT_EQ(selection.at(0).at(0).toString(), "1.50 KB");

    calc.startPlaylist({dir + "/a.mp3"}, {"59:30"});
    // The second request supersedes the first. The 100 ms wait gives a stale result time to
    // arrive, so a count of 1 shows that it was dropped.
    calc.startPlaylist({dir + "/a.mp3", dir + "/b.mp3"}, {"59:30", "01:45"});
    ASSERT_TRUE(test::waitFor([&] { return playlist.count() >= 1; }));
    QTest::qWait(100);
    // Only the newer calculation reports.
    ASSERT_EQ(playlist.count(), 1);
    // The text is the duration, three spaces, then the size in brackets.
    EXPECT_EQ(playlist.at(0).at(0).toString(), "0:01:01:15   [1.50 KB]");
}

TEST(PlaylistTotals, RescanRereadsTagsAndKeepsWhatCannotBeRead)
{
    const QString dir = test::freshDir("rescan");
    const QString flac = dir + "/tone.flac";
    ASSERT_TRUE(test::makeTone(flac, 0.5, 440));
    ASSERT_TRUE(test::runTool("metaflac", {"--set-tag=TITLE=Fresh", "--set-tag=ARTIST=Band", "--set-tag=GENRE=Jazz", flac}));
    const QString wav = dir + "/tone.wav";
    ASSERT_TRUE(test::makeTone(wav, 0.5, 440));

    PlaylistSet set;
    set.createPlaylist();
    auto entry = [&](const QString &path) {
        // plainEntry fills each field with "-"; title and artist are set to Old so a rescan's
        // replacements can be seen.
        TrackInfo t = plainEntry(path);
        t.title = "Old";
        t.artist = "Old";
        return t;
    };
    set.addEntries(0, {entry(flac), entry(wav), entry(dir + "/gone.flac")});
    TrackInfoReader reader({});
    // The return value counts the entries that were updated, and only the FLAC can be read. A
    // successful read replaces every field, so the album's "-" becomes empty.
    EXPECT_EQ(rescanTags(set, 0, {0, 1, 2}, reader), 1);
    EXPECT_EQ(set.field(0, 0, Field::Title), "Fresh");
    EXPECT_EQ(set.field(0, 0, Field::Artist), "Band");
    EXPECT_EQ(set.field(0, 0, Field::Genre), "Jazz");
    EXPECT_EQ(set.field(0, 0, Field::Album), ""); // the file has none
    // A WAV has no tags and a missing file cannot be read: both keep theirs.
    EXPECT_EQ(set.field(0, 1, Field::Title), "Old");
    EXPECT_EQ(set.field(0, 2, Field::Title), "Old");
}

namespace {

// Root reads any file whatever its mode: for the length of a test, this
// thread gives up that power (capabilities are per thread), so a mode of 000
// keeps it out as it keeps out everyone else.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        // If the current sets cannot be read, nothing is changed and the destructor does nothing.
        if (::capget(&m_header, m_saved) != 0)
            return;
        // Version 3 spreads each set over two 32-bit words. Both capabilities are below 32, so
        // only the first word's effective set is cleared; the permitted set is kept so the saved
        // set can be restored.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // m_active records success, so the destructor restores only what was actually changed.
        m_active = ::capset(&m_header, reduced) == 0;
    }
    ~WithoutReadOverride()
    {
        if (m_active)
            ::capset(&m_header, m_saved);
    }
    // Copying is deleted because two objects would each restore the saved sets.
    WithoutReadOverride(const WithoutReadOverride &) = delete;
    WithoutReadOverride &operator=(const WithoutReadOverride &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

} // namespace

TEST(PlaylistTotals, RescanKeepsTheFieldsOfAFileThatCannotBeRead)
{
    const QString dir = test::freshDir("rescan-unreadable");
    const QString flac = dir + "/locked.flac";
    ASSERT_TRUE(test::makeTone(flac, 0.5, 440));
    ASSERT_TRUE(test::runTool("metaflac", {"--set-tag=TITLE=Fresh", flac}));
    // Mode 000: only a process holding the override capabilities could read the file.
    ASSERT_TRUE(QFile::setPermissions(flac, QFileDevice::Permissions()));

    PlaylistSet set;
    set.createPlaylist();
    TrackInfo t = plainEntry(flac);
    t.title = "Old";
    t.artist = "Old Artist";
    set.addEntries(0, {t});
    TrackInfoReader reader({});
    {
        // The guard lives only in this block, so the capabilities are back before the checks below
        // and before the mode is restored.
        const WithoutReadOverride guard;
        QFile probe(flac);
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "fixture: the file should not be readable";
        // A file that cannot be opened is not counted and keeps its old fields.
        EXPECT_EQ(rescanTags(set, 0, {0}, reader), 0);
    }
    EXPECT_EQ(set.field(0, 0, Field::Title), "Old");
    EXPECT_EQ(set.field(0, 0, Field::Artist), "Old Artist");
    // Gives the owner read and write back once the guard is gone.
    QFile::setPermissions(flac, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(PlaylistTotals, MissingTagsGoToANewPlaylist)
{
    PlaylistSet set;
    set.createPlaylist();
    TrackInfo full = plainEntry("/m/full.mp3"); // "-" everywhere counts as present
    TrackInfo noYear = plainEntry("/m/noyear.mp3");
    noYear.year = QString();
    TrackInfo noTitle = plainEntry("/m/notitle.mp3");
    noTitle.title = QString();
    set.addEntries(0, {full, noYear, noTitle});

    // Returns the index of a new playlist holding copies of the entries that have an empty field,
    // in their original order; the source keeps all three entries.
    const int created = collectMissingTags(set, 0);
    ASSERT_EQ(created, 1);
    ASSERT_EQ(set.entryCount(1), 2);
    EXPECT_EQ(set.field(1, 0, Field::Path), "/m/noyear.mp3");
    EXPECT_EQ(set.field(1, 1, Field::Path), "/m/notitle.mp3");
    EXPECT_EQ(set.entryCount(0), 3);

    PlaylistSet complete;
    complete.createPlaylist();
    complete.addEntries(0, {full});
    // With no field missing it returns -1 and adds no playlist.
    EXPECT_EQ(collectMissingTags(complete, 0), -1);
    EXPECT_EQ(complete.count(), 1);
}
