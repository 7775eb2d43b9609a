/*
 * Builds broken media for tests. It encodes a tone as MS ADPCM with ffmpeg and can overwrite the
 * blocks from a chosen time onward with 0xFF. It also runs an HTTP server on the loopback address
 * that answers each request with a full-length header but only part of the file. cut() aborts
 * every open connection, and from then on new connections get a 503.
 */
#include "BrokenMedia.h"

#include "TestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace tavlo::test {

bool makeAdpcmTone(const QString &path, double seconds)
{
    // Stereo 440 Hz sine at 44.1 kHz. The result is whether runTool reports success.
    return runTool(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i",
                    QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-ac", "2",
                    "-c:a", "adpcm_ms", path});
}

// Returns false if the file can't be opened, isn't RIFF/WAVE ADPCM within its first 4096 bytes, or
// the time lies past its end.
bool damageAdpcmFrom(const QString &path, double seconds)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = file.read(4096);
    if (!head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    // The chunks after "WAVE": the format gives the block geometry (its
    // average byte rate is not to be trusted), "data" where the blocks start.
    qint64 at = 12, dataStart = -1;
    quint32 sampleRate = 0, blockAlign = 0, samplesPerBlock = 0;
    // The eight-byte chunk header must lie within the bytes read.
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + at + 4);
        // The block geometry ends at offset 28 of the chunk, so a shorter read skips it.
        if (id == "fmt " && at + 28 <= head.size()) {
            if (qFromLittleEndian<quint16>(head.constData() + at + 8) != 2) // WAVE_FORMAT_ADPCM
                return false;
            sampleRate = qFromLittleEndian<quint32>(head.constData() + at + 12);
            blockAlign = qFromLittleEndian<quint16>(head.constData() + at + 20);
            samplesPerBlock = qFromLittleEndian<quint16>(head.constData() + at + 26);
        } else if (id == "data") {
            dataStart = at + 8;
            break;
        }
        // Chunks are padded to an even length: a 13-byte chunk advances 8+13+1.
        at += 8 + size + (size & 1);
    }
    if (dataStart < 0 || sampleRate == 0 || blockAlign == 0 || samplesPerBlock == 0)
        return false;
    // Rounds down to a whole block. For example, 1.0 s at 44100 Hz with 1012 samples per block
    // gives 43 blocks, and the damage begins 43*blockAlign bytes into the data.
    const qint64 blocks = qint64(seconds * sampleRate) / samplesPerBlock;
    const qint64 from = dataStart + blocks * blockAlign;
    if (from >= file.size())
        return false;
    // 0xFF everywhere: predictor 255 in every block from there on.
    const QByteArray damage(int(file.size() - from), char(0xFF));
    return file.seek(from) && file.write(damage) == damage.size() && file.flush();
}

CuttableHttpServer::CuttableHttpServer(const QString &file, qint64 bytes)
    : m_file(file), m_name(QFileInfo(file).fileName()), m_bytes(bytes), m_server(std::make_unique<QTcpServer>())
{
    // Any free port; url() reads whichever one was assigned.
    m_server->listen(QHostAddress::LocalHost);
    QObject::connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        // Each pending connection is drained. After cut() they are refused with 503, otherwise
        // tracked and served.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            if (m_cut) {
                socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                continue;
            }
            // Kept so cut() can abort it.
            m_open.push_back(socket);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

CuttableHttpServer::~CuttableHttpServer() = default;

QString CuttableHttpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server->serverPort()).arg(m_name);
}

void CuttableHttpServer::serve(QTcpSocket *socket)
{
    // One answer per connection, once the request's headers are in.
    if (socket->property("answered").toBool() || !socket->peek(65536).contains("\r\n\r\n"))
        return;
    // Later readyRead signals on this socket then return at once.
    socket->setProperty("answered", true);
    // Counted even when the file then fails to open.
    ++m_requests;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Content-Length gives the whole file but only m_bytes follow, so the client keeps waiting for
    // the rest.
    socket->write(QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: %1\r\n\r\n")
                      .arg(file.size())
                      .toLatin1());
    socket->write(file.read(m_bytes));
}

void CuttableHttpServer::cut()
{
    m_cut = true;
    // abort drops the connection without flushing, so a waiting client sees the transfer fail.
    for (QTcpSocket *socket : m_open)
        socket->abort();
    m_open.clear();
}

} // namespace tavlo::test
