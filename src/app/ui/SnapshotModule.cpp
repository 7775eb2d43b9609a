/*
 * Binds the two snapshot commands to one capture routine. It grabs the current video frame,
 * collects naming parts from the current playlist's playing entry, and hands both, with the video
 * options, to snapshot::save. When save asks for the user's choice, a save dialog takes over and
 * the chosen filter picks PNG or JPEG. A failure on either path ends in one error prompt.
 */
#include "SnapshotModule.h"

#include "MainWindow.h"
#include "app/Services.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "video/Playercore.h"
#include "video/ui/Snapshot.h"

#include <QDateTime>
#include <QFileDialog>

namespace tavlo {

SnapshotModule::SnapshotModule(Services &services, MainWindow &window) : FeatureModule(services, window)
{
    handle(Command::Snapshot, [this] {
        // Only Snapshot refuses when there are no playlists; VideoSnapshot goes straight to
        // take().
        if (playlists().count() == 0)
            return this->services().prompts().refuse(QStringLiteral("Add to playlist"));
        take();
    });
    handle(Command::VideoSnapshot, [this] { take(); });
}

void SnapshotModule::take()
{
    Playercore *video = player().video();
    // Without player video, or without a frame showing, nothing happens and nothing is reported.
    if (!video || !video->hasVideo())
        return;
    const QImage image = snapshot::imageFromFrame(video->grabCurrentImage());
    // A frame that converts to no image is also dropped silently.
    if (image.isNull())
        return;
    const int playlist = playlists().current();
    snapshot::NameParts parts;
    parts.now = QDateTime::currentDateTime();
    parts.position = video->position() * 10'000;
    // The index and file name are filled only when the current playlist exists and has a playing
    // entry; otherwise the parts keep their defaults.
    if (playlist >= 0 && playlists().at(playlist).playingIndex >= 0) {
        parts.playingIndex = playlists().at(playlist).playingIndex;
        parts.fileName = playlists().field(playlist, parts.playingIndex, Field::FileName);
    }
    const snapshot::Settings settings{options().text(opt::Video_Folder), options().integer(opt::Video_Format),
                                      options().integer(opt::Video_Type), m_createFolders};
    snapshot::Result result = snapshot::save(image, settings, parts);
    if (result.status == snapshot::Result::Status::AskUser) {
        QString filter;
        const QString path = QFileDialog::getSaveFileName(&window(), QStringLiteral("Snapshot"), result.path,
                                                          snapshot::askUserFilter(), &filter);
        // A cancelled dialog ends here with no save and no prompt.
        if (path.isEmpty())
            return;
        // A filter without "png" in it, whatever the case, saves as JPEG.
        const auto type = filter.contains(QLatin1String("png"), Qt::CaseInsensitive) ? snapshot::FileType::Png
                                                                                       : snapshot::FileType::Jpg;
        result = snapshot::saveAs(image, path, type);
    }
    // Both the direct save and the dialog's saveAs reach this check.
    if (result.status == snapshot::Result::Status::Failed)
        services().prompts().error(result.error);
}

} // namespace tavlo
