#pragma once

#include "metadata/TagPicture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace tavlo {

// One frame as found in the tag. `body` is the frame content after the header
// additions (group byte, encryption byte, data length indicator), with the
// unsynchronisation already undone; compressed frames that could be inflated
// hold the inflated content and no longer count as compressed.
struct Id3v2Frame {
    QByteArray id;        // four characters 0-9 / A-Z
    quint32 size = 0;     // the size field as read
    QByteArray codedSize; // its four bytes as stored
    QByteArray body;
    quint16 flags = 0; // as stored
    bool tagAlterPreservation = false;
    bool fileAlterPreservation = false;
    bool readOnly = false;
    bool compressed = false;
    bool encrypted = false;
    bool groupingIdentity = false;
    bool unsynchronised = false;
    bool dataLengthIndicator = false; // in a 2.3 tag: the decompressed size of a compressed frame
    quint8 groupIdentifier = 0;
    quint8 encryptionMethod = 0;
    quint32 dataLengthIndicatorValue = 0;
};

struct Id3v2ExtendedHeader3 {
    quint32 size = 0;
    QByteArray codedSize;
    quint16 flags = 0;
    bool crcPresent = false;
    QByteArray data; // padding size and, when present, the CRC
};

struct Id3v2ExtendedHeader4 {
    enum class TagSizeRestriction : quint8 {
        NoMoreThan128FramesAnd1MBTotalTagSize,
        NoMoreThan64FramesAnd128KBTotalTagSize,
        NoMoreThan32FramesAnd40KBTotalTagSize,
        NoMoreThan32FramesAnd4KBTotalTagSize,
    };
    enum class TextEncodingRestriction : quint8 { NoTextEncodingRestrictions, OnlyEncodedWithISO88591OrUTF8 };
    enum class TextFieldsSizeRestriction : quint8 {
        NoTextFieldsSizeRestrictions,
        NoStringIsLongerThan1024Characters,
        NoStringIsLongerThan128Characters,
        NoStringIsLongerThan30Characters,
    };
    enum class ImageEncodingRestriction : quint8 { NoImageEncodingRestrictions, ImagesAreEncodedOnlyWithPNGOrJPEG };
    enum class ImageSizeRestriction : quint8 {
        NoImageSizeRestrictions,
        AllImagesAre256x256PixelsOrSmaller,
        AllImagesAre64x64PixelsOrSmaller,
        AllImagesAreExactly64x64PixelsUnlessRequiredOtherwise,
    };

    quint32 size = 0;
    QByteArray codedSize;
    quint8 flagBytes = 0;
    quint8 flags = 0;
    quint32 extendedFlagsDataSize = 0;
    QByteArray extendedFlagsData; // everything after the flag byte
    bool tagIsAnUpdate = false;
    bool crcPresent = false;
    bool tagRestrictions = false;
    quint8 tagRestrictionsData = 0;
    TagSizeRestriction tagSize = TagSizeRestriction::NoMoreThan128FramesAnd1MBTotalTagSize;
    TextEncodingRestriction textEncoding = TextEncodingRestriction::NoTextEncodingRestrictions;
    TextFieldsSizeRestriction textFieldsSize = TextFieldsSizeRestriction::NoTextFieldsSizeRestrictions;
    ImageEncodingRestriction imageEncoding = ImageEncodingRestriction::NoImageEncodingRestrictions;
    ImageSizeRestriction imageSize = ImageSizeRestriction::NoImageSizeRestrictions;
};

struct Id3v2Comment {
    QString content;
    QByteArray language; // three bytes, e.g. "eng"
    QString description;
};

struct Id3v2Picture {
    QByteArray data;
    quint8 pictureType = 3; // 3 = front cover
    QString description;
    QString mimeType;
};

// A tag's bytes as far as a parse has asked for them, read from the device in
// blocks, so memory follows what the file holds rather than what a header
// claims. Whole-tag unsynchronisation (version 2.3) is undone as they come.
class TagBytes {
public:
    TagBytes(QIODevice &device, qint64 tagSize, bool unsynchronised);
    // The first `end` bytes, as far as the tag and the file go; true when all are there.
    bool reach(qint64 end);
    const QByteArray &data() const { return m_data; }

private:
    QIODevice &m_device;
    qint64 m_rawLeft;
    bool m_unsynchronised;
    bool m_afterFF = false;
    QByteArray m_data;
};

// The ID3v2 tag at the start of an MPEG audio file. Versions 2.3 and 2.4 are
// read and written as they are; 2.2 is read (its frames under their 2.3
// names) and written as 2.3, in front of the old tag, which is left in place.
class Id3v2Tag {
public:
    enum class LoadResult : quint16 { Loaded = 0, CannotOpen = 3, UnsupportedVersion = 7, NoTag = 65535 };
    enum class SaveResult : quint16 { Written = 0, NoFrames = 1, NoFrameData = 2, WriteError = 5, OtherFailure = 65535 };
    static constexpr int DefaultPaddingToWrite = 4096;

