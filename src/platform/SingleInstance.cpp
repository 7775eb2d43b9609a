/*
 * Keeps one player running per user and hands a later start's command line to it. A QLockFile
 * marks the instance that runs, and a QLocalServer on a per-user socket receives hand-over frames.
 * encode() writes a header (magic, version, body size) and a body (code, working directory,
 * arguments); decode() checks each part strictly and reports whether more bytes are needed.
 * acquire() and listen() try once, and a timer keeps trying for the lock and the socket while an
 * older instance is going away. A client's send() writes one frame and waits for the single
 * acknowledgement byte, which the server writes only after received() returns.
 */
#include "SingleInstance.h"

#include "AppPaths.h"
#include "Drives.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStringDecoder>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace tavlo {

namespace {

constexpr int kRetryIntervalMs = 250;
// A client gets this long to deliver its frame before it is cut off.
constexpr int kReceiveDeadlineMs = 5000;
// Opens every frame; a big-endian 16-bit version and a big-endian 32-bit body size follow it.
const char kMagic[4] = {'T', 'V', 'L', 'O'};

bool validCode(qint64 code)
{
    // Accepts the inclusive range from ClearPlaylist to AudioCd, so every code declared between
    // them passes.
    return code >= qint64(HandOverCode::ClearPlaylist) && code <= qint64(HandOverCode::AudioCd);
}

void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putString(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" is written with length 2.
    putU32(out, quint32(utf8.size()));
    out.append(utf8);
}

// Reads the body strictly: every length is checked against what is left.
class BodyReader {
public:
    explicit BodyReader(QByteArrayView body) : m_body(body) {}

    bool u32(quint32 *value)
    {
        // Fewer than four bytes left gives false and leaves the position unchanged.
        if (m_body.size() - m_pos < 4)
            return false;
        *value = qFromBigEndian<quint32>(m_body.data() + m_pos);
        m_pos += 4;
        return true;
    }

    bool string(QString *text)
    {
        quint32 length = 0;
        // The comparison is done in 64 bits, so a length near 2^32 is refused rather than
        // wrapping.
        if (!u32(&length) || length > quint64(m_body.size() - m_pos))
            return false;
        // A leading U+FEFF belongs to the name; by default the decoder drops it.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        *text = decoder(m_body.sliced(m_pos, length));
        m_pos += length;
        // Invalid UTF-8 fails the read. The position has already moved, but callers stop at the
        // first false.
        return !decoder.hasError();
    }

    bool atEnd() const { return m_pos == m_body.size(); }

private:
    QByteArrayView m_body;
    qsizetype m_pos = 0;
};

bool peerIsThisUser(qintptr descriptor)
{
    // SO_PEERCRED gives the connected process's user id; failing to read it counts as a different
    // user.
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// Per user, so that two users of one machine never meet even in a shared folder.
QString instanceBasePath(const QString &identity)
{
    // For example, identity X and uid 1000 give runtimeFolder/X-1000, to which ".lock" and ".sock"
    // are appended.
    return paths::runtimeFolder() + u'/' + identity + u'-' + QString::number(::getuid());
}

int remaining(const QDeadlineTimer &deadline)
{
    // Qt's waitFor functions take -1 as no limit. A deadline built from a negative timeout is
    // forever, and one already past gives 0.
    return deadline.isForever() ? -1 : int(deadline.remainingTime());
}

} // namespace

HandOverCode chooseHandOverCode(const QStringList &arguments, bool toOwnWindow,
                                const std::function<bool(const QString &)> &isOpticalRoot)
{
    // Example: {"/media/cd", "/F"} gives FolderAsPlaylist without asking about the drive. An empty
    // list skips the optical check and gives File.
    const QString first = arguments.value(0);
    const QString second = arguments.value(1);
    if (second == QLatin1String("/F"))
        return HandOverCode::FolderAsPlaylist;
    if (toOwnWindow && second == QLatin1String("/MF"))
        return HandOverCode::DriveAsPlaylist;
    const bool optical = !arguments.isEmpty()
        && (isOpticalRoot ? isOpticalRoot(first) : isOpticalDriveRoot(first));
    if (optical)
        return HandOverCode::AudioCd;
    return HandOverCode::File;
}

HandOver handOverFor(const QStringList &arguments, bool toOwnWindow)
{
    // Sends the sender's current directory along with its arguments.
    return {chooseHandOverCode(arguments, toOwnWindow), arguments, QDir::currentPath()};
}

namespace handover {

QByteArray encode(const HandOver &message)
{
    // An empty result means nothing may be sent; send() checks for it.
    if (!validCode(qint64(message.code)) || message.arguments.size() > kMaxArguments)
        return {};
    QByteArray body;
    putU32(body, quint32(message.code));
    putString(body, message.workingDirectory);
    putU32(body, quint32(message.arguments.size()));
    for (const QString &argument : message.arguments)
        putString(body, argument);
    if (body.size() > kMaxBody)
        return {};

    // The header is built after the body because it carries the body's size.
    QByteArray frame(kMagic, 4);
    char version[2];
    qToBigEndian(kVersion, version);
    frame.append(version, 2);
    putU32(frame, quint32(body.size()));
    return frame + body;
}

Status decode(const QByteArray &data, HandOver *out)
{
    // Refuse a stranger as soon as its first bytes show it, not after a megabyte.
    if (!QByteArrayView(kMagic, 4).startsWith(data.first(std::min<qsizetype>(data.size(), 4))))
        return Status::Invalid;
    // A buffer holding only the start of the magic passes the prefix test and returns Incomplete
    // here.
    if (data.size() < kHeaderSize)
        return Status::Incomplete;
    if (qFromBigEndian<quint16>(data.constData() + 4) != kVersion)
        return Status::Invalid;
    const quint32 bodySize = qFromBigEndian<quint32>(data.constData() + 6);
    // A claimed size over the limit is refused from the header alone, before any of the body
    // arrives.
    if (bodySize > kMaxBody)
        return Status::Invalid;
    if (data.size() < kHeaderSize + qsizetype(bodySize))
        return Status::Incomplete;
    // A client sends exactly one frame, so bytes past it make the frame Invalid.
    if (data.size() > kHeaderSize + qsizetype(bodySize))
        return Status::Invalid;

    BodyReader reader(QByteArrayView(data).sliced(kHeaderSize));
    HandOver message;
    quint32 code = 0;
    quint32 count = 0;
    if (!reader.u32(&code) || !validCode(code) || !reader.string(&message.workingDirectory)
        || !reader.u32(&count) || count > kMaxArguments)
        return Status::Invalid;
    message.code = HandOverCode(code);
    // The count is already bounded by kMaxArguments, which limits the reservation.
    message.arguments.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QString argument;
        if (!reader.string(&argument))
            return Status::Invalid;
        message.arguments.append(argument);
    }
    if (!reader.atEnd())
        return Status::Invalid;
    // A null out only validates the frame.
    if (out)
        *out = std::move(message);
    return Status::Complete;
}

} // namespace handover

