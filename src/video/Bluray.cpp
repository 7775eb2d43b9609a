#include "Bluray.h"

#include <libbluray/bluray.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace tavlo::bluray {

namespace {

struct FreeTitleInfo {
    void operator()(BLURAY_TITLE_INFO *info) const { bd_free_title_info(info); }
};
using TitleInfoPtr = std::unique_ptr<BLURAY_TITLE_INFO, FreeTitleInfo>;

QString localPath(const QString &path)
{
    const QUrl url(path);
    return url.isLocalFile() ? url.toLocalFile() : path;
}

// libbluray's main title guess, else the longest of the relevant titles.
int mainTitle(BLURAY *bd, uint32_t count)
{
    const int guess = bd_get_main_title(bd);
    if (guess >= 0 && uint32_t(guess) < count)
        return guess;
    int longest = -1;
    uint64_t longestDuration = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const TitleInfoPtr info(bd_get_title_info(bd, i, 0));
        if (info && info->duration > longestDuration) {
            longest = int(i);
            longestDuration = info->duration;
        }
    }
    return longest;
}

} // namespace

bool isIndexFile(const QString &path)
{
    const QString file = localPath(path);
    if (!file.endsWith(QLatin1String("/index.bdmv")))
        return false;
    const QString folder = QFileInfo(file).dir().dirName();
    return folder.compare(QLatin1String("BDMV"), Qt::CaseInsensitive) == 0;
}

QString discFolder(const QString &indexPath)
{
    const QString bdmv = QFileInfo(localPath(indexPath)).absolutePath();
    return QFileInfo(bdmv).absolutePath();
}

void Disc::Close::operator()(BLURAY *bd) const
{
    bd_close(bd);
}

QString Disc::encryptedText()
{
    return QStringLiteral("This Blu-ray disc is encrypted. Only unencrypted Blu-ray folders can be played.");
}

QString Disc::noTitleText()
{
    return QStringLiteral("This Blu-ray folder has no title that can be played.");
}

std::unique_ptr<Disc> Disc::open(const QString &folder, QString &problem)
{
    std::unique_ptr<Disc> disc(new Disc);
    disc->m_bd.reset(bd_open(QFile::encodeName(folder).constData(), nullptr));
    BLURAY *bd = disc->m_bd.get();
    if (!bd) {
        problem = noTitleText();
        return {};
    }
    const BLURAY_DISC_INFO *info = bd_get_disc_info(bd);
    if (info && ((info->aacs_detected && !info->aacs_handled) || (info->bdplus_detected && !info->bdplus_handled))) {
        problem = encryptedText();
        return {};
    }
    const uint32_t count = bd_get_titles(bd, TITLES_RELEVANT, 0);
    const int chosen = count > 0 ? mainTitle(bd, count) : -1;
    if (chosen < 0 || !bd_select_title(bd, uint32_t(chosen)) || bd_get_title_size(bd) == 0) {
        problem = noTitleText();
        return {};
    }
    const TitleInfoPtr title(bd_get_title_info(bd, uint32_t(chosen), 0));
    if (!title || title->duration == 0) {
        problem = noTitleText();
        return {};
    }
    Title &t = disc->m_title;
    t.playlist = int(title->playlist);
    t.durationMs = qint64(title->duration / 90);
    t.bytes = bd_get_title_size(bd);
    for (uint32_t i = 0; i < title->clip_count; ++i)
        t.clips << QString::fromLatin1(title->clips[i].clip_id);
    return disc;
}

Disc::~Disc() = default;

bool Disc::skipTo(quint64 offset)
{
    BLURAY *bd = m_bd.get();
    if (offset < m_position || offset - m_position > 1024 * 1024) {
        // libbluray seeks to the access point at or before the byte; what lies
        // between is read and dropped.
        const int64_t reached = bd_seek(bd, offset);
        if (reached < 0 || quint64(reached) > offset)
            return false;
        m_position = quint64(reached);
    }
    unsigned char scratch[6144];
    while (m_position < offset) {
        const int n = bd_read(bd, scratch, int(std::min<quint64>(sizeof scratch, offset - m_position)));
        if (n <= 0)
            return false;
        m_position += quint64(n);
    }
    return true;
}

int Disc::read(quint64 offset, unsigned char *out, int max)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (offset >= m_title.bytes || max <= 0)
        return 0;
    if (!skipTo(offset))
        return -1;
    // libbluray may stop short where one clip ends and the next begins; a
    // reader in pull mode takes a short read for the end.
    int total = 0;
    while (total < max) {
        const int n = bd_read(m_bd.get(), out + total, max - total);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += n;
        m_position += quint64(n);
    }
    return total;
}

} // namespace tavlo::bluray
