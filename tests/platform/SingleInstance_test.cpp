/*
 * Tests the single-instance hand-over at several levels: choosing a hand-over code from the first
 * arguments, recognising optical drives from the mount table and device nodes, encoding and
 * decoding the framed message, and the behaviour of real processes. putU32, putString, body and
 * frame build frames by hand so that malformed input can be sent. The process tests start
 * tests/platform/peer_single_instance through Peer, read its stdout one line at a time and turn
 * JSON lines into Printed with parse. Each test uses freshIdentity, so its lock and socket paths
 * are its own.
 */
#include "platform/Drives.h"
#include "platform/SingleInstance.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace tavlo;

namespace tavlo {
// A failure shows the number, not the enum's bytes.
static void PrintTo(HandOverCode code, std::ostream *os)
{
    *os << int(code);
}
} // namespace tavlo

namespace {

// Appends the first ten of the UUID's 32 hex digits to "tsi-". That gives a 14-character name that
// differs per call, so separate tests and runs do not share a lock or a socket.
QString freshIdentity()
{
    return QStringLiteral("tsi-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

// One run of tests/platform/peer_single_instance, read line by line.
class Peer {
public:
    // Starts the peer at once. Stderr is forwarded to the test's own stderr, so only stdout is
    // read as lines.
    explicit Peer(const QStringList &arguments, const QString &workingDirectory = {})
    {
        m_process.setProgram(QStringLiteral(TAVLO_TEST_PEERS_DIR "/peer_single_instance"));
        m_process.setArguments(arguments);
        if (!workingDirectory.isEmpty())
            m_process.setWorkingDirectory(workingDirectory);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // A peer still running when the object goes out of scope is killed and reaped. Without this, a
    // failed expectation could leave a process holding the lock for later tests.
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The next line without its end, or "<none>" when none came in time.
    QByteArray nextLine(int timeoutMs = 10000)
    {
        if (!test::waitFor([&] { return m_process.canReadLine(); }, timeoutMs))
            return "<none>";
        // trimmed also drops a trailing carriage return or spaces, so callers compare bare words
        // such as "listening".
        return m_process.readLine().trimmed();
    }

    // Looks only at what is already buffered and does not wait, so false means nothing has been
    // read in yet.
    bool hasOutput() { return m_process.bytesAvailable() > 0; }

    // Exit code after a normal exit, -1 when it crashed or did not end in time.
    int exitCode(int timeoutMs = 10000)
    {
        if (!test::waitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// One JSON line printed by the peer: a hand-over message, and whether self was set. The reload
// test expects self set for the peer's own arguments and unset for messages sent by another start.
struct Printed {
    HandOver message;
    bool toSelf = false;
};

// A line that is not JSON yields an empty object. The code then becomes -1 and the lists stay
// empty, so a bad line fails the later comparisons instead of crashing the test.
Printed parse(const QByteArray &line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    Printed printed;
    printed.message.code = HandOverCode(object.value(QStringLiteral("code")).toInt(-1));
    printed.message.workingDirectory = object.value(QStringLiteral("cwd")).toString();
    for (const QJsonValue &argument : object.value(QStringLiteral("args")).toArray())
        printed.message.arguments.append(argument.toString());
    printed.toSelf = object.value(QStringLiteral("self")).toBool();
    return printed;
}

QStringList startArguments(const QString &identity, const QStringList &arguments = {})
{
    return QStringList{QStringLiteral("start"), identity} + arguments;
}

// Writes the value as four big-endian bytes, so 5 becomes 00 00 00 05.
void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Writes a length-prefixed string: "ab" becomes 00 00 00 02 followed by 'a' 'b'. The length counts
// UTF-8 bytes, not characters.
void putString(QByteArray &out, const QByteArray &utf8)
{
    putU32(out, quint32(utf8.size()));
    out.append(utf8);
}

// The header is the four bytes "TVLO", a two-byte big-endian version and a four-byte size. A
// declaredSize of zero or more replaces the real body length, so a header can promise more, or
// less, than follows.
QByteArray frame(const QByteArray &body, quint16 version = handover::kVersion,
                 qsizetype declaredSize = -1)
{
    QByteArray out("TVLO");
    char bytes[2];
    qToBigEndian(version, bytes);
    out.append(bytes, 2);
    putU32(out, quint32(declaredSize < 0 ? body.size() : declaredSize));
    return out + body;
}

// The raw number, for frames written by hand.
constexpr quint32 kFileCode = quint32(HandOverCode::File);

// Lays out the body as the tests write it: code, the working directory fixed at /home/user, the
// argument count, then each argument as a length-prefixed string. A declaredCount of zero or more
// replaces the real count, so the count can disagree with the arguments that follow.
QByteArray body(quint32 code, const QList<QByteArray> &arguments, qsizetype declaredCount = -1)
{
    QByteArray out;
    putU32(out, code);
    putString(out, "/home/user");
    putU32(out, quint32(declaredCount < 0 ? arguments.size() : declaredCount));
    for (const QByteArray &argument : arguments)
        putString(out, argument);
    return out;
}

// These arguments must pass through unchanged: quotes, non-ASCII text, a leading dash, an empty
// string, a tab and a newline, and backslashes including a trailing one.
const QStringList kAwkwardArguments = {
    QStringLiteral("My \"Best\" 'Songs' – Ünïcödé 日本.flac"),
    QStringLiteral("-rf"),
    QString(),
    QStringLiteral("tab\there\nnew line"),
    QStringLiteral("C:\\not\\a\\path\\"),
};

} // namespace

TEST(HandOverCode, FirstTwoArgumentsDecide)
{
    // Only /dev/sr0 and /media/cd count as discs here, so the cases need no real drive.
    const auto optical = [](const QString &path) {
        return path == QLatin1String("/dev/sr0") || path == QLatin1String("/media/cd");
    };
    struct Case {
        QStringList arguments;
        bool toOwnWindow;
        HandOverCode code;
    };
    // The switch counts only as the second argument and only with exact case. /F gives
    // FolderAsPlaylist whatever the path. /MF gives DriveAsPlaylist for the own window; on a
    // second start it gives AudioCd on a disc and File elsewhere. On a second start a disc path
    // alone, or with an unknown switch, gives AudioCd, while a file under the disc gives File.
    const QList<Case> cases = {
        {{"song.mp3"}, false, HandOverCode::File},
        {{"song.mp3"}, true, HandOverCode::File},
        {{"/music", "/F"}, false, HandOverCode::FolderAsPlaylist},
        {{"/music", "/F"}, true, HandOverCode::FolderAsPlaylist},
        {{"/media/cd", "/F"}, false, HandOverCode::FolderAsPlaylist},
        {{"/media/usb", "/MF"}, true, HandOverCode::DriveAsPlaylist},
        {{"/media/usb", "/MF"}, false, HandOverCode::File}, // a second start never asks for a drive
        {{"/media/cd", "/MF"}, true, HandOverCode::DriveAsPlaylist},
        {{"/media/cd", "/MF"}, false, HandOverCode::AudioCd},
        {{"/media/cd"}, false, HandOverCode::AudioCd},
        {{"/dev/sr0", "/CD"}, false, HandOverCode::AudioCd}, // unknown switches go by the drive test
        {{"/media/cd/track.mp3"}, false, HandOverCode::File},
        {{"/music", "x", "/F"}, false, HandOverCode::File}, // only the first two arguments count
        {{"/F"}, false, HandOverCode::File},
        {{"/music", "/f"}, false, HandOverCode::File},
        {{}, true, HandOverCode::File},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chooseHandOverCode(c.arguments, c.toOwnWindow, optical), c.code)
            << c.arguments.join(u' ').toStdString() << (c.toOwnWindow ? " (own window)" : "");
    }
}

TEST(OpticalDrive, MountTableDecidesMountPoints)
{
    // Lines follow the mount-info layout: mount id, parent id, device numbers, root inside the
    // source, mount point, options, and after the dash the type and source. The space in MY DISC
    // is written as \040. The broken line and the empty line must be skipped without spoiling the
    // rest.
    const QByteArray mountInfo =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "40 22 11:0 / /media/user/MY\\040DISC ro,nosuid shared:80 - udf /dev/sr0 ro,uid=1000\n"
        "41 22 7:3 / /mnt/iso ro,relatime shared:81 - iso9660 /dev/loop3 ro\n"
        "42 22 11:1 /sub /mnt/bound ro shared:82 - iso9660 /dev/sr1 ro\n"
        "43 22 8:17 / /mnt/stacked rw - ext4 /dev/sdb1 rw\n"
        "44 43 11:0 / /mnt/stacked ro - iso9660 /dev/sr0 ro\n"
        "45 22 11:0 / /mnt/covered ro - iso9660 /dev/sr0 ro\n"
        "46 45 8:33 / /mnt/covered rw - ext4 /dev/sdc1 rw\n"
        "47 22 0:52 / /mnt/fuse rw - fuse.cdemu /dev/sr2 rw\n"
        "broken line\n"
        "\n";
    struct Case {
        const char *path;
        bool optical;
    };
    // A mount point counts only as a whole, with or without a trailing slash; its subfolders and
    // the still-escaped spelling do not. Where two entries share a mount point, the one whose
    // parent is the other sits on top and decides: sr0 over sdb1 counts, sdc1 over sr0 does not. A
    // root other than /, as in the bound /sub, does not count.
    const Case cases[] = {
        {"/media/user/MY DISC", true},
        {"/media/user/MY DISC/", true},
        {"/media/user/MY DISC/Folder", false},
        {"/media/user/MY\\040DISC", false},
        {"/mnt/iso", false},     // a disc image is no drive
        {"/mnt/bound", false},   // a folder of a disc, bound elsewhere
        {"/mnt/stacked", true},  // the disc mounted over another file system
        {"/mnt/covered", false}, // and the other way round
        {"/mnt/fuse", true},
        {"/", false},
        {"/mnt", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isOpticalMountPoint(QString::fromUtf8(c.path), mountInfo), c.optical) << c.path;
}

TEST(OpticalDrive, DeviceNodesAndOrdinaryPaths)
{
    // None of these is a device node. The missing path must be answered false rather than cause a
    // failure.
    EXPECT_FALSE(isOpticalDriveRoot(QString()));
    EXPECT_FALSE(isOpticalDriveRoot(QStringLiteral("/")));
    EXPECT_FALSE(isOpticalDriveRoot(QStringLiteral("/dev/null")));
    EXPECT_FALSE(isOpticalDriveRoot(test::sandbox()));
    EXPECT_FALSE(isOpticalDriveRoot(test::sandbox() + QStringLiteral("/missing")));

    const QString dir = test::freshDir(QStringLiteral("devices"));
    const QByteArray drive = QFile::encodeName(dir + QStringLiteral("/sr0"));
    const QByteArray disk = QFile::encodeName(dir + QStringLiteral("/sda"));
    // mknod needs privileges an ordinary user lacks, so the test is skipped in that case rather
    // than failed.
    if (::mknod(drive.constData(), S_IFBLK | 0600, makedev(11, 0)) != 0
        || ::mknod(disk.constData(), S_IFBLK | 0600, makedev(8, 0)) != 0)
        GTEST_SKIP() << "no right to make device nodes here";
    // A link to the drive node must be followed, so /cdrom counts as the drive it points to.
    ASSERT_TRUE(QFile::link(QString::fromUtf8(drive), dir + QStringLiteral("/cdrom")));
    EXPECT_TRUE(isOpticalDriveRoot(QString::fromUtf8(drive)));
    EXPECT_TRUE(isOpticalDriveRoot(dir + QStringLiteral("/cdrom")));
    EXPECT_FALSE(isOpticalDriveRoot(QString::fromUtf8(disk)));
}

TEST(HandOverFrame, RoundTripKeepsEveryArgumentAndWaitsForTheWholeFrame)
{
    // The arguments, and a folder with a space and non-ASCII text, must come back equal after a
    // full encode and decode.
    const HandOver message{HandOverCode::FolderAsPlaylist, kAwkwardArguments, QStringLiteral("/home/ü ser/Music")};
    const QByteArray bytes = handover::encode(message);
    ASSERT_FALSE(bytes.isEmpty());

    HandOver decoded;
    ASSERT_EQ(handover::decode(bytes, &decoded), handover::Status::Complete);
    EXPECT_EQ(decoded, message);
    // Data arrives in pieces: no prefix may pass for a message or for garbage.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        ASSERT_EQ(handover::decode(bytes.first(n), nullptr), handover::Status::Incomplete) << n;
}

// U+FEFF may begin a file name; it is a character there, not a byte-order mark.
TEST(HandOverFrame, KeepsALeadingZeroWidthNoBreakSpace)
{
    // The mark appears at the start of an argument, as a whole argument, and at the start of the
    // folder. Each must survive decoding unchanged.
    const HandOver message{HandOverCode::File, {QStringLiteral("\uFEFFsong.mp3"), QStringLiteral("\uFEFF")},
                           QStringLiteral("\uFEFF/home")};
    HandOver decoded;
    ASSERT_EQ(handover::decode(handover::encode(message), &decoded), handover::Status::Complete);
    EXPECT_EQ(decoded, message);
}

TEST(HandOverFrame, CodesKeepTheNumbersOtherInstancesSend)
{
    // The numbers are fixed in both directions. The encoder must write each one directly after the
    // header, and a hand-built frame carrying the number must decode to the matching code.
    const QList<std::pair<HandOverCode, quint32>> codes = {
        {HandOverCode::ClearPlaylist, 23}, {HandOverCode::DriveAsPlaylist, 24},
        {HandOverCode::FolderAsPlaylist, 25}, {HandOverCode::File, 26}, {HandOverCode::AudioCd, 27},
    };
    for (const auto &[code, number] : codes) {
        const QByteArray bytes = handover::encode({code, {}, QStringLiteral("/")});
        ASSERT_GE(bytes.size(), handover::kHeaderSize + 4) << number;
        EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + handover::kHeaderSize), number);
        HandOver decoded;
        ASSERT_EQ(handover::decode(frame(body(number, {})), &decoded), handover::Status::Complete) << number;
        EXPECT_EQ(decoded.code, code) << number;
    }
}

TEST(HandOverFrame, RefusesMalformedFrames)
{
    // good is checked first, so each case below fails only because of its one change and not
    // because of a broken base frame.
    const QByteArray good = frame(body(kFileCode, {"a.mp3"}));
    HandOver unused;
    ASSERT_EQ(handover::decode(good, &unused), handover::Status::Complete);

    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case must give Invalid rather than Incomplete. That includes a lone byte that already
    // differs from the magic, and a bare header whose size exceeds kMaxBody, judged before any
    // body arrives. The other cases cover codes 22 and 28 just outside the accepted range, a count
    // the body cannot hold, a last string cut by one byte, invalid UTF-8, and a byte after a full
    // frame.
    const QList<Case> cases = {
        {"another protocol", "GET / HTTP/1.1\r\n"},
        {"wrong magic", wrongMagic},
        {"one stray byte", "\x01"},
        {"unknown version", frame(body(kFileCode, {"a.mp3"}), 2)},
        {"announces more than the limit", frame({}, 1, handover::kMaxBody + 1)},
        {"code below range", frame(body(22, {"a.mp3"}))},
        {"code above range", frame(body(28, {"a.mp3"}))},
        {"argument count far too large", frame(body(kFileCode, {"a.mp3"}, 0xFFFFFFFF))},
        {"argument count above the content", frame(body(kFileCode, {"a.mp3"}, 2))},
        {"string running past the body", frame(body(kFileCode, {"a.mp3"}).chopped(1))},
        {"invalid UTF-8", frame(body(kFileCode, {"bad \xC3\x28 byte"}))},
        {"bytes after the frame", good + "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(handover::decode(c.bytes, &unused), handover::Status::Invalid) << c.name;
}

TEST(HandOverFrame, EncoderKeepsToTheReceiversLimits)
{
    // Exactly kMaxArguments arguments must encode and decode. One argument more, a single argument
    // of kMaxBody characters (the body then exceeds the limit), or the unknown code 99 each make
    // encode return an empty array, which is its failure signal.
    const QStringList many(handover::kMaxArguments, QStringLiteral("x"));
    const QByteArray atLimit = handover::encode({HandOverCode::File, many, QStringLiteral("/")});
    HandOver decoded;
    ASSERT_EQ(handover::decode(atLimit, &decoded), handover::Status::Complete);
    EXPECT_EQ(decoded.arguments.size(), handover::kMaxArguments);

    EXPECT_TRUE(handover::encode({HandOverCode::File, many + QStringList{"y"}, QStringLiteral("/")}).isEmpty());
    EXPECT_TRUE(handover::encode({HandOverCode::File, {QString(handover::kMaxBody, u'a')}, {}}).isEmpty());
    EXPECT_TRUE(handover::encode({HandOverCode(99), {"a.mp3"}, {}}).isEmpty());
}

class SingleInstanceProcess : public ::testing::Test {
protected:
    // Each test object gets its own identity, so a server left over from one test does not answer
    // another.
    const QString identity = freshIdentity();

    // Starts the first instance and waits until it serves.
    std::unique_ptr<Peer> startServing()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        auto peer = std::make_unique<Peer>(startArguments(identity));
        EXPECT_EQ(peer->nextLine(), "listening");
        return peer;
    }

    // A second start: it must hand over and exit 0.
    void handOver(const QStringList &arguments, const QString &cwd = {})
    {
        // If the peer hangs, exitCode returns -1 after ten seconds and the check fails instead of
        // blocking.
        Peer second(startArguments(identity, arguments), cwd);
        EXPECT_EQ(second.nextLine(), "sent") << arguments.join(u' ').toStdString();
        EXPECT_EQ(second.exitCode(), 0);
    }
};

TEST_F(SingleInstanceProcess, SecondStartHandsOverItsArgumentsAndFolder)
{
    auto first = startServing();

    // Without arguments the second start leaves the first alone.
    Peer bare(startArguments(identity));
    // A start with no arguments must exit 0 without printing anything, not even "sent".
    EXPECT_EQ(bare.exitCode(), 0);
    EXPECT_FALSE(bare.hasOutput());

    // The working directory has a non-ASCII name and must reach the first instance unchanged.
    const QString cwd = test::freshDir(QStringLiteral("cwd ä"));
    struct Case {
        QStringList arguments;
        HandOverCode code;
    };
    // /music /MF gives File because a second start never asks for a drive, as in the table test
    // above.
    const QList<Case> cases = {
        {kAwkwardArguments, HandOverCode::File},
        {{QStringLiteral("relative/Song.mp3")}, HandOverCode::File},
        {{QStringLiteral("/music/My \"Best\" 日本"), QStringLiteral("/F")}, HandOverCode::FolderAsPlaylist},
        {{QStringLiteral("/music"), QStringLiteral("/MF")}, HandOverCode::File},
    };
    for (const Case &c : cases) {
        handOver(c.arguments, cwd);
        // The first line after the bare start is the first case: it sent nothing.
        const Printed got = parse(first->nextLine());
        // A message that arrives from another start is printed with self unset.
        EXPECT_FALSE(got.toSelf);
        EXPECT_EQ(got.message.code, c.code);
        EXPECT_EQ(got.message.arguments, c.arguments);
        EXPECT_EQ(got.message.workingDirectory, cwd);
    }
}

TEST_F(SingleInstanceProcess, LockHeldButNobodyListeningExitsWithoutHandingOver)
{
    // The hold peer takes the lock and prints "locked" but does not listen.
    Peer holder({QStringLiteral("hold"), identity});
    ASSERT_EQ(holder.nextLine(), "locked");

    // This start finds the lock taken and nobody answering. It must print "unanswered", exit 0,
    // print no message and leave no socket file behind.
    Peer second(startArguments(identity, {QStringLiteral("song.mp3")}));
    EXPECT_EQ(second.nextLine(), "unanswered");
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.hasOutput()) << "it must not become the player";
    EXPECT_FALSE(QFileInfo::exists(SingleInstance(identity).serverPath()));
}

TEST_F(SingleInstanceProcess, ReloadRunsBesideTheOldInstanceAndTakesOverWhenItQuits)
{
    auto old = startServing();

    // With RELOAD as its argument, this start runs even though the old instance holds the lock.
    // Its first line is its own arguments, with self set.
    Peer reload(startArguments(identity, {QStringLiteral("RELOAD")}));
    const Printed own = parse(reload.nextLine());
    EXPECT_TRUE(own.toSelf);
    EXPECT_EQ(own.message.code, HandOverCode::File);
    EXPECT_EQ(own.message.arguments, QStringList{QStringLiteral("RELOAD")});

    // While the old instance lives, starts still go to it.
    handOver({QStringLiteral("first.mp3")});
    EXPECT_EQ(parse(old->nextLine()).message.arguments, QStringList{"first.mp3"});
    // The reloading peer prints nothing while the old instance still serves.
    EXPECT_FALSE(reload.hasOutput());

    const SingleInstance client(identity);
    // ClearPlaylist makes the old instance print the message and then exit 0; only after that does
    // the reload start to serve.
    ASSERT_TRUE(client.send({HandOverCode::ClearPlaylist, {}, QDir::currentPath()}));
    EXPECT_EQ(parse(old->nextLine()).message.code, HandOverCode::ClearPlaylist);
    EXPECT_EQ(old->exitCode(), 0);

    // The reload prints "listening" only once the old instance has gone.
    EXPECT_EQ(reload.nextLine(), "listening");
    // It holds the lock too, so later starts hand over instead of running.
    EXPECT_TRUE(test::waitFor([&] {
        // getLockInfo reads the pid written in the lock file. waitFor repeats the check until the
        // lock file names the reload's process.
        qint64 pid = 0;
        QString host, app;
        return QLockFile(client.lockPath()).getLockInfo(&pid, &host, &app)
            && pid == reload.process().processId();
    }));
    handOver({QStringLiteral("second.mp3")});
    const Printed got = parse(reload.nextLine());
    EXPECT_FALSE(got.toSelf);
    EXPECT_EQ(got.message.arguments, QStringList{"second.mp3"});
}

TEST_F(SingleInstanceProcess, KilledInstanceDoesNotBlockTheNextStart)
{
    auto dead = startServing();
    dead->process().kill();
    ASSERT_TRUE(dead->process().waitForFinished(5000));
    // A killed instance cannot remove its files, so both the lock file and the socket file remain.
    // The next start must serve despite them.
    const SingleInstance paths(identity);
    ASSERT_TRUE(QFileInfo::exists(paths.lockPath()));
    ASSERT_TRUE(QFileInfo::exists(paths.serverPath()));

    auto next = startServing();
    handOver({QStringLiteral("after.mp3")});
    EXPECT_EQ(parse(next->nextLine()).message.arguments, QStringList{"after.mp3"});
}

TEST_F(SingleInstanceProcess, BadClientsAreDroppedAndServingGoesOn)
{
    auto server = startServing();
    const SingleInstance client(identity);

    // A client that connects and says nothing must not hold up the others.
    QLocalSocket idle;
    // idle stays connected for the whole test and never sends anything.
    idle.connectToServer(client.serverPath());
    ASSERT_TRUE(idle.waitForConnected(3000));

    // The header promises 64 MiB and only 64 KiB of filler follows. The server must close the
    // connection without waiting for the rest.
    QByteArray oversized = frame({}, handover::kVersion, 64 * 1024 * 1024);
    oversized.append(QByteArray(64 * 1024, 'x'));
    const QByteArray bad[] = {
        QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n"),
        oversized,
        frame(body(kFileCode, {"a.mp3"}, 0xFFFFFFFF)),
    };
    for (const QByteArray &bytes : bad) {
        QLocalSocket socket;
        socket.connectToServer(client.serverPath());
        ASSERT_TRUE(socket.waitForConnected(3000));
        socket.write(bytes);
        // The server may already have closed the connection before this check runs, so an
        // unconnected socket also counts as closed.
        EXPECT_TRUE(socket.state() == QLocalSocket::UnconnectedState
                    || socket.waitForDisconnected(3000))
            << "the server must close the connection";
        EXPECT_TRUE(socket.readAll().isEmpty()) << "no acknowledgement for garbage";
    }

    const HandOver good{HandOverCode::File, {QStringLiteral("fine.mp3")}, QStringLiteral("/tmp")};
    // After the bad clients, and with idle still connected, a well-formed message must still
    // arrive whole.
    EXPECT_TRUE(client.send(good));
    const Printed got = parse(server->nextLine());
    EXPECT_EQ(got.message, good);
    // The quiet client was neither dropped nor allowed to block the others.
    EXPECT_EQ(idle.state(), QLocalSocket::ConnectedState);
}

TEST(SingleInstanceUser, PeerOfAnotherUserIsDroppedUnread)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";

    // A runtime folder the other user may enter, and a socket file anyone may
    // open: only the credential check stands in the way.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/tavlo-uid-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    // 0711 lets the other user pass through the folder without listing it.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0711), 0);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The variable is changed only while the instance is constructed and is restored at once. The
    // test relies on the socket path being fixed by then, inside runtime, while later tests see
    // the original value.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    SingleInstance server(freshIdentity());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    ASSERT_TRUE(server.acquire());
    ASSERT_TRUE(server.listen());
    const QByteArray path = QFile::encodeName(server.serverPath());
    // 0777 lets any user connect, so only the server's check of the peer's credentials can refuse
    // the other user.
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);

    int received = 0;
    // received counts the messages the server accepts, showing whether a frame was taken.
    QObject::connect(&server, &SingleInstance::received, [&] { ++received; });
    const QByteArray bytes = handover::encode({HandOverCode::File, {QStringLiteral("a.mp3")}, QStringLiteral("/")});

    // The child makes only raw system calls: this process has threads.
    const auto sendAs = [&](uid_t uid) {
        // The child's exit code reports the outcome: 10 the change of user failed, 11 no
        // connection, 12 no reply within five seconds, 0 the acknowledgement byte, 1 anything
        // else. _exit ends the child without running the parent's atexit handlers or static
        // destructors.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Supplementary groups and the group are dropped before the user, because once the uid
            // is no longer root the others cannot be changed. The same number is used for both
            // ids.
            if (uid != ::getuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(10);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
                ::_exit(11);
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            // MSG_NOSIGNAL keeps a closed connection from killing the child with SIGPIPE. A
            // connection closed without a reply also reads as readable: poll returns, recv returns
            // 0, and the child exits 1.
            pollfd readable {fd, POLLIN, 0};
            if (::poll(&readable, 1, 5000) <= 0)
                ::_exit(12);
            char answer = 0;
            ::_exit(::recv(fd, &answer, 1, 0) == 1 && answer == handover::kAck ? 0 : 1);
        }
        int status = -1;
        // The server answers from this process's event loop: keep it turning.
        test::waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
        // Returns the child's exit code, or -1 when it did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // For the other user the server must drop the connection unread, so the child exits 1 and
    // received stays 0. The same bytes sent from this user get the acknowledgement and one
    // message.
    EXPECT_EQ(sendAs(65534), 1) << "connected, then dropped without an answer";
    EXPECT_EQ(received, 0);
    EXPECT_EQ(sendAs(::getuid()), 0) << "the same frame from this user is taken";
    EXPECT_EQ(received, 1);
}
