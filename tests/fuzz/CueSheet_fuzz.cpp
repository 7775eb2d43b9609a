/*
 * Fuzzes the cue sheet reader through a scratch file. It checks the tracks, the normalised reading
 * and the playlist entries built from the sheet. When it is safe to do so, it rewrites the sheet
 * as UTF-16 and compares the second reading field by field. Every check goes through fuzz::expect,
 * which aborts with the reason.
 */
#include "FuzzSupport.h"

#include "platform/TextFile.h"
#include "playlists/CueSheet.h"
#include "playlists/PlaylistEntry.h"

#include <QDir>
#include <QFileInfo>

// Reads the bytes as a cue sheet, checks what it found, then writes what was
// read as a plain sheet and reads it again: the same album and tracks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tavlo;
    using fuzz::expect;
    const QString path = fuzz::writeFile(QStringLiteral("sheet.cue"), fuzz::bytesOf(data, size));
    const std::optional<CueSheet> sheet = readCueSheet(path);
    // Any bytes must read as a sheet; the code below dereferences sheet with no further check and
    // relies on this abort.
    expect(sheet.has_value(), "a readable sheet gives a sheet");

    // A double quote in any value would end its quoted field early when the sheet is rewritten, so
    // such input skips the round trip.
    bool writable = !sheet->title.contains(u'"') && !sheet->performer.contains(u'"') && !sheet->firstFile.contains(u'"');
    for (const CueTrack &t : sheet->tracks) {
        expect(t.startSeconds >= 0, "a track starts at zero or later");
        // A track's path must already be clean: "/a/b.wav" passes, but "/a/./b.wav" does not,
        // because cleanPath shortens it.
        expect(t.file.isEmpty() || (t.file.startsWith(u'/') && QDir::cleanPath(t.file) == t.file),
               "a track's file is absolute and clean", t.file);
        writable = writable && !t.title.contains(u'"') && !t.performer.contains(u'"') && !t.numberText.contains(u'"');
    }
    expect(sheet->firstFile.isEmpty() || sheet->fileCount > 0, "a first file comes from a FILE line");
    // Normalising may put another file in place of the first, nothing more.
    const std::optional<CueSheet> normalised = readCueSheet(path, {true});
    expect(normalised && normalised->tracks.size() == sheet->tracks.size() && normalised->title == sheet->title
               && normalised->fileCount == sheet->fileCount,
           "normalising keeps the sheet");

    constexpr qint64 audioLength = 4000;
    const std::vector<TrackInfo> entries = cueEntries(*sheet, path, audioLength);
    if (sheet->firstFile.isEmpty())
        expect(entries.empty(), "a sheet without a file makes no entries");
    else
        expect(entries.size() == std::max<size_t>(1, sheet->tracks.size()), "one entry per track, or one for the file");
    for (const TrackInfo &e : entries) {
        expect(e.durationSeconds >= 0, "an entry's length is not negative");
        expect(e.path == path && e.bitrateKbps == -1, "an entry is the sheet itself, without a bit rate");
    }

    if (!writable)
        return 0;
    auto quoted = [](const QString &s) { return u'"' + s + u'"'; };
    QStringList lines;
    // TITLE and PERFORMER are always written, so empty values come back as empty quoted fields.
    // Genre and date are written only when present, and without quotes.
    lines << QStringLiteral("TITLE ") + quoted(sheet->title) << QStringLiteral("PERFORMER ") + quoted(sheet->performer);
    if (!sheet->genre.isEmpty())
        lines << QStringLiteral("REM GENRE ") + sheet->genre;
    if (!sheet->date.isEmpty())
        lines << QStringLiteral("REM DATE ") + sheet->date;
    if (!sheet->firstFile.isEmpty())
        lines << QStringLiteral("FILE ") + quoted(sheet->firstFile) + QStringLiteral(" WAVE");
    for (const CueTrack &t : sheet->tracks) {
        // The number is written from numberText, so a text such as "01" keeps its form. The index
        // is minutes, then seconds padded to two digits, then 00 frames, so 125 seconds becomes
        // 2:05:00.
        lines << QStringLiteral("  TRACK ") + quoted(t.numberText) + QStringLiteral(" AUDIO")
              << QStringLiteral("    TITLE ") + quoted(t.title) << QStringLiteral("    PERFORMER ") + quoted(t.performer)
              << QStringLiteral("    INDEX 01 %1:%2:00").arg(t.startSeconds / 60).arg(t.startSeconds % 60, 2, 10, QLatin1Char('0'));
    }
    // UTF-16 holds whatever the first reading decoded, lone surrogates included.
    const QString again = fuzz::writeFile(QStringLiteral("again.cue"), encodeLines(lines, TextEncoding::Utf16LE));
    const std::optional<CueSheet> reread = readCueSheet(again);
    expect(reread.has_value(), "the written sheet reads");
    expect(reread->title == sheet->title && reread->performer == sheet->performer, "album title and performer survive");
    expect(reread->genre == sheet->genre && reread->date.trimmed() == sheet->date.trimmed(), "genre and date survive");
    expect(reread->firstFile == sheet->firstFile, "the audio file survives", sheet->firstFile + u'|' + reread->firstFile);
    expect(reread->tracks.size() == sheet->tracks.size(), "every track survives");
    // Indexing reread->tracks by i holds only because the size check above aborts on any mismatch.
    for (size_t i = 0; i < sheet->tracks.size(); ++i) {
        const CueTrack &a = sheet->tracks[i];
        const CueTrack &b = reread->tracks[i];
        expect(a.number == b.number && a.numberText == b.numberText, "track numbers survive");
        expect(a.title == b.title && a.performer == b.performer, "track titles and performers survive");
        expect(a.startSeconds == b.startSeconds, "track starts survive");
    }
    return 0;
}