    Id3v2Tag();

    void clear();
    LoadResult loadFromFile(const QString &path);
    // The same parse over bytes already in memory (at least the whole tag, or
    // the file's first bytes; what is missing counts as the end of the file).
    LoadResult loadFromBytes(const QByteArray &leadingBytesOfFile);
    SaveResult saveToFile(const QString &path);

    // Index of the first frame with that ID, or -1.
    int frameExists(const QByteArray &frameId) const;
    // Several values of a 2.4 frame are joined with "; ".
    QString getUnicodeText(const QByteArray &frameId) const;
    // The values of the first frame with that ID, empty ones left out; a tag
    // before 2.4 has only one.
    QStringList textValues(const QByteArray &frameId) const;
    bool setUnicodeText(const QByteArray &frameId, const QString &text);
    // One frame holding every value: apart in a 2.4 tag, joined with "; " in
    // a 2.3 one, which has no way to keep them apart. No values removes the frame.
    bool setUnicodeTextValues(const QByteArray &frameId, const QStringList &values);
    // True when there was a frame with that ID.
    bool removeFrames(const QByteArray &frameId);
    std::optional<Id3v2Comment> getUnicodeComment(const QByteArray &frameId = "COMM") const;
    bool setUnicodeComment(const QByteArray &frameId, const QString &content, const QString &description,
                           const QByteArray &language);
    std::optional<Id3v2Picture> getUnicodeCoverPicture(int frameIndex) const;
    // Replaces the first APIC frame, or appends one.
    bool setUnicodeCoverPicture(const Id3v2Picture &picture);
    // Every APIC frame holding an image, in tag order (links to a URL left out).
    QList<TagPicture> pictures() const;
    // Replaces every APIC frame; the new ones go where the first old one was.
    void setPictures(const QList<TagPicture> &pictures);

    // Fields in the shape the track list wants them.
    QString title() const { return getUnicodeText("TIT2"); }
    QString artist() const { return getUnicodeText("TPE1"); }
    QString album() const { return getUnicodeText("TALB"); }
    QString year() const;
    QString genre() const;
    QString track() const { return getUnicodeText("TRCK"); }

    static bool isValidFrameId(QByteArrayView id);
    // Resolves ID3v1 genre references: "(17)" and "17" give the name, "(17)Text" gives the text.
    static QString resolveGenre(const QString &stored);

    const QString &fileName() const { return m_fileName; }
    bool isLoaded() const { return m_loaded; }
    quint8 majorVersion() const { return m_majorVersion; }
    quint8 minorVersion() const { return m_minorVersion; }
    quint8 flags() const { return m_flags; }
    bool unsynchronised() const { return m_unsynchronised; }
    bool extendedHeader() const { return m_extendedHeader; }
    bool experimental() const { return m_experimental; }
    bool footerPresent() const { return m_footerPresent; }
    const QByteArray &codedSize() const { return m_codedSize; }
    quint32 size() const { return m_size; }
    const QList<Id3v2Frame> &frames() const { return m_frames; }
    int frameCount() const { return int(m_frames.size()); }
    const Id3v2ExtendedHeader3 &extendedHeader3() const { return m_extendedHeader3; }
    const Id3v2ExtendedHeader4 &extendedHeader4() const { return m_extendedHeader4; }
    qint32 paddingSize() const { return m_paddingSize; }
    qint32 paddingToWrite() const { return m_paddingToWrite; }
    void setPaddingToWrite(qint32 bytes) { m_paddingToWrite = qMax(0, bytes); }

private:
    LoadResult load(QIODevice &device);
    bool parseExtendedHeader(const QByteArray &data, qsizetype &pos);
    bool framesChain(TagBytes &src, qsizetype pos, bool plainSizes) const;
    void parseFrames(TagBytes &src, qsizetype pos);
    quint8 writtenMajorVersion() const { return m_majorVersion == 4 ? 4 : 3; }
    QByteArray render(qint64 padding) const;
    Id3v2Frame &frameFor(const QByteArray &frameId);
    bool keepOnlyFirst(const QByteArray &frameId);

    QString m_fileName;
    bool m_loaded = false;
    quint8 m_majorVersion = 3;
    quint8 m_minorVersion = 0;
    quint8 m_flags = 0;
    bool m_unsynchronised = false;
    bool m_extendedHeader = false;
    bool m_experimental = false;
    bool m_footerPresent = false;
    QByteArray m_codedSize;
    quint32 m_size = 0;
    QList<Id3v2Frame> m_frames;
    Id3v2ExtendedHeader3 m_extendedHeader3;
    Id3v2ExtendedHeader4 m_extendedHeader4;
    qint32 m_paddingSize = 0;
    qint32 m_paddingToWrite = DefaultPaddingToWrite;
};

} // namespace tavlo
