/*
 * Shows a small tool window over its owner that follows one FolderScanner through its signals. A
 * started scan fills in the folder, clears the count and the skipped note, and shows the window
 * centred. Later signals update the folder, the count and the skipped total, and finished hides
 * the window. Abort stops the scanner and hides the window at once.
 */
#include "metadata/ui/ScanProgressWindow.h"

#include "metadata/FolderScanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavlo {

ScanProgressWindow::ScanProgressWindow(FolderScanner &scanner, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_scanner(scanner), m_owner(owner),
      m_folder(new QLineEdit(this)), m_count(new QLabel(this)), m_skipped(new QLabel(this)), m_abort(new QPushButton(QStringLiteral("Abort"), this))
{
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("Adding files"));
    m_folder->setObjectName(QStringLiteral("Edit1"));
    m_folder->setReadOnly(true);
    m_count->setObjectName(QStringLiteral("Label1"));
    // Wide enough for seven digits, so the label does not resize as the count grows.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_skipped->setObjectName(QStringLiteral("SkippedLabel"));
    m_skipped->setToolTip(QStringLiteral("Names that are not valid UTF-8 cannot be opened, and names holding a line break cannot be kept"));
    m_skipped->hide();
    m_abort->setObjectName(QStringLiteral("Button1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_folder, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_skipped);
    layout->addWidget(m_abort);
    resize(564, 39);

    connect(m_abort, &QPushButton::clicked, this, [this] {
        m_scanner.abort();
        hide();
    });
    connect(&m_scanner, &FolderScanner::started, this, [this](const QString &folder) {
        m_folder->setText(folder);
        m_count->clear();
        m_skipped->clear();
        m_skipped->hide();
        showCentred();
    });
    connect(&m_scanner, &FolderScanner::folderEntered, m_folder, &QLineEdit::setText);
    // A count of zero shows as an empty label rather than 0.
    connect(&m_scanner, &FolderScanner::countChanged, this,
            [this](int count) { m_count->setText(count > 0 ? QString::number(count) : QString()); });
    connect(&m_scanner, &FolderScanner::skippedChanged, this, [this](int files, int folders) {
        // Skipped files and folders are summed into one number, and the label stays hidden while
        // that sum is zero.
        m_skipped->setText(QStringLiteral("%1 skipped").arg(files + folders));
        m_skipped->setVisible(files + folders > 0);
    });
    connect(&m_scanner, &FolderScanner::finished, this, [this] {
        // The window hides only when the scanner reports no scan running, so a scan that is
        // running again keeps it up.
        if (!m_scanner.isRunning())
            hide();
    });
}

void ScanProgressWindow::showCentred()
{
    // An already visible window is left where it is, so a scan starting while the window shows
    // does not move it.
    if (isVisible())
        return;
    if (m_owner)
        move(m_owner->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
}

} // namespace tavlo
