/*
 * Turns a grabbed frame into an image of its own and writes it as a snapshot file. save takes the
 * folder and base name from the settings and the playing entry. For AskUser it only makes the
 * folder and reports it; for every other type it hands over to saveInto, which tries base, base
 * (2), base (3), … until it creates a file that did not exist before. saveAs is the path after the
 * dialog, writing through QSaveFile to the name the user chose. Each failure comes back as a
 * Failed Result that carries a readable message.
 */
#include "Snapshot.h"

#include "video/Playercore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

namespace tavlo::snapshot {

namespace {

// Longest file name, in bytes, that Linux file systems take.
constexpr qsizetype kNameMax = 255;
// Past this many taken names something else is wrong.
constexpr int kMaxCopies = 100000;

// Empty or "-" means there is no name. Otherwise '/' becomes '_' and NUL characters are dropped,
// so what is left is a single path component. An empty result means there is nothing usable.
QString usableFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String("-"))
        return {};
    QString name = fileName;
    name.replace(u'/', u'_').remove(QChar(0));
    // A name that only points at a folder would put the file above the snapshot folder.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString dateTimeParts(const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // No zero padding: QString::number gives 5, not 05.
    return QStringList{QString::number(d.day()), QString::number(d.month()), QString::number(d.year()),
                       QString::number(t.hour()), QString::number(t.minute()), QString::number(t.second())}
        .join(u'_');
}

QString withIndex(const QString &stem, int index)
{
    // An index of -1 (nothing playing) leaves the stem bare.
    return index < 0 ? stem : stem + u'_' + QString::number(index);
}

FileType typeOf(int type)
{
    // Settings hold a raw int, so any value outside 0..3 is read as Jpg.
    return type >= 0 && type <= 3 ? FileType(type) : FileType::Jpg;
}

const char *writerFormat(FileType type)
{
    // AskUser has no writer format of its own and falls to "jpg"; saveInto and saveAs refuse it
    // before they write anything.
    switch (type) {
    case FileType::Png:
        return "png";
    case FileType::Bmp:
        return "bmp";
    default:
        return "jpg";
    }
}

// base + suffix + ext, the base shortened when the whole would not fit a file name.
QString fittedName(QString base, const QString &suffix, const QString &ext)
{
    // Length is counted in the encoded bytes the file system sees, not in QChars, so names in
    // multibyte scripts are cut sooner. Only the base shrinks, one character at a time; the suffix
    // and extension stay whole.
    while (!base.isEmpty() && QFile::encodeName(base + suffix + ext).size() > kNameMax) {
        base.chop(1);
        // A chop that removed the low half of a surrogate pair leaves the high half at the end; it
        // is dropped too, so no half character reaches the name.
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    // An empty base ends the loop, so in that case only suffix and extension remain, e.g. "
    // (2).jpg".
    return base + suffix + ext;
}

Result failed(const QString &error)
{
    return {Result::Status::Failed, {}, error};
}

bool makeFolder(const QString &folder, Result *problem)
{
    // An existing folder passes without mkpath, which also makes any missing parents; problem is
    // written only on failure.
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    *problem = failed(QStringLiteral("Could not create the folder \"%1\"").arg(QDir::toNativeSeparators(folder)));
    return false;
}

} // namespace

QString extension(FileType type)
{
    return QLatin1Char('.') + QLatin1String(writerFormat(type));
}

QString baseName(int format, const NameParts &parts)
{
    const QString fileName = usableFileName(parts.fileName);
    // Any format other than 1 or 2, and format 1 without a usable file name, ends at the last
    // return, which builds format 0.
    if (format == int(NameFormat::FileNameIndex) && !fileName.isEmpty())
        return withIndex(fileName, parts.playingIndex);
    if (format == int(NameFormat::DateTimePosition))
        return dateTimeParts(parts.now) + u'_' + QString::number(parts.position);
    return withIndex(dateTimeParts(parts.now), parts.playingIndex);
}

QString targetFolder(const Settings &settings, const NameParts &parts)
{
    const QString sub = usableFileName(parts.fileName);
    // The subfolder uses the same cleaned name as the base name, so a '/' in the file name cannot
    // nest folders.
    if (!settings.createFoldersFromFileNames || sub.isEmpty())
        return settings.folder;
    return QDir(settings.folder).filePath(sub);
}

