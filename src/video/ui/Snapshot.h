#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace tavlo {

struct VideoFrame;

namespace snapshot {

// `Video`/`Format`.
enum class NameFormat { DateTimeIndex = 0, FileNameIndex = 1, DateTimePosition = 2 };
// `Video`/`Type`.
enum class FileType { Jpg = 0, Png = 1, Bmp = 2, AskUser = 3 };

// What a snapshot's name is made of.
struct NameParts {
    QDateTime now;         // local time
    QString fileName;      // FileName field of the playing entry; empty or "-" when there is none
    int playingIndex = -1; // of the displayed playlist; -1 when nothing plays in it
    qint64 position = 0;   // 100-ns units
};

struct Settings {
    QString folder; // `Video`/`Folder`
    int format = 0; // NameFormat; unknown values count as 0
    int type = 0;   // FileType; unknown values count as 0
    bool createFoldersFromFileNames = false;
};

struct Result {
    enum class Status { Saved, AskUser, Failed };
    Status status = Status::Failed;
    QString path;  // the file written (Saved); the folder a dialog should start in (AskUser)
    QString error; // Failed
};

// Parts joined by "_", numbers in plain decimal:
//   0  day_month_year_hour_minute_second_index   (7_3_2012_9_5_30_4)
//   1  fileName_index                            (clip.mkv_4)
//   2  day_month_year_hour_minute_second_position
// Without a playing entry the index is left out, and format 1 without a file
// name falls back to format 0. A '/' in the file name becomes '_'.
QString baseName(int format, const NameParts &parts);

// The snapshot folder, or the subfolder named after the file when asked for
// and there is a file name.
QString targetFolder(const Settings &settings, const NameParts &parts);

// Saves `image` into the target folder (made when missing) under the base
// name and the type's extension. An existing file is never replaced: the
// first free name of "base.ext", "base (2).ext", "base (3).ext", … is taken.
// For "Ask user" nothing is written and the status says so; the caller asks
// for a name and calls saveAs.
Result save(const QImage &image, const Settings &settings, const NameParts &parts);

// Writes `image` into `folder` as above, the folder made when missing.
Result saveInto(const QImage &image, const QString &folder, const QString &baseName, FileType type);

// After the save dialog of "Ask user": the filter for it, and the save to the
// chosen name (jpg or png; the extension appended unless the name already has
// it). The dialog has asked before replacing a file, so this one may.
QString askUserFilter();
Result saveAs(const QImage &image, const QString &chosenPath, FileType type);

QString extension(FileType type);

// The frame Playercore::grabCurrentImage gives, as an image of its own.
QImage imageFromFrame(const VideoFrame &frame);

} // namespace snapshot
} // namespace tavlo
