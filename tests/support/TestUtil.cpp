/*
 * Helpers shared by the tests: a sandbox folder set once from main, file reads and writes, runs of
 * external tools with timeouts scaled for slow builds, generated tone files, and a scoped
 * file-size limit. freshDir, and so every fixture made in it, relies on setSandbox having been
 * called first. Every wait in waitFor, runTool and toolOutput passes through scaled.
 */
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace tavlo::test {

namespace {
QString g_sandbox;

// Sanitized builds run several times slower; their script stretches every wait.
int scaled(int timeoutMs)
{
    // Read once. An unset, zero or negative value gives 1, and a scale of 3 turns a 10000 ms wait
    // into 30000 ms.
    static const int scale = std::max(1, qEnvironmentVariableIntValue("TAVLO_TEST_TIMEOUT_SCALE"));
    return timeoutMs * scale;
}
}

void setSandbox(const QString &path)
{
    g_sandbox = path;
}

QString sandbox()
{
    return g_sandbox;
}

QString freshDir(const QString &name)
{
    // The first 8 hex digits of a new UUID keep folders of the same name apart.
    const QString path = g_sandbox + u'/' + name + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &data)
{
    // Creates the parent folder first: for /a/b/c.txt that is /a/b.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldSoft = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails instead of ending the process. The old
    // handler is kept for the destructor.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit stays as it was.
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_active) {
        rlimit limit{};
        // Re-reads the current limits so only the soft one is put back.
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(m_oldSoft);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (m_oldHandler != SIG_ERR)
        std::signal(SIGXFSZ, m_oldHandler);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(scaled(timeoutMs));
    // done is checked before the deadline, so a condition that already holds returns true at once.
    // Between checks, events run for up to 20 ms, followed by a 5 ms pause.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    // The tool's error output goes to the test's own, so its messages show in the log.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    return p.waitForFinished(scaled(timeoutMs)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray toolOutput(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.start(program, arguments);
    const bool finished = p.waitForFinished(scaled(timeoutMs));
    // Standard output is read before the check, so it is taken however the run ended; on failure
    // the error stream goes into the test failure message.
    const QByteArray out = p.readAllStandardOutput();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return out;
}

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

bool gstLaunch(const QString &pipeline)
{
    // splitCommand honours double quotes, so a quoted location containing spaces stays one
    // argument.
    return runTool(QStringLiteral("gst-launch-1.0"), QStringList{"-q"} + QProcess::splitCommand(pipeline));
}

bool makeTone(const QString &path, double seconds, double frequency, int sampleRate, int channels)
{
    const QString ext = path.section(u'.', -1).toLower();
    QString encoder;
    if (ext == QLatin1String("wav"))
        encoder = QStringLiteral("wavenc");
    else if (ext == QLatin1String("mp3"))
        encoder = QStringLiteral("lamemp3enc target=bitrate bitrate=192 ! id3v2mux");
    else if (ext == QLatin1String("flac"))
        encoder = QStringLiteral("flacenc");
    else if (ext == QLatin1String("ogg"))
        encoder = QStringLiteral("vorbisenc ! oggmux");
    else
        return false;
    // 100 buffers a second, so the length comes out exact.
    const int perBuffer = sampleRate / 100;
    // samplesperbuffer is a hundredth of the rate, and num-buffers is a hundred per second. For
    // example, 2.5 s at 44100 Hz gives 250 buffers of 441 samples, 110250 samples in all.
    const QString pipeline =
        QStringLiteral("audiotestsrc wave=sine freq=%1 volume=0.5 samplesperbuffer=%2 num-buffers=%3 "
                       "! audio/x-raw,format=S16LE,rate=%4,channels=%5 ! audioconvert ! %6 ! filesink location=\"%7\"")
            .arg(frequency)
            .arg(perBuffer)
            .arg(qRound(seconds * 100))
            .arg(sampleRate)
            .arg(channels)
            .arg(encoder, path);
    return gstLaunch(pipeline);
}

qint64 bytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // rchar counts the bytes passed to read calls; the result is -1 when the file or the line is
    // absent.
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

qint64 oggAudioStart(const QString &path)
{
    // Prints the byte offset of the first page whose granule position is above 0. If the tool
    // fails, its output is empty and the result is 0.
    return toolOutput(python(), {QStringLiteral("-c"), QStringLiteral(R"(import sys
from mutagen.ogg import OggPage
f = open(sys.argv[1], 'rb')
while True:
    at = f.tell()
    if OggPage(f).position > 0:
        print(at)
        break
)"), path})
        .trimmed()
        .toLongLong();
}

} // namespace tavlo::test
