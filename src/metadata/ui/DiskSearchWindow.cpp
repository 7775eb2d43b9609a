/*
 * Builds a small tool window that describes a disk search for media files: a read-only folder
 * field, a kind choice (audio, video or a custom extension list), three option boxes and a minimum
 * size. The window neither picks folders nor scans. Browse and a Search with a folder set only
 * emit signals, and request() turns the controls into a ScanRequest for whoever handles them. The
 * subfolder and new-file boxes are tied to the FileAdder's scan defaults: they are reloaded from
 * it on construction and on every show, and each toggle writes both boxes back at once.
 */
#include "metadata/ui/DiskSearchWindow.h"

#include "i18n/ui/WindowMessages.h"
#include "metadata/FileAdder.h"
#include "metadata/FolderScanner.h"
#include "platform/ui/MessageBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavlo {

namespace {
// Returns the same pointer after naming it, so each control can be created and named inside the
// constructor's member initialiser list.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

// Controls are created without a parent; every one is later placed in a layout installed on this
// window, which makes the window their owner.
DiskSearchWindow::DiskSearchWindow(FileAdder &adder, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_adder(adder), m_location(named(new QLineEdit, "Edit1")),
      m_browse(named(new QPushButton(QStringLiteral("...")), "Button1")),
      m_audio(named(new QRadioButton(QStringLiteral("Audio files")), "RadioButton1")),
      m_video(named(new QRadioButton(QStringLiteral("Video files")), "RadioButton2")),
      m_custom(named(new QRadioButton(QStringLiteral("Custom")), "RadioButton3")),
      m_customList(named(new QLineEdit(QStringLiteral("mp3; flac; avi; ape; ogg")), "Edit2")),
      m_newPlaylist(named(new QCheckBox(QStringLiteral("Add to new playlist")), "CheckBox1")),
      m_subfolders(named(new QCheckBox(QStringLiteral("Include subfolders")), "CheckBox2")),
      m_newFiles(named(new QCheckBox(QStringLiteral("Search new files")), "CheckBox3")),
      m_minimumKb(named(new QSpinBox, "SpinEdit1")), m_search(named(new QPushButton(QStringLiteral("Search")), "Button2"))
{
    setObjectName(QStringLiteral("TForm28"));
    setWindowTitle(QStringLiteral("Search"));

    auto *locationLabel = named(new QLabel(QStringLiteral("Location:")), "Label1");
    locationLabel->setBuddy(m_location);
    m_location->setReadOnly(true);
    // Sizes the folder field to about 40 character widths, so long paths stay readable even though
    // the field cannot be typed in.
    m_location->setMinimumWidth(m_location->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    m_browse->setMaximumWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) * 3);

    // The group makes the three kinds exclusive, so request() always finds exactly one of them
    // checked.
    auto *kinds = new QButtonGroup(this);
    for (QRadioButton *b : {m_audio, m_video, m_custom})
        kinds->addButton(b);
    m_audio->setChecked(true);
    m_customList->setEnabled(false);
    // The extension list is editable only while Custom is checked; it starts disabled to match the
    // Audio default set above.
    connect(m_custom, &QRadioButton::toggled, m_customList, &QLineEdit::setEnabled);

    m_subfolders->setChecked(true);
    auto *ignoreLabel = named(new QLabel(QStringLiteral("Ignore files less then")), "Label2");
    ignoreLabel->setBuddy(m_minimumKb);
    // The limit is in KB: the default 100 becomes 102400 bytes in request(), and 0 sets no lower
    // limit.
    m_minimumKb->setRange(0, 10000000);
    m_minimumKb->setValue(100);
    m_minimumKb->setSuffix(QStringLiteral(" KB"));

    auto *layout = new QVBoxLayout(this);
    auto *where = new QHBoxLayout;
    where->addWidget(locationLabel);
    where->addWidget(m_location, 1);
    where->addWidget(m_browse);
    layout->addLayout(where);

    auto *choices = new QGridLayout;
    choices->addWidget(m_audio, 0, 0);
    choices->addWidget(m_newPlaylist, 0, 1);
    choices->addWidget(m_video, 1, 0);
    choices->addWidget(m_subfolders, 1, 1);
    auto *custom = new QHBoxLayout;
    custom->addWidget(m_custom);
    custom->addWidget(m_customList, 1);
    choices->addLayout(custom, 2, 0);
    choices->addWidget(m_newFiles, 2, 1);
    choices->setColumnStretch(0, 1);
    layout->addLayout(choices);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ignoreLabel);
    bottom->addWidget(m_minimumKb);
    bottom->addStretch(1);
    bottom->addWidget(m_search);
    layout->addLayout(bottom);
    // The window takes its layout's size hint as a fixed size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_browse, &QPushButton::clicked, this, &DiskSearchWindow::browseRequested);
    connect(m_search, &QPushButton::clicked, this, &DiskSearchWindow::search);
    // Each toggle stores the pair at once, so the defaults change for the session even if no
    // search is run.
    connect(m_subfolders, &QCheckBox::toggled, this, &DiskSearchWindow::storeDefaults);
    connect(m_newFiles, &QCheckBox::toggled, this, &DiskSearchWindow::storeDefaults);
    lng::useMessage(this, kNoLocationMessage, QStringLiteral("Choose a folder to search in"));
    showDefaults();
}

QString DiskSearchWindow::location() const
{
    return m_location->text();
}

void DiskSearchWindow::setLocation(const QString &folder)
{
    m_location->setText(folder);
}

ScanRequest DiskSearchWindow::request() const
{
    ScanRequest r;
    r.folder = location();
    // Custom is tested first, then Video, with Audio as the fallback; the button group allows only
    // one of them to be checked.
    r.mode = m_custom->isChecked() ? ScanRequest::Custom
             : m_video->isChecked() ? ScanRequest::Video
                                    : ScanRequest::Audio;
    // The extension text goes into the request only for a Custom search; for the other kinds
    // customList is left as constructed.
    if (r.mode == ScanRequest::Custom)
        r.customList = m_customList->text();
    // The value is widened to qint64 before multiplying, because the top of the range, 10000000
    // KB, is 10240000000 bytes and would overflow an int.
    r.minimumSize = qint64(m_minimumKb->value()) * 1024;
    return r;
}

bool DiskSearchWindow::addToNewPlaylist() const
{
    return m_newPlaylist->isChecked();
}

void DiskSearchWindow::showEvent(QShowEvent *event)
{
    // The adder holds the defaults; the boxes only show them.
    showDefaults();
    QWidget::showEvent(event);
}

void DiskSearchWindow::search()
{
    // The field is read-only, so it is empty until setLocation is called; in that case a refusal
    // is shown and nothing is emitted.
    if (location().isEmpty()) {
        messages::refusal(this, lng::message(this, kNoLocationMessage));
        return;
    }
    emit searchRequested();
}

void DiskSearchWindow::showDefaults()
{
    const ScanDefaults d = m_adder.scanDefaults();
    // Blocking stops toggled from reaching storeDefaults while loading. Otherwise the first
    // setChecked would write back a pair in which the second box still held its old value.
    const QSignalBlocker a(m_subfolders), b(m_newFiles);
    m_subfolders->setChecked(d.includeSubfolders);
    m_newFiles->setChecked(d.skipKnownFiles);
}

void DiskSearchWindow::storeDefaults()
{
    // Stores the current state of both boxes together, whichever of them was toggled.
    m_adder.setScanDefaults({m_subfolders->isChecked(), m_newFiles->isChecked()});
}

} // namespace tavlo
