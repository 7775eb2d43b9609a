#pragma once

#include "metadata/TagEditing.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>

namespace tavlo {

// The technical properties the File Info window lists, as MediaInfo reports
// them for the first audio and the first video stream.
namespace file_properties {

enum class Group { Audio, Video };

struct Row {
    Group group;
    const char *caption;
};

inline constexpr int kRows = 23;
// Rows 0..9 describe the audio stream, 10..22 the video stream.
inline constexpr int kFirstVideoRow = 10;
const std::array<Row, kRows> &rows();
QStringList captions();

// What a row shows before the file is read.
inline constexpr char kUnread[] = "-";

// Row 0: "19.07 MB (20000001 bytes)" — megabytes with thousands separators
// and two decimals, then the exact count.
QString sizeText(qint64 bytes);

// The 23 values of `path`. A file MediaInfo cannot open gives empty values,
// except the size, which comes from the file system.
QStringList read(const QString &path);

// The whole list as text, by group; `captions` and `values` hold kRows each.
QString clipboardText(const QStringList &captions, const QStringList &values);
// One row as text.
QString rowText(const QString &caption, const QString &value);

} // namespace file_properties

// Reads a file's properties and tags off the caller's thread (MediaInfo on
// a network share can take long) and announces them on the window's thread;
// when requests overlap, only the newest is announced.
class FileDetailsReader : public QObject {
    Q_OBJECT
public:
    explicit FileDetailsReader(QObject *parent = nullptr);
    ~FileDetailsReader() override;

    void request(const QString &path);
    // Forgets any request still running: nothing more is announced for it.
    void cancel();

signals:
    void ready(const QString &path, const QStringList &properties, const tavlo::TagsOnFile &tags);

private:
    std::shared_ptr<std::atomic<quint64>> m_generation;
};

} // namespace tavlo
