#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct bluray;

namespace tavlo::bluray {

// A Blu-ray folder is played by its ".../BDMV/index.bdmv" ("BDMV" in any case).
bool isIndexFile(const QString &path);
// The folder that holds BDMV, for such a path (a file: URI is taken too).
QString discFolder(const QString &indexPath);

// The title that plays: the disc's main playlist.
struct Title {
    int playlist = -1;       // its NNNNN.mpls
    qint64 durationMs = 0;
    quint64 bytes = 0;       // its MPEG-TS stream, clips joined
    QStringList clips;       // clip names (NNNNN) in playing order
};

// An unencrypted Blu-ray folder opened through libbluray, its main title
// chosen and read as one MPEG-TS stream of 192-byte packets. Reading may
// come from any thread, one call at a time.
class Disc {
public:
    // Null, with a sentence for the user in `problem`, when the folder cannot be played.
    static std::unique_ptr<Disc> open(const QString &folder, QString &problem);
    ~Disc();
    Disc(const Disc &) = delete;
    Disc &operator=(const Disc &) = delete;

    const Title &title() const { return m_title; }

    // Up to `max` bytes of the title from byte `offset` into `out`: the count,
    // 0 at the end, -1 on a read error.
    int read(quint64 offset, unsigned char *out, int max);

    static QString encryptedText();
    static QString noTitleText();

private:
    struct Close {
        void operator()(::bluray *bd) const;
    };
    Disc() = default;
    bool skipTo(quint64 offset);

    std::unique_ptr<::bluray, Close> m_bd;
    Title m_title;
    std::mutex m_lock;
    quint64 m_position = 0; // where libbluray's next read starts
};

} // namespace tavlo::bluray
