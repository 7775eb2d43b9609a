#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavlo {

class FileAdder;
struct ScanRequest;

// "Search": media files on disk below a chosen folder, by kind or by a list
// of extensions, above a size. The two scan check boxes show and set the
// adder's scan defaults, which every folder scan of the session follows.
// Picking the folder and running the search are the owner's.
class DiskSearchWindow : public QWidget {
    Q_OBJECT
public:
    // The message the window shows when Search is pressed with no folder.
    static constexpr int kNoLocationMessage = 9;

    explicit DiskSearchWindow(FileAdder &adder, QWidget *parent = nullptr);

    QString location() const;
    void setLocation(const QString &folder);
    // The folder scan the controls describe.
    ScanRequest request() const;
    bool addToNewPlaylist() const;

    QLineEdit *locationEdit() const { return m_location; }
    QPushButton *browseButton() const { return m_browse; }
    QRadioButton *audioButton() const { return m_audio; }
    QRadioButton *videoButton() const { return m_video; }
    QRadioButton *customButton() const { return m_custom; }
    QLineEdit *customEdit() const { return m_customList; }
    QCheckBox *newPlaylistBox() const { return m_newPlaylist; }
    QCheckBox *subfoldersBox() const { return m_subfolders; }
    QCheckBox *newFilesBox() const { return m_newFiles; }
    QSpinBox *minimumSizeBox() const { return m_minimumKb; }
    QPushButton *searchButton() const { return m_search; }

signals:
    void browseRequested();
    // Search was pressed with a folder chosen.
    void searchRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void search();
    void showDefaults();
    void storeDefaults();

    FileAdder &m_adder;
    QLineEdit *m_location;
    QPushButton *m_browse;
    QRadioButton *m_audio;
    QRadioButton *m_video;
    QRadioButton *m_custom;
    QLineEdit *m_customList;
    QCheckBox *m_newPlaylist;
    QCheckBox *m_subfolders;
    QCheckBox *m_newFiles;
    QSpinBox *m_minimumKb;
    QPushButton *m_search;
};

} // namespace tavlo