QString SingleInstance::defaultIdentity()
{
    // Instances find each other only when they share an identity, since the lock and socket paths
    // come from it.
    return QStringLiteral("Tavloplayer-088FA840-B10D-11D3-BC36-006067709674");
}

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(defaultIdentity(), parent)
{
}

SingleInstance::SingleInstance(const QString &identity, QObject *parent)
    : QObject(parent)
    , m_lockPath(instanceBasePath(identity) + QLatin1String(".lock"))
    , m_serverPath(instanceBasePath(identity) + QLatin1String(".sock"))
    , m_lock(m_lockPath)
{
    // Only a dead holder makes a lock stale, however long a player has been running.
    m_lock.setStaleLockTime(0);
    // A single timer serves both the lock and the socket retries; retry() stops it once neither is
    // pending.
    m_retry.setInterval(kRetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &SingleInstance::retry);
}

SingleInstance::~SingleInstance()
{
    closeServer();
}

// Returns false only when another process holds the lock; then m_lockRetry stays set. A lock file
// that cannot be created at all is logged and the player runs as the only instance. No retry is
// started here.
bool SingleInstance::acquire()
{
    if (m_lockHeld)
        return true;
    tryLock();
    if (m_lockHeld || m_lockRetry)
        return m_lockHeld;
    qWarning("Cannot create the instance lock %s; running as the only instance",
             qPrintable(m_lockPath));
    return true;
}

void SingleInstance::tryLock()
{
    // A single immediate attempt; waiting is left to the retry timer.
    m_lockHeld = m_lock.tryLock(0);
    m_lockRetry = !m_lockHeld && m_lock.error() == QLockFile::LockFailedError;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    // Set before trying, so retry() keeps trying for the socket after a Busy answer.
    m_serverWanted = true;
    const Attempt attempt = tryListen();
    // An instance started over a running one also inherits its lock once it is gone.
    if (!m_lockHeld)
        tryLock();
    switch (attempt) {
    case Attempt::Done:
        if (!m_lockHeld && m_lockRetry)
            m_retry.start();
        emit listening();
        return true;
    case Attempt::Busy:
        m_retry.start();
        return false;
    // The socket is given up for good, but the lock may still be retried.
    case Attempt::Failed:
        m_serverWanted = false;
        if (!m_lockHeld && m_lockRetry)
            m_retry.start();
        return false;
    }
    return false;
}

void SingleInstance::retry()
{
    if (m_serverWanted && !isListening()) {
        switch (tryListen()) {
        case Attempt::Done:
            emit listening();
            break;
        case Attempt::Busy:
            break;
        case Attempt::Failed:
            m_serverWanted = false;
            break;
        }
    }
    // After the socket: an old instance gives up its socket an instant before
    // its lock, and the sooner the lock is ours the less a third start can
    // slip in and run as a rival.
    if (!m_lockHeld && m_lockRetry)
        tryLock();
    // The timer stops only when neither the lock nor the socket is still pending.
    const bool lockPending = !m_lockHeld && m_lockRetry;
    const bool serverPending = m_serverWanted && !isListening();
    if (!lockPending && !serverPending)
        m_retry.stop();
}

