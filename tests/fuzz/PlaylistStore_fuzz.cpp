/*
 * Splits one fuzz input on 0x1E bytes into a playlists folder's index and up to three playlist
 * files, and writes them into a fresh scratch folder. Each playlist file is read, written, reread
 * and written again through PlaylistStore, and must keep its entries, its encoding and its bytes.
 * The whole folder is then loaded, saved into a second fresh folder through a PlaylistSet, and
 * loaded again. The reload is compared with an expectation built by hand from the first load:
 * empty playlists dropped, names passed through fileNameFor and captionFor, and the selection
 * moved to match. Every check goes through fuzz::expect.
 */
#include "FuzzSupport.h"

#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "playlists/PlaylistStore.h"

#include <QDir>
#include <QFile>

namespace {

using fuzz::expect;
using namespace tavlo;

// The files of a playlists folder, from one input: the index first, then the
// playlists, separated by 0x1E bytes.
const QStringList kFileNames{QStringLiteral("_indextvl"), QStringLiteral("a.tvl"), QStringLiteral("b%25c.tvl"),
                             QStringLiteral("a%~2.tvl")};

// Removes any folder left by an earlier run before making it again, so files from an earlier input
// with more parts cannot be loaded along with this one.
QString freshFolder(const QString &name)
{
    QDir folder(fuzz::scratch().filePath(name));
    folder.removeRecursively();
    expect(QDir().mkpath(folder.path()), "the scratch folder is made");
    return folder.path();
}

// Reads the whole file as bytes, so that two writes can be compared byte for byte.
QByteArray contents(const QString &path)
{
    QFile f(path);
    expect(f.open(QIODevice::ReadOnly), "a written file opens");
    return f.readAll();
}

// Compares the entry counts first, then every field of every entry in index order; names and
// encodings are not compared here.
bool sameEntries(const Playlist &a, const Playlist &b)
{
    if (a.entryCount() != b.entryCount())
        return false;
    for (int e = 0; e < a.entryCount(); ++e)
        for (int f = 0; f < FieldCount; ++f)
            if (a.field(e, Field(f)) != b.field(e, Field(f)))
                return false;
    return true;
}

// One playlist file: read, written and read again, it keeps its entries, and
// a second write gives the same bytes as the first.
void checkFile(const QString &path)
{
    const std::optional<Playlist> read = PlaylistStore::readPlaylistFile(path);
    expect(read.has_value(), "an existing playlist file reads");
    const QStringList paths = readNativePlaylistPaths(path);
    // readNativePlaylistPaths may give one path more than readPlaylistFile gives entries; for
    // example, 3 entries may come with 3 or 4 paths, and only the first 3 are matched against each
    // entry's Path field.
    expect(paths.size() >= read->entryCount() && paths.size() <= read->entryCount() + 1,
           "the path list has one path per entry, and maybe one of a partial entry");
    for (int e = 0; e < read->entryCount(); ++e)
        expect(paths.at(e) == read->field(e, Field::Path), "the path list matches the entries");

    // The same two scratch names are used on every call, so each call overwrites the files of the
    // one before.
    const QString once = fuzz::scratch().filePath(QStringLiteral("once.tvl"));
    const QString twice = fuzz::scratch().filePath(QStringLiteral("twice.tvl"));
    expect(PlaylistStore::writePlaylistFile(once, *read), "a read playlist writes");
    const std::optional<Playlist> reread = PlaylistStore::readPlaylistFile(once);
    expect(reread.has_value() && sameEntries(*read, *reread), "a written playlist reads back the same entries");
    expect(reread->encoding == read->encoding, "a written playlist keeps its encoding");
    expect(PlaylistStore::writePlaylistFile(twice, *reread), "a reread playlist writes");
    expect(contents(once) == contents(twice), "writing is stable after one round");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split('\x1e');
    const QString folder = freshFolder(QStringLiteral("stored"));
    // Part 0 becomes the index file and later parts become the playlists; parts past the fourth
    // name are dropped, and with fewer parts the later files are simply not written.
    for (qsizetype i = 0; i < parts.size() && i < kFileNames.size(); ++i) {
        QFile f(folder + u'/' + kFileNames[i]);
        expect(f.open(QIODevice::WriteOnly) && f.write(parts[i]) == parts[i].size(), "an input file is written");
    }
    // Starts at 1, so the index file is never read as a playlist.
    for (qsizetype i = 1; i < parts.size() && i < kFileNames.size(); ++i)
        checkFile(folder + u'/' + kFileNames[i]);

    const StoredSet loaded = PlaylistStore(folder).load();
    const int count = int(loaded.playlists.size());
    // With no playlists the selection must be 0; otherwise it must be a valid index.
    expect(count == 0 ? loaded.selected == 0 : (loaded.selected >= 0 && loaded.selected < count),
           "the selected tab is one of the restored playlists");

    // Saved elsewhere and loaded again: the non-empty playlists, in order,
    // under the names their file names give back, with the same entries.
    PlaylistSet set;
    set.reset(loaded.playlists, loaded.selected);
    const QString copy = freshFolder(QStringLiteral("copy"));
    expect(PlaylistStore(copy).save(set, true), "a loaded set saves");
    const StoredSet again = PlaylistStore(copy).load();

    std::vector<const Playlist *> kept;
    QStringList names;
    QSet<QString> used;
    int selected = 0;
    for (int i = 0; i < count; ++i) {
        const Playlist &p = loaded.playlists[size_t(i)];
        if (p.isEmpty())
            continue;
        // Each kept playlist at or before set.current() moves the selection to its own place among
        // the kept ones; with current 2, playlist 0 kept, 1 empty and 2 kept, selected ends at 1.
        if (i <= set.current())
            selected = int(kept.size());
        kept.push_back(&p);
        // The used set is shared by the kept playlists in order, so a playlist's file name may
        // depend on the names that came before it.
        names << PlaylistStore::captionFor(PlaylistStore::fileNameFor(p.name, used));
        // Only names under 60 characters with no NUL must survive the mapping unchanged; other
        // names are checked only against what the reload gives back.
        if (p.name.size() < 60 && !p.name.contains(QChar(0)))
            expect(names.last() == p.name, "a short caption maps to a file name and back");
    }
    expect(again.playlists.size() == kept.size(), "every non-empty playlist comes back");
    expect(again.selected == selected, "the selected tab comes back");
    for (size_t i = 0; i < kept.size(); ++i) {
        const Playlist &p = again.playlists[i];
        expect(p.name == names[qsizetype(i)], "a playlist comes back under its name");
        expect(sameEntries(p, *kept[i]), "a playlist comes back with its entries");
        expect(p.encoding == kept[i]->encoding, "a playlist keeps its encoding");
    }
    return 0;
}
