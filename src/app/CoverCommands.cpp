/*
 * Builds web addresses for a lyrics page and a cover-art image search from the first selected
 * row's artist, title and album, and opens them through m_opener. The constructor registers the
 * GetLyrics and GetCoverArt handlers, each passing an address builder to openFor. openFor needs a
 * current playlist and a selected row that still exists, and opens only http or https addresses.
 * openWithDesktop launches xdg-open detached and reports failure as a message string, empty on
 * success.
 */
#include "app/CoverCommands.h"

#include "app/CommandDispatcher.h"
#include "app/PlaylistSelection.h"
#include "app/UserPrompts.h"
#include "playlists/PlaylistSet.h"
#include "platform/Launch.h"

#include <QStandardPaths>
#include <QUrl>

namespace tavlo {

namespace {

QString encoded(const QString &field)
{
    // Trimmed, then percent-encoded, so " AC DC " becomes "AC%20DC".
    return QString::fromLatin1(QUrl::toPercentEncoding(field.trimmed()));
}

bool isWebAddress(const QString &address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    // The scheme is lower-cased, so "HTTPS:" addresses pass too; any other scheme, or none, fails.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString lyricsAddress(const QString &artist, const QString &title)
{
    // Artist and title are joined by ':' after the base address.
    return QLatin1String(kLyricsBaseAddress) + encoded(artist) + QLatin1Char(':') + encoded(title);
}

QString coverSearchAddress(const QString &artist, const QString &album)
{
    // Artist and album are joined by '+', with "+cover" appended to the query.
    return QStringLiteral("https://duckduckgo.com/?ia=images&iax=images&q=") + encoded(artist) + QLatin1Char('+')
        + encoded(album) + QStringLiteral("+cover");
}

CoverCommands::CoverCommands(Parts parts, QObject *parent) : QObject(parent), m_(parts)
{
    m_.commands.setHandler(Command::GetLyrics, [this] {
        openFor([this](int playlist, int row) {
            return lyricsAddress(m_.playlists.field(playlist, row, Field::Artist),
                                 m_.playlists.field(playlist, row, Field::Title));
        });
    });
    m_.commands.setHandler(Command::GetCoverArt, [this] {
        openFor([this](int playlist, int row) {
            return coverSearchAddress(m_.playlists.field(playlist, row, Field::Artist),
                                      m_.playlists.field(playlist, row, Field::Album));
        });
    });
}

void CoverCommands::openFor(const std::function<QString(int, int)> &address)
{
    const int playlist = m_.playlists.current();
    if (playlist < 0)
        return;
    const QList<int> rows = m_.selection->selectedRows();
    // Only the first selected row is used; one at or past the entry count ends quietly.
    if (rows.isEmpty() || rows.first() >= m_.playlists.entryCount(playlist))
        return;
    const QString target = address(playlist, rows.first());
    if (!isWebAddress(target))
        return;
    // A non-empty string from the opener is an error message, shown through prompts.
    const QString error = m_opener(target);
    if (!error.isEmpty())
        m_.prompts->error(error);
}

QString CoverCommands::openWithDesktop(const QString &address)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The message is returned rather than shown, leaving openFor to show it.
    if (opener.isEmpty())
        return QStringLiteral("%1 could not be opened: xdg-open is not installed.").arg(address);
    if (!launchDetached(opener, {address}))
        return QStringLiteral("%1 could not be opened.").arg(address);
    return {};
}

} // namespace tavlo
