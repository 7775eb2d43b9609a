/*
 * Turns typed addresses into playlist entries and starts the companion radio program. playAddress
 * trims the text, makes it an entry with addressEntry and hands it to playAsDisplayedEntry with
 * the shared playlists, prompts and play callback, while the dispatcher sends the OpenUrl command
 * to startRadio.
 */
#include "UrlCommands.h"

#include "app/CommandDispatcher.h"
#include "app/DisplayedEntry.h"
#include "app/UserPrompts.h"
#include "platform/Launch.h"
#include "playlists/PlaylistSet.h"

#include <QFileInfo>

namespace tavlo {

TrackInfo addressEntry(const QString &address)
{
    TrackInfo info = TrackInfo::forFile(address);
    // An address whose last part is empty gets no title from forFile, so the whole address stands
    // in for it.
    if (info.title.isEmpty())
        info.title = address;
    return info;
}

UrlCommands::UrlCommands(Parts parts, QString programFolder, QObject *parent)
    : QObject(parent), m_(std::move(parts)), m_programFolder(std::move(programFolder))
{
    // The handler captures this, so the dispatcher must not call it after this object is gone.
    m_.commands.setHandler(Command::OpenUrl, [this] { startRadio(); });
}

bool UrlCommands::playAddress(const QString &text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return false;
    // The prompts pointer is read through its reference at each call, so whichever prompts it
    // holds then are the ones that answer.
    return playAsDisplayedEntry(m_.playlists, *m_.prompts, addressEntry(address), m_.playEntry);
}

bool UrlCommands::startRadio()
{
    const QString program = m_programFolder + u'/' + QLatin1String(kRadioProgram);
    const QFileInfo file(program);
    // An empty problem means success; each message carries %1, filled with the program name only
    // when it is shown.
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
