// "Open in an external App" through the dispatcher, with the services alone:
// a real program started with the selected entry's file.
#include "app/CommandDispatcher.h"
#include "app/Services.h"
#include "app/UserPrompts.h"
#include "metadata/FileAdder.h"
#include "platform/AppPaths.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Collects every refusal and error. Questions are always answered no.
struct RecordedPrompts final : UserPrompts {
    QStringList errors;
    void refuse(const QString &text) override { errors << text; }
    void error(const QString &text, const QString &) override { errors << text; }
    bool confirm(const QString &) override { return false; }
};

// A program that writes each argument it was given, each ended by a zero byte.
QString argumentWriter(const QString &dir, const QString &out)
{
    // The script's own name contains a space, so its path breaks if anything splits it on spaces.
    const QString path = dir + "/write args.sh";
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // printf writes each argument followed by a zero byte. Writing to a .part file and then
    // renaming it means the output file appears only when complete, so the wait for it never reads
    // half an output.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"%1.part\" && mv \"%1.part\" \"%1\"\n")
                     .arg(out)
                     .toUtf8());
    script.close();
    // Without the owner execute bit the script could not be started.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(ExternalApp, TheSelectedFileReachesTheProgramAsOneArgumentAndAMissingProgramIsSaid)
{
    // Removes saved playlists so these services start without them, leaving playlist 0 with only
    // the two files added below.
    QDir(paths::dataFolder() + "/Playlistsdata").removeRecursively();
    const QString dir = test::freshDir("external app");
    // Quotes, &, $, ; and parentheses would be split or expanded by a shell. Getting this exact
    // path back proves it was passed as one argument.
    const QString media = dir + "/it's a \"song\" & $HOME; (x).wav";
    const QString out = dir + "/args";
    const QString writer = argumentWriter(dir, out);
    const QString notExecutable = dir + "/plain.txt";
    // An empty file with no execute bit.
    QFile(notExecutable).open(QIODevice::WriteOnly);

    Services s(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
    RecordedPrompts prompts;
    s.setPrompts(&prompts);
    s.playlists().createPlaylist();
    ASSERT_TRUE(test::makeTone(dir + "/first.wav", 0.2, 440));
    ASSERT_TRUE(QFile::copy(dir + "/first.wav", media));
    s.adder().addFile(dir + "/first.wav");
    // Row 1 is the file with the awkward name.
    s.adder().addFile(media);
    ASSERT_EQ(s.playlists().entryCount(0), 2);

    const struct {
        QString program;
        int row;
        bool runs;
        bool complains;
        const char *what;
    } cases[] = {
        {writer, 1, true, false, "the selected entry, one argument, no shell"},
        {"C:\\Program Files\\Windows Media Player\\wmplayer.exe", 1, false, true, "a program that is not here"},
        {"/nonexistent/player", 1, false, true, "a path that does not exist"},
        {notExecutable, 1, false, true, "a file that is no program"},
        {"", 1, false, false, "none chosen: nothing happens"},
        {writer, -1, false, false, "nothing selected: nothing happens"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(out);
        prompts.errors.clear();
        s.options().setText(opt::Playback_ExtAPP, c.program);
        s.selection().clearSelection();
        if (c.row >= 0)
            s.selection().selectRow(c.row);
        // The command reports true in every case, including the failing ones; failure shows up
        // only through errors.
        EXPECT_TRUE(s.commands().perform(Command::OpenInExternalApp));
        if (c.runs) {
            ASSERT_TRUE(test::waitFor([&] { return QFile::exists(out); }, 10000));
            // Exactly the path followed by one zero byte: a single argument, unchanged.
            EXPECT_EQ(test::readAll(out), (media + QChar(0)).toUtf8());
        } else {
            EXPECT_FALSE(QFile::exists(out));
        }
        // Only the three bad program paths produce an error. An empty program or an empty
        // selection does nothing and says nothing.
        ASSERT_EQ(prompts.errors.size(), c.complains ? 1 : 0);
        if (c.complains) {
            EXPECT_TRUE(prompts.errors[0].contains(c.program)) << prompts.errors[0].toStdString();
        }
    }
    // Locals are destroyed in reverse order, so prompts goes before s. Detaching it here stops s
    // from pointing at a destroyed object during its own teardown.
    s.setPrompts(nullptr);
}
