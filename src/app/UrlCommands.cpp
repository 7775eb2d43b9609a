#include "UrlCommands.h"

#include "app/CommandDispatcher.h"
#include "app/UserPrompts.h"
#include "platform/Launch.h"
#include "playlists/PlaylistSet.h"

#include <QFileInfo>

namespace tavlo {

namespace {

int rowOf(const PlaylistSet &set, int playlist, const QString &path)
{
    if (playlist < 0 || playlist >= set.count())
        return -1;
    const Playlist &p = set.at(playlist);
    for (int row = 0; row < p.entryCount(); ++row)
        if (p.field(row, Field::Path) == path)
            return row;
    return -1;
}

} // namespace

TrackInfo addressEntry(const QString &address)
{
    TrackInfo info = TrackInfo::forFile(address);
    if (info.title.isEmpty())
        info.title = address;
    return info;
}

UrlCommands::UrlCommands(Parts parts, QString programFolder, QObject *parent)
    : QObject(parent), m_(std::move(parts)), m_programFolder(std::move(programFolder))
{
    m_.commands.setHandler(Command::OpenUrl, [this] { startRadio(); });
}

bool UrlCommands::playAddress(const QString &text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return false;
    PlaylistSet &set = m_.playlists;
    if (set.count() == 0)
        set.createPlaylist();
    const int playlist = set.current();
    if (set.isLoading(playlist)) {
        m_.prompts->refuse(QStringLiteral("The playlist is still loading; try again in a moment."));
        return false;
    }
    int entry = rowOf(set, playlist, address);
    const bool added = entry < 0;
    if (added)
        entry = set.addEntry(addressEntry(address));
    if (entry < 0)
        return false;
    if (m_.playEntry(playlist, entry))
        return true;
    // The list may have changed while the address was opening: the entry is
    // looked for again.
    if (added) {
        const int row = rowOf(set, playlist, address);
        if (row >= 0)
            set.takeRows(playlist, {row});
    }
    return false;
}

bool UrlCommands::startRadio()
{
    const QString program = m_programFolder + u'/' + QLatin1String(kRadioProgram);
    const QFileInfo file(program);
    QString problem;
    if (!file.exists())
        problem = QStringLiteral("The radio program \"%1\" is not installed beside the player.");
    else if (!file.isExecutable() || !launchDetached(program, {QStringLiteral("-start")}))
        problem = QStringLiteral("The radio program \"%1\" could not be started.");
    if (problem.isEmpty())
        return true;
    m_.prompts->error(problem.arg(QLatin1String(kRadioProgram)), QStringLiteral("Open URL"));
    return false;
}

} // namespace tavlo
