#pragma once

#include "metadata/TagEditing.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlo {

class PictureView;

// "File Info": one file's technical properties on one page and its tags on
// the other. The window shows what it is given and says what the user asks
// for; reading, saving and stepping through the playlist are its owner's.
class FileInfoWindow : public QWidget {
    Q_OBJECT
public:
    // Entries of the language's message table: the save question and its caption.
    static constexpr int kSaveQuestionMessage = 17;
    static constexpr int kSaveCaptionMessage = 18;
    static constexpr int kClientWidth = 552;
    static constexpr int kClientHeight = 569;

    explicit FileInfoWindow(QWidget *parent = nullptr);
    ~FileInfoWindow() override;

    // Shows `path` with every value unread and the tag fields empty, on the Properties page.
    void showFile(const QString &path);
    QString path() const;

    // The property values of the shown file, in row order.
    void setProperties(const QStringList &values);
    QStringList propertyValues() const;
    // The captions as shown (the language's).
    QStringList propertyCaptions() const;
    // The whole Properties page as text, as Copy to Clipboard puts it.
    QString propertiesText() const;

    // Fills the Metadata page; a format without a writer shows its tags read-only.
    void setTags(const TagsOnFile &tags);
    // The fields as edited, with the pictures as added and removed.
    EditableTags editedTags() const;
    // The picture shown, of editedTags().pictures (-1: none).
    int shownPicture() const { return m_shownPicture; }

    // Picture menu actions, also for callers with a file chosen already.
    bool savePicture(const QString &file) const;
    bool addPicture(const QString &file);
    void removePicture();

    // Asks for a file name: `save` for a file to write. Empty when declined.
    using FileDialog = std::function<QString(bool save, const QString &caption, const QString &filter)>;
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }

signals:
    void previousRequested();
    void nextRequested();
    void openFolderRequested();
    // The user confirmed the save question.
    void saveRequested();

private:
    void buildToolbar(QWidget *bar);
    QWidget *buildPropertiesPage();
    QWidget *buildMetadataPage();
    void copyAll();
    void copyRow();
    void save();
    void showPicture(int index);
    void setEditable(bool on);
    QTreeWidgetItem *row(int index) const;

    QLineEdit *m_path = nullptr;
    QTabWidget *m_pages = nullptr;
    QTreeWidget *m_list = nullptr;
    QTreeWidgetItem *m_audioGroup = nullptr;
    QTreeWidgetItem *m_videoGroup = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_artist = nullptr;
    QLineEdit *m_album = nullptr;
    QLineEdit *m_year = nullptr;
    QComboBox *m_genre = nullptr;
    QLineEdit *m_track = nullptr;
    QPlainTextEdit *m_comment = nullptr;
    PictureView *m_picture = nullptr;
    QLabel *m_readOnlyNote = nullptr;
    QPushButton *m_save = nullptr;
    QList<TagPicture> m_pictures;
    int m_shownPicture = -1;
    FileDialog m_fileDialog;
};

} // namespace tavlo
