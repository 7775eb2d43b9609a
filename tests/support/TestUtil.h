#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tavlo::test {

void setSandbox(const QString &path);
// The test binary's private folder; XDG_DATA_HOME and XDG_RUNTIME_DIR are inside it.
QString sandbox();
// A fresh empty folder inside the sandbox.
QString freshDir(const QString &name);

QByteArray readAll(const QString &path);
void writeAll(const QString &path, const QByteArray &data);

// Writes a sine tone file with GStreamer's encoders, chosen by the extension
// of `path` (wav, mp3, flac, ogg). Amplitude 0.5. Returns false when the tool failed.
bool makeTone(const QString &path, double seconds, double frequency, int sampleRate = 44100, int channels = 2);

// Runs a gst-launch-1.0 pipeline description to its end (fixtures made in the run).
bool gstLaunch(const QString &pipeline);

// Runs a program to its end; true when it exited with 0.
bool runTool(const QString &program, const QStringList &arguments, int timeoutMs = 60000);

// Runs a program to its end and returns what it wrote to its output; a
// failure to run or a non-zero exit fails the test and gives nothing.
QByteArray toolOutput(const QString &program, const QStringList &arguments, int timeoutMs = 60000);
// The distribution's Python, which has python3-mutagen.
QString python();
// Where an Ogg file's sound starts: the first page with a playing position, as mutagen reads it.
qint64 oggAudioStart(const QString &path);

// Bytes this process has read from files so far (the kernel's count): a
// reader's cost in bytes, whatever the machine's load.
qint64 bytesReadByProcess();

// A disk that fills up after `bytes` of any one file, as far as this process
// can tell: writes past it fail instead of raising SIGXFSZ. Lifted when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_oldSoft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Runs the event loop until `done` holds or the time runs out.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000);

} // namespace tavlo::test

// Readable failure messages: gtest finds these for QString values anywhere,
// so every test binary prints them the same way.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Texts as standard strings, for comparisons whose failures print them plainly.
inline std::string texts(const QString &s)
{
    return s.toStdString();
}

inline std::vector<std::string> texts(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}
