/*
 * Wires Add to Favorites and Add Bookmark into the dispatcher and plays list items through the
 * playNow callback. Favorites load at construction; bookmarks load only when first added to, and
 * save writes them only then. Playing a bookmark opens its file and then retries the seek on a
 * timer. The retries end when the player reports a seek, another request replaces the item,
 * playback stops, or the tries run out.
 */
#include "app/FavoriteCommands.h"

#include "app/CommandDispatcher.h"
#include "app/PlaylistSelection.h"
#include "app/UserPrompts.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"

namespace tavlo {

namespace {
constexpr int kSeekRetryMs = 50;
// An engine that takes no seek for this long never will for this item.
constexpr int kSeekTries = 100;
} // namespace

FavoriteCommands::FavoriteCommands(Parts parts, const QString &folder, QObject *parent)
    : QObject(parent), m_(std::move(parts)), m_favorites(folder + QStringLiteral("/favorites.ini")),
      m_bookmarks(folder + QStringLiteral("/bookmarks.ini"))
{
    m_favorites.load();
    m_seekRetry.setInterval(kSeekRetryMs);
    connect(&m_seekRetry, &QTimer::timeout, this, &FavoriteCommands::retrySeek);
    m_.commands.setHandler(Command::AddToFavorites, [this] { addSelectedEntries(); });
    m_.commands.setHandler(Command::AddBookmark, [this] { addBookmark(); });
}

FavoriteCommands::~FavoriteCommands()
{
    // Empty handlers replace the lambdas that capture this object, so the dispatcher no longer
    // calls into it.
    m_.commands.setHandler(Command::AddToFavorites, {});
    m_.commands.setHandler(Command::AddBookmark, {});
}

void FavoriteCommands::addSelectedEntries()
{
    const PlaylistSet &set = m_.playlists;
    const int playlist = set.current();
    if (playlist < 0)
        return;
    // Rows out of range for the current playlist are skipped.
    for (int row : m_.selection->selectedRows()) {
        if (row < 0 || row >= set.entryCount(playlist))
            continue;
        QString name = set.field(playlist, row, Field::Title);
        if (name.isEmpty())
            name = set.field(playlist, row, Field::FileName);
        m_favorites.add({name, set.field(playlist, row, Field::Path)});
    }
}

std::optional<Bookmark> FavoriteCommands::here() const
{
    if (!m_.player.isActive() || m_.player.playingFile().isEmpty())
        return std::nullopt;
    // In the file itself: a cue track's bookmark opens the sheet's audio file.
    return Bookmark{m_.player.playingFile(), std::max<qint64>(0, m_.player.filePosition()) / 1000};
}

bool FavoriteCommands::addBookmark()
{
    const std::optional<Bookmark> bookmark = here();
    if (!bookmark) {
        m_.prompts->refuse(m_nothingPlaying ? m_nothingPlaying()
                                            : QStringLiteral("Nothing is playing: there is no position to bookmark."));
        return false;
    }
    // Loaded before adding so the save keeps the bookmarks stored by earlier runs.
    if (!m_bookmarks.isLoaded())
        m_bookmarks.load();
    m_bookmarks.add(*bookmark);
    QString error;
    if (!m_bookmarks.save(&error))
        m_.prompts->error(error);
    // True once the bookmark is added, even when storing it failed; that failure is only shown.
    return true;
}

bool FavoriteCommands::playFavorite(int row)
{
    if (row < 0 || row >= m_favorites.count())
        return false;
    return m_.playNow(m_favorites.items()[size_t(row)].path);
}

bool FavoriteCommands::playBookmark(int row)
{
    if (row < 0 || row >= m_bookmarks.count())
        return false;
    const Bookmark bookmark = m_bookmarks.items()[size_t(row)];
    // Ends a retry still pending for an earlier bookmark before its item is replaced.
    m_seekRetry.stop();
    if (!m_.playNow(bookmark.path))
        return false;
    seekWhenReady(bookmark.seconds * 1000);
    return true;
}

void FavoriteCommands::seekWhenReady(qint64 ms)
{
    m_seekTarget = ms;
    // The player's request counter at this open; any later open changes it and ends the retries.
    m_seekRequest = m_.player.requests();
    m_seekTries = 0;
    retrySeek();
}

void FavoriteCommands::retrySeek()
{
    // Another item, or none, took over: the time was this item's.
    if (m_.player.requests() != m_seekRequest || !m_.player.isActive() || ++m_seekTries > kSeekTries) {
        m_seekRetry.stop();
        return;
    }
    bool taken = false;
    // Only a seeked signal delivered while seek() runs sets taken; the connection is removed right
    // after, so the local flag is never touched later.
    const QMetaObject::Connection seen = connect(&m_.player, &Player::seeked, this, [&taken] { taken = true; });
    m_.player.seek(m_seekTarget);
    disconnect(seen);
    if (taken)
        m_seekRetry.stop();
    else if (!m_seekRetry.isActive())
        m_seekRetry.start();
}

bool FavoriteCommands::save(QString *error)
{
    m_seekRetry.stop();
    QString message;
    bool ok = m_favorites.save(&message);
    if (m_bookmarks.isLoaded()) {
        QString bookmarksError;
        if (!m_bookmarks.save(&bookmarksError)) {
            ok = false;
            // Both lists' messages are kept, one per line, and either failure makes the result
            // false.
            message = message.isEmpty() ? bookmarksError : message + u'\n' + bookmarksError;
        }
    }
    if (error)
        *error = message;
    return ok;
}

} // namespace tavlo
