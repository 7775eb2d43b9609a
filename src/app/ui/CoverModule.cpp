#include "CoverModule.h"

#include "MainWindow.h"
#include "PictureBox.h"
#include "app/Services.h"
#include "metadata/CoverArt.h"
#include "metadata/TagPicture.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <optional>
#include <thread>
#include <utility>

namespace tavlo {

namespace {

constexpr QLatin1String kCopyPrefix("tavlo-cover-");

// Other programs (the desktop's media controls) need a file to show a tag's
// picture: a copy in the session's private folder, named by its content.
QString copyOfTagPicture(const QByteArray &bytes)
{
    QString ext = pictureExtension(pictureMimeType(bytes));
    if (ext.isEmpty())
        ext = QStringLiteral("img");
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
    const QString path = paths::runtimeFolder() + u'/' + kCopyPrefix + hash + u'.' + ext;
    if (QFile::exists(path) || writeFileAtomic(path, bytes))
        return path;
    return {};
}

bool isTagPictureCopy(const QString &file)
{
    return QFileInfo(file).fileName().startsWith(kCopyPrefix) && QFileInfo(file).absolutePath() == paths::runtimeFolder();
}

void removeIfCopy(const QString &file)
{
    if (!file.isEmpty() && isTagPictureCopy(file))
        QFile::remove(file);
}

} // namespace

CoverModule::CoverModule(Services &services, MainWindow &window)
    : FeatureModule(services, window), m_alive(std::make_shared<CoverModule *>(this))
{
    m_pane = window.findChild<PictureBox *>(QStringLiteral("CoverPanel"));
    connect(&player(), &Player::started, this, [this] { showCover(Source::Playing); });
    connect(&player(), &Player::stopped, this, [this] { showCover(Source::Logo); });
    if (auto *list = window.findChild<QAbstractItemView *>(QStringLiteral("ListView1")))
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (options().flag(opt::Playlist_SCover2))
                showCover(Source::Selected);
        });
    connect(&options(), &Options::changed, this, [this](OptionKey key) {
        if (key == opt::Playlist_SCover1)
            showCover(player().isActive() ? Source::Playing : Source::Logo);
    });
}

CoverModule::~CoverModule()
{
    *m_alive = nullptr;
    removeIfCopy(m_shownFile);
}

void CoverModule::showCover(Source source)
{
    if (!m_pane || playlists().count() == 0)
        return;
    const int request = ++m_request;
    m_requestSource = source;
    setShownFile({});
    if (source == Source::Logo || !options().flag(opt::Playlist_SCover1))
        return showLogo();
    m_pane->setPicture({});
    const QString track = trackFor(source);
    if (track.isEmpty())
        return;
    lookUp({track, request});
}

void CoverModule::lookUp(Lookup lookup)
{
    // One search at a time; while it runs only the newest request waits.
    if (m_searching) {
        m_waiting = std::move(lookup);
        return;
    }
    m_searching = true;
    std::weak_ptr<CoverModule *> alive = m_alive;
    // A thread of its own, not a pool's: a folder on a stalled share must not
    // hold up the exit, which waits for the pools.
    std::thread([alive, lookup] {
        QString file = findCoverFile(QFileInfo(lookup.track).absolutePath());
        QImage image;
        if (!file.isEmpty()) {
            image = QImage(file);
        } else if (const QByteArray bytes = embeddedCoverPicture(lookup.track); !bytes.isEmpty()) {
            image = QImage::fromData(bytes);
            if (!image.isNull())
                file = copyOfTagPicture(bytes);
        }
        // The answer runs on the window's thread, where the module is deleted.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [alive, file, image, request = lookup.request] {
            if (const auto module = alive.lock(); module && *module)
                (*module)->found(request, file, image);
        });
    }).detach();
}

QString CoverModule::trackFor(Source source) const
{
    const PlaylistSet &set = playlists();
    QString path;
    if (source == Source::Selected && set.current() >= 0 && set.entryCount(set.current()) > 0) {
        const QList<int> rows = services().selection().selectedRows();
        if (!rows.isEmpty() && rows.first() < set.entryCount(set.current()))
            path = set.field(set.current(), rows.first(), Field::Path);
    }
    // The file the player opened: the list's playing index may follow it only later.
    if (path.isEmpty() && player().isActive())
        path = player().playingFile();
    // A stream's address has no folder to look in.
    return path.contains(QLatin1String("://")) ? QString() : path;
}

void CoverModule::setShownFile(const QString &file)
{
    if (file != m_shownFile)
        removeIfCopy(m_shownFile);
    m_shownFile = file;
    if (m_playingCoverListener && m_requestSource != Source::Selected)
        m_playingCoverListener(file);
}

void CoverModule::showLogo()
{
    const QPixmap logo(options().text(opt::Interface_Logo));
    m_pane->setPicture(logo.isNull() ? QPixmap(QStringLiteral(":/tavlo/logo.png")) : logo);
}

void CoverModule::found(int request, const QString &file, const QImage &image)
{
    m_searching = false;
    if (std::optional<Lookup> next = std::exchange(m_waiting, std::nullopt))
        lookUp(std::move(*next));
    // A later request (a newer track, another row, the logo) has the pane now.
    if (request != m_request || image.isNull()) {
        if (file != m_shownFile)
            removeIfCopy(file);
        return;
    }
    setShownFile(file);
    m_pane->setPicture(QPixmap::fromImage(image));
}

} // namespace tavlo
