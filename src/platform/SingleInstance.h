#pragma once

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace tavlo {

// What a hand-over asks of the running player. The numbers are what goes on
// the socket between instances, so they never change.
enum class HandOverCode {
    ClearPlaylist = 23, // only ever sent from outside
    DriveAsPlaylist = 24,
    FolderAsPlaylist = 25,
    File = 26,
    AudioCd = 27,
};

// What a start of the program hands to the running player.
struct HandOver {
    HandOverCode code = HandOverCode::File;
    QStringList arguments;
    // The sender's, so that relative paths resolve as the user meant them.
    QString workingDirectory;

    bool operator==(const HandOver &) const = default;
};

// Only the first two arguments count. A start hands its own arguments to its
// own window too, and only that hand-over knows "/MF".
HandOverCode chooseHandOverCode(const QStringList &arguments, bool toOwnWindow,
                                const std::function<bool(const QString &)> &isOpticalRoot = {});
// The code chosen as above, the arguments, and the current folder.
HandOver handOverFor(const QStringList &arguments, bool toOwnWindow);

// The frame on the socket, all integers big-endian:
//   "TVLO"  u16 version  u32 body length
//   body: u32 code, string working folder, u32 argument count, strings
//   string: u32 byte length, UTF-8
// One frame per connection; the receiver answers a good one with one byte, 0x06.
namespace handover {
constexpr quint16 kVersion = 1;
constexpr qsizetype kHeaderSize = 10;
constexpr qsizetype kMaxBody = 1024 * 1024;
constexpr qsizetype kMaxArguments = 4096;
constexpr char kAck = 0x06;

// Empty when the message is out of bounds (code, size, argument count).
QByteArray encode(const HandOver &message);

enum class Status { Incomplete, Invalid, Complete };
// Judges what has arrived so far; fills `out` when it is one whole, valid frame.
Status decode(const QByteArray &data, HandOver *out);
} // namespace handover

// The player's single-instance lock and the channel a second start uses to
// hand its arguments to the running player.
//
// The lock is a lock file in the runtime folder, held for the object's life;
// one left by a dead process is taken over. The channel is a local socket
// beside it that only this user can open; peers of another user are dropped
// unread. An instance that runs although the lock was held (a restart with
// "RELOAD") keeps trying in the background to take over the socket name and
// the lock from the instance it replaces, and gets both once that one is gone.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static QString defaultIdentity();

    explicit SingleInstance(QObject *parent = nullptr);
    explicit SingleInstance(const QString &identity, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when no other live instance held the lock. When the lock cannot be
    // created at all (runtime folder not writable) this start counts as alone,
    // so that the player still runs.
    bool acquire();
    bool holdsLock() const { return m_lockHeld; }

    // Starts serving. False when the name is still served by an older live
    // instance: then it retries every 250 ms and emits listening() once it
    // took the name over. False with no retry when the socket cannot be made.
    bool listen();
    bool isListening() const;

    // Hands a message to the running instance and waits for its answer. False
    // when nobody answers in time (no server, timeout, frame refused). Never
    // call it for this object's own server: it blocks the event loop.
    bool send(const HandOver &message, int timeoutMs = 5000) const;
    // Whether another instance answers on the socket right now (a restarted
    // player may serve before it has taken the lock over).
    bool isServedElsewhere(int timeoutMs = 500) const;

    const QString &lockPath() const { return m_lockPath; }
    const QString &serverPath() const { return m_serverPath; }

signals:
    void listening();
    void received(const tavlo::HandOver &message);

private:
    enum class Attempt { Done, Busy, Failed };
    Attempt tryListen();
    void tryLock();
    void retry();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void closeServer();

    struct Inbox {
        QByteArray data;
        QTimer *deadline = nullptr;
    };

    // Fixed at construction: a later change of the environment moves nothing.
    QString m_lockPath;
    QString m_serverPath;
    QLockFile m_lock;
    bool m_lockHeld = false;
    bool m_lockRetry = false;
    bool m_serverWanted = false;
    QLocalServer *m_server = nullptr;
    QTimer m_retry;
    QHash<QLocalSocket *, Inbox> m_inbox;
};

} // namespace tavlo
