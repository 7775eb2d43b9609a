#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlo {

class FolderScanner;

// The small window that shows while a folder scan runs: the folder being
// walked, how many entries were added, and "Abort".
class ScanProgressWindow : public QWidget {
    Q_OBJECT
public:
    ScanProgressWindow(FolderScanner &scanner, QWidget *owner);

    QLineEdit *folderEdit() const { return m_folder; }
    QLabel *countLabel() const { return m_count; }
    // Shown once the scan had to leave out names that are no valid UTF-8.
    QLabel *skippedLabel() const { return m_skipped; }
    QPushButton *abortButton() const { return m_abort; }

private:
    void showCentred();

    FolderScanner &m_scanner;
    QWidget *m_owner;
    QLineEdit *m_folder;
    QLabel *m_count;
    QLabel *m_skipped;
    QPushButton *m_abort;
};

} // namespace tavlo
