/*
 * Fills the File Info rows and reads them off the caller's thread. kSources and kRowList are
 * parallel tables indexed by row: read takes row 0 from the file system and rows 1 to 22 from a
 * MediaInfo object made for that one call. FileDetailsReader runs read and loadTags on a detached
 * thread and posts the result back to the application object's thread. There it is announced only
 * if the reader still exists and the shared generation counter still holds the number of that
 * request.
 */
#include "metadata/FileProperties.h"

#include <MediaInfo/MediaInfo.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <thread>

namespace tavlo {

namespace file_properties {

namespace {
using MediaInfoLib::stream_t;

struct Source {
    stream_t stream;
    // The MediaInfo parameter name; null for row 0, which read never looks up.
    const wchar_t *parameter;
    // Joined to the first with a space (the format and its profile).
    const wchar_t *second = nullptr;
};

constexpr stream_t A = MediaInfoLib::Stream_Audio;
constexpr stream_t V = MediaInfoLib::Stream_Video;

// Row 0 is the size, from the file system.
const Source kSources[kRows] = {
    {A, nullptr},
    {A, L"Duration/String3"},
    {A, L"BitRate/String"},
    {A, L"SamplingRate"},
    {A, L"BitDepth/String"},
    {A, L"Channel(s)/String"},
    {A, L"StreamSize/String"},
    {A, L"Codec"},
    {A, L"Format", L"Format_Profile"},
    {A, L"BitRate_Mode/String"},
    {V, L"Format"},
    {V, L"Codec"},
    {V, L"BitRate/String"},
    {V, L"Width/String"},
    {V, L"Height/String"},
    {V, L"Duration/String3"},
    {V, L"AspectRatio/String"},
    {V, L"FrameRate/String"},
    {V, L"Codec/Info"},
    {V, L"Format_Profile"},
    {V, L"FrameCount"},
    {V, L"Encoded_Library"},
    {V, L"StreamSize/String"},
};

// Same order as kSources: read fills values by the source index, so a row added to one table
// belongs at the same index in the other.
constexpr std::array<Row, kRows> kRowList = {{
    {Group::Audio, "File size"},
    {Group::Audio, "Duration"},
    {Group::Audio, "Bitrate"},
    {Group::Audio, "Sample rate"},
    {Group::Audio, "Bit depth"},
    {Group::Audio, "Channels"},
    {Group::Audio, "Stream Size"},
    {Group::Audio, "Codec"},
    {Group::Audio, "Format"},
    {Group::Audio, "BitRate Mode"},
    {Group::Video, "Format"},
    {Group::Video, "Codec"},
    {Group::Video, "BitRate"},
    {Group::Video, "Width"},
    {Group::Video, "Height"},
    {Group::Video, "Duration"},
    {Group::Video, "Aspect Ratio"},
    {Group::Video, "Frame Rate"},
    {Group::Video, "Codec/Info"},
    {Group::Video, "Format Profile"},
    {Group::Video, "Frame Count"},
    {Group::Video, "Encoded Library"},
    {Group::Video, "Stream Size"},
}};

// One MediaInfo object per read: reads run on threads of their own.
class Info {
public:
    // The option is set before any file is opened.
    Info() { m_info.Option(L"Internet", L"No"); }
    ~Info() { m_info.Close(); }
    Info(const Info &) = delete;
    Info &operator=(const Info &) = delete;

    // A file it cannot open leaves every value empty.
    void open(const QString &path) { m_info.Open(path.toStdWString()); }
    QString get(stream_t stream, const wchar_t *parameter)
    {
        // Stream number 0 is the first stream of that kind; a file without one gives an empty
        // string.
        return QString::fromStdWString(m_info.Get(stream, 0, parameter));
    }

private:
    MediaInfoLib::MediaInfo m_info;
};
} // namespace

const std::array<Row, kRows> &rows()
{
    return kRowList;
}

QStringList captions()
{
    QStringList out;
    for (const Row &r : kRowList)
        out << QString::fromLatin1(r.caption);
    return out;
}

QString sizeText(qint64 bytes)
{
    // Grouped thousands and a decimal point, whatever the user's locale.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // e.g. 20000001 / 1048576 gives "19.07 MB (20000001 bytes)", and 1536000000 bytes gives
    // "1,464.84 MB (1536000000 bytes)".
    return english.toString(double(bytes) / 1024 / 1024, 'f', 2) + QStringLiteral(" MB (") + QString::number(bytes) +
           QStringLiteral(" bytes)");
}

QStringList read(const QString &path)
{
    QStringList values;
    values << sizeText(QFileInfo(path).size());
    Info info;
    info.open(path);
    // Starts at 1 because row 0 is already in; values ends with kRows entries.
    for (int i = 1; i < kRows; ++i) {
        const Source &s = kSources[i];
        QString value = info.get(s.stream, s.parameter);
        // e.g. format "AAC" and profile "LC" give "AAC LC"; an empty profile leaves a trailing
        // space.
        if (s.second)
            value += u' ' + info.get(s.stream, s.second);
        values << value;
    }
    return values;
}

QString rowText(const QString &caption, const QString &value)
{
    return caption + u' ' + value;
}

QString clipboardText(const QStringList &captions, const QStringList &values)
{
    auto row = [&](int i) {
        // value() yields an empty string past the end, so a short list gives rows with empty text.
        return rowText(captions.value(i), values.value(i)) + u'\n';
    };
    QString text = QStringLiteral("Audio Stream\n");
    for (int i = 0; i < kFirstVideoRow; ++i)
        text += row(i);
    text += QStringLiteral("\nVideo Stream\n");
    for (int i = kFirstVideoRow; i < kRows; ++i)
        text += row(i);
    return text;
}

} // namespace file_properties

FileDetailsReader::FileDetailsReader(QObject *parent)
    : QObject(parent), m_generation(std::make_shared<std::atomic<quint64>>(0))
{
}

FileDetailsReader::~FileDetailsReader()
{
    cancel();
}

void FileDetailsReader::cancel()
{
    // Any number a running thread holds no longer matches, so its result is dropped.
    ++*m_generation;
}

void FileDetailsReader::request(const QString &path)
{
    const quint64 mine = ++*m_generation;
    // A thread of its own, not a pool's: a read stuck on a stalled share must
    // not hold up the exit, which waits for the pools.
    std::thread([generation = m_generation, mine, path, self = QPointer(this)] {
        QStringList values = file_properties::read(path);
        TagsOnFile tags = loadTags(path);
        // With qApp as context, the lambda runs on the application object's thread, where both
        // checks are made.
        QMetaObject::invokeMethod(qApp, [generation, mine, self, path, values = std::move(values), tags = std::move(tags)] {
            if (self && generation->load() == mine)
                emit self->ready(path, values, tags);
        });
    }).detach();
}

} // namespace tavlo