Result save(const QImage &image, const Settings &settings, const NameParts &parts)
{
    const QString folder = targetFolder(settings, parts);
    const FileType type = typeOf(settings.type);
    // For AskUser the folder is made now, so the dialog can open inside it.
    if (type == FileType::AskUser) {
        Result problem;
        if (!makeFolder(folder, &problem))
            return problem;
        return {Result::Status::AskUser, folder, {}};
    }
    return saveInto(image, folder, baseName(settings.format, parts), type);
}

Result saveInto(const QImage &image, const QString &folder, const QString &baseName, FileType type)
{
    // Both checks run before the folder is made, so a refused save creates nothing on disk.
    if (image.isNull())
        return failed(QStringLiteral("There is no picture to save"));
    if (type == FileType::AskUser)
        return failed(QStringLiteral("No file type chosen"));
    Result problem;
    if (!makeFolder(folder, &problem))
        return problem;

    const QDir dir(folder);
    const QString ext = extension(type);
    // Copy 1 tries the bare name and copies 2 and up add " (n)"; kMaxCopies bounds the loop when
    // every candidate is already taken.
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const QString suffix = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
        const QString path = dir.filePath(fittedName(baseName, suffix, ext));
        // Made here and only here, so a file that appeared meanwhile is never replaced.
        QFile file(path);
        // NewOnly fails when the path exists, which makes checking and creating a single step. An
        // existing path moves on to the next copy; any other open failure stops at once.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            return failed(QStringLiteral("Could not write \"%1\": %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        QImageWriter writer(&file, writerFormat(type));
        if (!writer.write(image)) {
            const QString why = writer.errorString();
            // The partly written file is removed, so no broken snapshot is left under the name.
            file.remove();
            return failed(QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
        }
        // close flushes buffered data, and an error that only shows up at that point is caught by
        // the check below.
        file.close();
        if (file.error() != QFile::NoError) {
            const QString why = file.errorString();
            file.remove();
            return failed(QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
        }
        return {Result::Status::Saved, path, {}};
    }
    return failed(QStringLiteral("No free file name in \"%1\"").arg(QDir::toNativeSeparators(folder)));
}

QString askUserFilter()
{
    // Only jpg and png are offered, the two types saveAs accepts.
    return QStringLiteral("JPG (*.jpg);;PNG (*.png)");
}

Result saveAs(const QImage &image, const QString &chosenPath, FileType type)
{
    if (image.isNull())
        return failed(QStringLiteral("There is no picture to save"));
    if (type != FileType::Jpg && type != FileType::Png)
        return failed(QStringLiteral("No file type chosen"));
    const QString ext = extension(type);
    // The extension is matched without regard to case, so clip.JPG is kept as it is, while
    // clip.png saved as Jpg becomes clip.png.jpg.
    const QString path = chosenPath.endsWith(ext, Qt::CaseInsensitive) ? chosenPath : chosenPath + ext;
    // QSaveFile writes to a temporary file and replaces the chosen path only on commit, so a
    // failed write leaves an existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QImageWriter writer(&file, writerFormat(type));
    // The writer's message is used when it reports a specific error; otherwise the failure came
    // from the file, such as the commit, and the file's message is used.
    if (!writer.write(image) || !file.commit())
        return failed(QStringLiteral("Could not write \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path),
                               writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString()));
    return {Result::Status::Saved, path, {}};
}

QImage imageFromFrame(const VideoFrame &frame)
{
    // Refuses rows shorter than 4 bytes per pixel and buffers smaller than bytesPerLine × height,
    // so the QImage below never reads past the data. For example, 640×480 needs bytesPerLine ≥
    // 2560 and at least 1228800 bytes.
    if (frame.isNull() || frame.bytesPerLine < frame.size.width() * 4
        || frame.pixels.size() < qsizetype(frame.bytesPerLine) * frame.size.height())
        return {};
    // The fourth byte is padding and need not be 255; RGB32 takes only the colours.
    return QImage(reinterpret_cast<const uchar *>(frame.pixels.constData()), frame.size.width(), frame.size.height(),
                  frame.bytesPerLine, QImage::Format_RGBX8888)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace tavlo::snapshot