SingleInstance::Attempt SingleInstance::tryListen()
{
    const QString &path = m_serverPath;
    // Instances take the name over and give it back only under this guard, so
    // that one never removes a socket another has just put in place.
    QLockFile guard(path + QLatin1String(".lock"));
    // Busy when another process holds the guard; Failed when the guard file cannot be made at all.
    if (!guard.tryLock(1000))
        return guard.error() == QLockFile::LockFailedError ? Attempt::Busy : Attempt::Failed;

    const QFileInfo existing(path);
    // isSymLink also catches a dangling link, for which exists() is false.
    if (existing.exists() || existing.isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(path);
        // A live server answers, so another instance serves the name.
        if (probe.waitForConnected(500)) {
            probe.abort();
            return Attempt::Busy;
        }
        const auto error = probe.error();
        // Errors other than refused or missing, such as a timeout, leave the file in place and
        // count as busy.
        if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
            return Attempt::Busy;
        // Left behind by a player that died: nobody answers on it.
        QFile::remove(path);
    }

    auto *server = new QLocalServer(this);
    // Only the owning user may connect to the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        // Another process took the name meanwhile, so Busy lets the timer try again.
        const bool busy = server->serverError() == QAbstractSocket::AddressInUseError;
        qWarning("Cannot listen on %s: %s", qPrintable(path), qPrintable(server->errorString()));
        delete server;
        return busy ? Attempt::Busy : Attempt::Failed;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return Attempt::Done;
}

void SingleInstance::closeServer()
{
    // The timer is stopped first so that retry() cannot create a new server afterwards.
    m_retry.stop();
    if (!m_server)
        return;
    QLockFile guard(m_serverPath + QLatin1String(".lock"));
    guard.tryLock(1000);
    // Closing removes the socket file, so it must happen under the guard.
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connections from other users are cut before anything is read from them.
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Inbox &inbox = m_inbox[socket];
        // The deadline timer is a child of the socket, so it goes away with it.
        inbox.deadline = new QTimer(socket);
        inbox.deadline->setSingleShot(true);
        connect(inbox.deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
        inbox.deadline->start(kReceiveDeadlineMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Whichever way the socket goes (disconnect, drop or deadline), its inbox entry is
        // removed.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_inbox.remove(socket); });
        // Bytes may already be buffered before readyRead was connected.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    const auto found = m_inbox.find(socket);
    if (found == m_inbox.end())
        return;
    // The whole buffer is decoded again on each arrival until it forms a complete frame.
    found->data.append(socket->readAll());
    HandOver message;
    switch (handover::decode(found->data, &message)) {
    case handover::Status::Incomplete:
        return;
    case handover::Status::Invalid:
        drop(socket);
        return;
    case handover::Status::Complete:
        break;
    }
    // The handler may run a nested event loop (a folder scan): nothing more is
    // read from this client and no deadline cuts it off meanwhile.
    delete found->deadline;
    m_inbox.erase(found);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);

    // The handler may destroy this object or the client; the guards let the code return instead of
    // touching either.
    const QPointer<SingleInstance> self(this);
    const QPointer<QLocalSocket> client(socket);
    emit received(message);
    if (!self || !client)
        return;
    // The acknowledgement goes out only after received() has returned.
    client->write(&handover::kAck, 1);
    client->flush();
    client->disconnectFromServer();
}

void SingleInstance::drop(QLocalSocket *socket)
{
    // Removes the entry before the socket goes, though destroyed() would also remove it.
    m_inbox.remove(socket);
    socket->abort();
    socket->deleteLater();
}

bool SingleInstance::send(const HandOver &message, int timeoutMs) const
{
    const QByteArray frame = handover::encode(message);
    if (frame.isEmpty()) {
        qWarning("Hand-over message too large or with a bad code (%d); not sent", int(message.code));
        return false;
    }
    // One deadline covers connecting, writing and the answer: with 3000 ms and a connection taking
    // 1000 ms, the write and the wait for the answer share the remaining 2000 ms.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(remaining(deadline)))
        return false;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining(deadline)))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(remaining(deadline)))
            return false;
    }
    char answer = 0;
    // No byte, or any other byte, counts as not delivered.
    return socket.read(&answer, 1) == 1 && answer == handover::kAck;
}

bool SingleInstance::isServedElsewhere(int timeoutMs) const
{
    // The instance that listens is not served elsewhere.
    if (isListening())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    // Any server that accepts the connection counts as another instance serving the name.
    const bool answered = socket.waitForConnected(timeoutMs);
    socket.abort();
    return answered;
}

} // namespace tavlo
