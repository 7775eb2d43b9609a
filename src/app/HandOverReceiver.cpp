/*
 * Turns a hand-over message into playlist work. File arguments are resolved against the sender's
 * working directory and passed to the FileAdder in the order given. Audio CDs and DVDs go out as
 * signals, and a drive or folder hand-over starts a scan into a new playlist. If no playlist
 * exists, one is created first, so every later step has a current one.
 */
#include "HandOverReceiver.h"

#include "metadata/AudioCd.h"
#include "app/UrlCommands.h"
#include "metadata/FileAdder.h"
#include "playlists/PlaylistFiles.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QDir>

#include <utility>

namespace tavlo {

HandOverReceiver::HandOverReceiver(PlaylistSet &set, const Options &options, FileAdder &adder, QObject *parent)
    : QObject(parent), m_set(set), m_options(options), m_adder(adder)
{
}

// Only the first argument counts here. It resolves against the sender's working directory, else
// this process's: a.mp3 sent from /home/u gives /home/u/a.mp3. No arguments give an empty path.
QString HandOverReceiver::resolve(const HandOver &message) const
{
    if (message.arguments.isEmpty())
        return {};
    const QString arg = message.arguments.first();
    const QDir base(message.workingDirectory.isEmpty() ? QDir::currentPath() : message.workingDirectory);
    return QDir::cleanPath(base.absoluteFilePath(arg));
}

void HandOverReceiver::handle(const HandOver &message)
{
    if (m_set.count() == 0)
        m_set.createPlaylist();

    const QString path = resolve(message);
    switch (message.code) {
    case HandOverCode::AudioCd:
        emit audioCdRequested(path);
        break;
    case HandOverCode::File:
        // With Send To set, files go to the playlist with the configured name; the first match
        // wins, and one is created if none has that name.
        if (m_options.flag(opt::Associations_SendTo)) {
            const QString name = m_options.text(opt::Associations_PListName);
            int found = -1;
            for (int i = 0; i < m_set.count() && found < 0; ++i)
                if (m_set.at(i).name == name)
                    found = i;
            if (found >= 0)
                m_set.selectPlaylist(found);
            else
                m_set.createPlaylist(name);
        }
        {
            // A file manager hands over every file the user opened in one go.
            // Addresses ("http://...") are entries as they are, in their place
            // among the files: both wait alike for a playlist still loading.
            const QDir base(message.workingDirectory.isEmpty() ? QDir::currentPath() : message.workingDirectory);
            QStringList files;
            for (const QString &arg : message.arguments) {
                // A DVD plays as the disc it is, not as an entry.
                if (arg.startsWith(QLatin1String("dvd://"))) {
                    emit dvdRequested(arg);
                    continue;
                }
                // A disc's track goes through the adder, which knows discs.
                if (isCdAddress(arg) || !isAddress(arg)) {
                    files << (isCdAddress(arg) ? arg : QDir::cleanPath(base.absoluteFilePath(arg)));
                    continue;
                }
                if (!files.isEmpty())
                    m_adder.addFiles(std::exchange(files, {}));
                // The target is whichever playlist is current now; the entry is added once that
                // playlist has loaded.
                m_set.whenLoaded(m_set.current(),
                                 [this, arg](int playlist) { m_set.addEntries(playlist, {addressEntry(arg)}); });
            }
            if (!files.isEmpty())
                m_adder.addFiles(files);
        }
        break;
    default:
        break;
    }

    if (m_options.flag(opt::Associations_ToFront))
        emit raiseRequested();

    switch (message.code) {
    case HandOverCode::ClearPlaylist:
        m_set.clearAll(m_set.current());
        break;
    case HandOverCode::DriveAsPlaylist:
    case HandOverCode::FolderAsPlaylist: {
        // The name comes from the count before creation: with two playlists, the new one is
        // Playlist 3.
        m_set.createPlaylist(QStringLiteral("Playlist %1").arg(m_set.count() + 1));
        emit scanStarted(path);
        m_adder.addFolder(path);
        break;
    }
    default:
        break;
    }
}

} // namespace tavlo
