/*
 * Turns the File menu's open, load and save commands into file dialogs and passes the picked file
 * to the playlist file commands. The constructor binds each command to a lambda. Loading goes
 * through askLoad and saving through askSave: each builds the dialog's filter list, then calls
 * load or save, which forward to loadPlaylistFile or savePlaylistFile with the services. When
 * saving, the filter the user picks sets the format and, if the typed name has no suffix, the
 * suffix too.
 */
#include "PlaylistFilesModule.h"

#include "MainWindow.h"
#include "app/PlaylistFileCommands.h"
#include "app/Services.h"
#include "metadata/MediaKinds.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tavlo {

namespace {

// One filter line of the save dialog, with the format it writes and the suffix added to a name
// typed without one.
struct SaveFilter {
    PlaylistFileFormat format;
    const char *filter;
    const char *suffix;
};
constexpr SaveFilter kSaveFilters[] = {
    {PlaylistFileFormat::Tvl, "TVL (*.tvl)", "tvl"},   {PlaylistFileFormat::M3u, "M3U (*.m3u)", "m3u"},
    {PlaylistFileFormat::Pls, "PLS (*.pls)", "pls"},   {PlaylistFileFormat::M3u8, "M3U8 (*.m3u8)", "m3u8"},
    {PlaylistFileFormat::Html, "HTML (*.html)", "html"}, {PlaylistFileFormat::Csv, "CSV (*.csv)", "csv"},
};

} // namespace

PlaylistFilesModule::PlaylistFilesModule(Services &services, MainWindow &window) : FeatureModule(services, window)
{
    handle(Command::OpenFiles, [this] {
        const QString filter = fileDialogFilter(options().text(opt::Associations_vExt),
                                                options().text(opt::Associations_aExt));
        openFilesInNewPlaylist(this->services(), QFileDialog::getOpenFileNames(&this->window(),
                                                                               QStringLiteral("Open File(s)"), {}, filter));
    });
    handle(Command::LoadPlaylist, [this] { askLoad(); });
    handle(Command::SavePlaylist, [this] {
        // The order given here is the order of the filters in the dialog, and the first one is
        // preselected; Save As HTML shows HTML first, Save As CSV shows CSV first.
        askSave({PlaylistFileFormat::Tvl, PlaylistFileFormat::M3u, PlaylistFileFormat::Pls, PlaylistFileFormat::M3u8});
    });
    handle(Command::SaveAsHtml, [this] { askSave({PlaylistFileFormat::Html, PlaylistFileFormat::Csv}); });
    handle(Command::SaveAsCsv, [this] { askSave({PlaylistFileFormat::Csv, PlaylistFileFormat::Html}); });
}

void PlaylistFilesModule::askLoad()
{
    const QStringList filters{QStringLiteral("TVL (*.tvl)"), QStringLiteral("M3U (*.m3u *.m3u8)"),
                              QStringLiteral("PLS (*.pls)"), QStringLiteral("CUE (*.cue)")};
    // Preselects the M3U filter at index 1.
    QString chosen = filters.at(1);
    const QString file = QFileDialog::getOpenFileName(&window(), QStringLiteral("Load Playlist"), {},
                                                      filters.join(QStringLiteral(";;")), &chosen);
    if (file.isEmpty())
        return;
    // The reading is built from the chosen filter's position in this list, so the list's order
    // decides it: picking "PLS (*.pls)" gives 2. A filter not found gives -1, which is clamped to
    // 0, the first one.
    load(file, PlaylistReading(std::max<qsizetype>(0, filters.indexOf(chosen))));
}

void PlaylistFilesModule::askSave(std::initializer_list<PlaylistFileFormat> offered)
{
    // A current index below 0 means no playlist is displayed, so there is nothing to save.
    if (playlists().current() < 0)
        return;
    QStringList filters;
    std::vector<const SaveFilter *> shown;
    // The outer loop keeps the offered order; a format with no entry in kSaveFilters adds no
    // filter.
    for (PlaylistFileFormat f : offered)
        for (const SaveFilter &s : kSaveFilters)
            if (s.format == f) {
                filters << QString::fromLatin1(s.filter);
                shown.push_back(&s);
            }
    QString chosen = filters.first();
    QString file = QFileDialog::getSaveFileName(&window(), QStringLiteral("Save Playlist"),
                                                playlists().at(playlists().current()).name,
                                                filters.join(QStringLiteral(";;")), &chosen);
    if (file.isEmpty())
        return;
    // filters and shown are filled together, so the chosen filter's index picks its entry: from
    // Save As CSV, picking "HTML (*.html)" is index 1, the HTML entry.
    const SaveFilter &picked = *shown[size_t(std::max<qsizetype>(0, filters.indexOf(chosen)))];
    // "mix" saved with PLS picked becomes "mix.pls". A name that already has any suffix keeps it,
    // and the format still follows the filter.
    if (QFileInfo(file).suffix().isEmpty())
        file += u'.' + QLatin1String(picked.suffix);
    save(file, picked.format);
}

// Returns what savePlaylistFile reports.
bool PlaylistFilesModule::save(const QString &file, PlaylistFileFormat format)
{
    return savePlaylistFile(services(), file, format);
}

void PlaylistFilesModule::load(const QString &file, Reading reading)
{
    loadPlaylistFile(services(), file, reading);
}

} // namespace tavlo
