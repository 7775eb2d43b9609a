#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace tavlo::test {

// Items that start well and break off while they play, for the failure paths
// of the engines.

// A stereo 44.1 kHz sine in a WAV file as Microsoft ADPCM, made by ffmpeg.
bool makeAdpcmTone(const QString &path, double seconds);
// Damages an ADPCM WAV file on disk (it may be playing) from `seconds` on:
// every block there names a predictor that does not exist, so the decoder
// refuses each one. False when the file is not such a WAV.
bool damageAdpcmFrom(const QString &path, double seconds);

// Serves one file over HTTP on the loopback: it announces the whole length
// but sends only the first `bytes`, and holds the connection open until cut()
// drops it. Requests after the cut are refused.
class CuttableHttpServer : public QObject {
public:
    CuttableHttpServer(const QString &file, qint64 bytes);
    ~CuttableHttpServer() override;

    QString url() const;
    void cut();
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QString m_file;
    QString m_name;
    qint64 m_bytes;
    std::unique_ptr<QTcpServer> m_server;
    std::vector<QTcpSocket *> m_open; // owned by m_server's children
    bool m_cut = false;
    int m_requests = 0;
};

} // namespace tavlo::test
