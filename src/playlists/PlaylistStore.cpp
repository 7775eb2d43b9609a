#include "PlaylistStore.h"

#include "PlaylistSet.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavlo {

namespace {
const QString kIndexName = QStringLiteral("_indextvl");
const QString kSuffix = QStringLiteral(".tvl");
constexpr int kMaxFileNameBytes = 255;
} // namespace

PlaylistStore::PlaylistStore(QString folder) : m_folder(std::move(folder)) {}

QString PlaylistStore::indexPath() const
{
    return m_folder + u'/' + kIndexName;
}

QString PlaylistStore::fileNameFor(const QString &caption, QSet<QString> &used)
{
    QString base;
    base.reserve(caption.size());
    for (const QChar c : caption) {
        if (c == u'%')
            base += QLatin1String("%25");
        else if (c == u'/')
            base += QLatin1String("%2F");
        else if (c == QChar(0))
            continue;
        else
            base += c;
    }
    // Leave room for a "%~N" suffix within the file system's name limit.
    while (base.toUtf8().size() > kMaxFileNameBytes - 12)
        base.chop(1);
    QString name = base + kSuffix;
    for (int n = 2; used.contains(name); ++n)
        name = base + QStringLiteral("%~%1").arg(n) + kSuffix;
    used.insert(name);
    return name;
}

QString PlaylistStore::captionFor(const QString &fileName)
{
    QString base = fileName.endsWith(kSuffix) ? fileName.chopped(kSuffix.size()) : fileName;
    static const QRegularExpression duplicate(QStringLiteral("%~\\d+$"));
    base.remove(duplicate);
    QString caption;
    caption.reserve(base.size());
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (base.at(i) == u'%' && i + 2 < base.size()) {
            const QStringView code = QStringView(base).mid(i + 1, 2);
            if (code == QLatin1String("25")) {
                caption += u'%';
                i += 2;
                continue;
            }
            if (code.compare(QLatin1String("2F"), Qt::CaseInsensitive) == 0) {
                caption += u'/';
                i += 2;
                continue;
            }
        }
        caption += base.at(i);
    }
    return caption;
}

std::optional<Playlist> PlaylistStore::readPlaylistFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Playlist::fromFileBytes(file.readAll());
}

bool PlaylistStore::writePlaylistFile(const QString &path, const Playlist &playlist, QString *error)
{
    return writeFileAtomic(path, playlist.toFileBytes(), error);
}

StoredSet PlaylistStore::load() const
{
    StoredSet result;
    QDir().mkpath(m_folder);
    const auto index = readTextFile(indexPath());
    if (!index)
        return result;
    QStringList names = index->lines;
    int selected = 0;
    if (!names.isEmpty()) {
        bool ok = false;
        const int stored = names.last().trimmed().toInt(&ok);
        if (ok) {
            names.removeLast();
            selected = stored;
        }
        // An index without its number line still lists playlists.
    }
    for (const QString &name : std::as_const(names)) {
        if (name.isEmpty() || name.contains(u'/'))
            continue;
        auto playlist = readPlaylistFile(m_folder + u'/' + name);
        if (!playlist)
            continue; // a listed file that is gone is skipped silently
        playlist->name = captionFor(name);
        result.playlists.push_back(std::move(*playlist));
    }
    const int restored = int(result.playlists.size());
    result.selected = (selected >= 0 && selected < restored) ? selected : 0;
    return result;
}

bool PlaylistStore::save(const PlaylistSet &set, bool autosave, QString *error) const
{
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(m_folder);
        return false;
    }

    std::vector<StagedFile> staged;
    QStringList indexLines;
    QSet<QString> used;
    int selectedAmongSaved = 0;
    if (autosave) {
        for (int i = 0; i < set.count(); ++i) {
            const Playlist &p = set.at(i);
            if (p.isEmpty())
                continue;
            const QString name = fileNameFor(p.name, used);
            StagedFile file(m_folder + u'/' + name);
            if (!file.write(p.toFileBytes(), error))
                return false; // staged copies are removed; the old set stays as it was
            staged.push_back(std::move(file));
            if (i <= set.current())
                selectedAmongSaved = int(indexLines.size());
            indexLines << name;
        }
    }
    const bool haveIndex = !indexLines.isEmpty();
    if (haveIndex) {
        indexLines << QString::number(selectedAmongSaved);
        StagedFile index(indexPath());
        if (!index.write(encodeLines(indexLines, TextEncoding::System), error))
            return false;
        staged.push_back(std::move(index));
    } else {
        QFile::remove(indexPath());
    }

    for (StagedFile &file : staged)
        if (!file.commit(error))
            return false;

    // Only now that the new index is in place may files it does not list go.
    const QStringList old = QDir(m_folder).entryList({QStringLiteral("*") + kSuffix},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : old)
        if (!used.contains(name))
            QFile::remove(m_folder + u'/' + name);
    return true;
}

} // namespace tavlo
