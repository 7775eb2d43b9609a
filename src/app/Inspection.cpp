/*
 * Runs the command-line inspection modes without a window. The first argument picks the mode; an
 * option store made of defaults only is then built. For each path, the entries are either added to
 * a fresh in-memory playlist through the file adder, with the rows that appeared printed
 * afterwards, or produced straight from a folder scan and printed one by one. Every entry is one
 * tab-separated line on standard output. A path that fails its check is reported on standard error
 * and counted, so the exit code is 1 if any failed, 0 if none did, and 2 when a mode comes with no
 * paths.
 */
#include "app/Inspection.h"

#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "metadata/TrackInfoReader.h"
#include "playlists/PlaylistSet.h"
#include "settings/Options.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace tavlo {

namespace {

// Fields are joined with tabs, ended by a newline and written as UTF-8 bytes. Tabs, newlines and
// carriage returns inside a field become spaces, so a title "A\tB" prints as "A B" and the column
// count stays fixed.
void printLine(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            line += u'\t';
        QString field = fields.at(i);
        // A tag may hold anything; the line format may not break.
        field.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        line += field;
    }
    line += u'\n';
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Prints both forms on standard error and returns 2, the exit code for a mode given without paths.
int usage()
{
    std::fputs("usage: tavlo --print-info PATH...\n       tavlo --scan FOLDER...\n", stderr);
    return 2;
}

} // namespace

std::optional<int> runInspection(const QStringList &arguments)
{
    const QString mode = arguments.value(0);
    // Any other first argument, including none, means no inspection: the caller carries on with a
    // normal start.
    if (mode != QLatin1String("--print-info") && mode != QLatin1String("--scan"))
        return std::nullopt;
    const QStringList paths = arguments.mid(1);
    if (paths.isEmpty())
        return usage();

    // The defaults of every option: the same answer on every machine, and no
    // file of the user's is read or written.
    const Options options(QString(), {});
    int failures = 0;
    if (mode == QLatin1String("--print-info")) {
        // One playlist, index 0, collects the entries of every path. Counting its entries before
        // and after each add separates what that path made.
        PlaylistSet set;
        set.createPlaylist();
        FileAdder adder(set, options);
        for (const QString &path : paths) {
            if (!QFileInfo::exists(path)) {
                std::fprintf(stderr, "tavlo: %s: no such file\n", qPrintable(path));
                ++failures;
                continue;
            }
            const int before = set.entryCount(0);
            if (QFileInfo(path).isDir())
                adder.addFolder(path);
            else
                adder.addFile(path);
            // A folder, or a cue sheet over several files, is scanned in the background.
            while (adder.scanner().isRunning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Only the rows added for this path print: with 3 entries before and a folder adding
            // 4, rows 3 to 6 print.
            for (int i = before; i < set.entryCount(0); ++i) {
                QStringList fields;
                for (int f = 0; f < FieldCount; ++f)
                    fields << set.field(0, i, Field(f));
                printLine(fields);
            }
        }
    } else {
        // The scan mode builds no playlist; it hands each folder to the scanner with extension
        // lists taken from the default options.
        const ExtensionLists lists = ExtensionLists::from(options);
        // The entry number runs on across folders: if the first folder yields 5 tracks, the second
        // starts at 6.
        int number = 0;
        for (const QString &folder : paths) {
            if (!QFileInfo(folder).isDir()) {
                std::fprintf(stderr, "tavlo: %s: not a folder\n", qPrintable(folder));
                ++failures;
                continue;
            }
            ScanRequest request;
            request.folder = folder;
            scanFolder(request, lists, [&](TrackInfo info) { printLine(entryFields(info, ++number)); });
        }
    }
    // The lines were written with fwrite, so the stream is flushed before the exit code goes back
    // to the caller.
    std::fflush(stdout);
    return failures ? 1 : 0;
}

} // namespace tavlo
