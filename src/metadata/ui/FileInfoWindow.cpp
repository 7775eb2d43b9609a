/*
 * Builds a stay-on-top tool window for one file, with a toolbar (path plus copy, folder, previous
 * and next buttons) and two tabs. The Properties tab is a two-column list: an empty Metadata
 * header, then Audio Stream and Video Stream headers holding the file_properties rows, whose
 * values setProperties fills by row index. The Metadata tab holds tag editors, a picture view and
 * a Save button. showFile resets both tabs to their blank state, and setTags loads tags and
 * decides whether editing is allowed. Tag pictures are kept in m_pictures, with m_shownPicture as
 * the index on view or -1 for none. The picture view's four context actions are found by position,
 * so their creation order matters to setEditable and showPicture. Save only asks for confirmation
 * and emits saveRequested; editedTags gathers what the controls hold.
 */
#include "metadata/ui/FileInfoWindow.h"

#include "i18n/ui/WindowMessages.h"
#include "metadata/FileProperties.h"
#include "metadata/Id3v1Genres.h"
#include "platform/AtomicFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tavlo {

namespace fp = file_properties;

// The tag's picture, centred, shrunk to fit without changing its shape.
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent = nullptr) : QWidget(parent) { setMinimumSize(120, 120); }
    void setPicture(const QImage &image)
    {
        m_image = image;
        update();
    }
    const QImage &picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSize size = m_image.size();
        // Only a picture larger than the view is scaled down. Smaller ones are drawn at their own
        // size and never enlarged.
        if (size.width() > width() || size.height() > height())
            size.scale(this->size(), Qt::KeepAspectRatio);
        // Centres the drawn rectangle. For example, a 200x100 image in a 100x100 view is scaled to
        // 100x50 and drawn with its top-left corner at (0,25).
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

namespace {
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QStringList genresByName()
{
    QStringList names = id3v1Genres();
    // The genre names are sorted without regard to case, which sets the order of the genre
    // drop-down.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

constexpr char kPictureFilter[] = "All Images (*.jpg *.png *.gif *.bmp *.jpeg)";

// Shows a save dialog or an open dialog with no starting directory; a cancelled dialog returns an
// empty string, which every caller treats as doing nothing.
QString askForFile(QWidget *parent, bool save, const QString &caption, const QString &filter)
{
    return save ? QFileDialog::getSaveFileName(parent, caption, QString(), filter)
                : QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}
} // namespace

FileInfoWindow::FileInfoWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_fileDialog([this](bool save, const QString &caption, const QString &filter) {
          return askForFile(this, save, caption, filter);
      })
{
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("File Info"));
    resize(kClientWidth, kClientHeight);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QWidget;
    buildToolbar(bar);
    layout->addWidget(bar);
    m_pages = named(new QTabWidget, "PageControl1");
    m_pages->addTab(buildPropertiesPage(), QStringLiteral("Properties"));
    m_pages->addTab(buildMetadataPage(), QStringLiteral("Metadata"));
    layout->addWidget(m_pages, 1);

    lng::useMessage(this, kSaveQuestionMessage, QStringLiteral("Save the tags to the file?"));
    lng::useMessage(this, kSaveCaptionMessage, QStringLiteral("Save tags"));
    // Starts in the no-file state: Properties tab shown, every value unread, tags blank, and the
    // read-only note hidden because the path is empty.
    showFile(QString());
}

FileInfoWindow::~FileInfoWindow() = default;

void FileInfoWindow::buildToolbar(QWidget *bar)
{
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_path = named(new QLineEdit, "Edit1");
    m_path->setReadOnly(true);
    row->addWidget(m_path, 1);
    struct Button {
        const char *name;
        const char *hint;
        QStyle::StandardPixmap icon;
        void (FileInfoWindow::*action)();
    };
    const Button buttons[] = {
        {"ToolButton1", "Copy to Clipboard", QStyle::SP_FileDialogDetailedView, &FileInfoWindow::copyAll},
        {"ToolButton2", "Open Containing Folder", QStyle::SP_DirOpenIcon, &FileInfoWindow::openFolderRequested},
        {"ToolButton3", "Previous", QStyle::SP_ArrowBack, &FileInfoWindow::previousRequested},
        {"ToolButton4", "Next", QStyle::SP_ArrowForward, &FileInfoWindow::nextRequested},
    };
    for (const Button &b : buttons) {
        auto *button = named(new QToolButton, b.name);
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setIcon(style()->standardIcon(b.icon));
        button->setAutoRaise(true);
        // Each button's click is routed to its own member through the pointer in the table.
        connect(button, &QToolButton::clicked, this, b.action);
        row->addWidget(button);
    }
}

QWidget *FileInfoWindow::buildPropertiesPage()
{
    auto *page = named(new QWidget, "TabSheet1");
    auto *layout = new QVBoxLayout(page);
    m_list = named(new QTreeWidget, "ListView2");
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    m_list->header()->resizeSection(0, 200);
    m_list->header()->resizeSection(1, 300);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Header rows are enabled but not selectable, and span both columns in bold; copyRow skips
    // them because they have no parent.
    auto group = [this](const QString &title) {
        auto *item = new QTreeWidgetItem(m_list, {title});
        item->setFlags(Qt::ItemIsEnabled);
        item->setFirstColumnSpanned(true);
        QFont bold = m_list->font();
        bold.setBold(true);
        item->setFont(0, bold);
        return item;
    };
    group(QStringLiteral("Metadata"));
    m_audioGroup = group(QStringLiteral("Audio Stream"));
    m_videoGroup = group(QStringLiteral("Video Stream"));
    // Each row goes under the audio or video header. row() later finds rows by splitting indices
    // at fp::kFirstVideoRow, so it expects the audio rows to come first in fp::rows().
    for (const fp::Row &r : fp::rows())
        new QTreeWidgetItem(r.group == fp::Group::Audio ? m_audioGroup : m_videoGroup,
                            {QString::fromLatin1(r.caption), QString()});
    m_list->expandAll();

    auto *copy = new QAction(QStringLiteral("Copy to Clipboard"), m_list);
    connect(copy, &QAction::triggered, this, &FileInfoWindow::copyRow);
    m_list->addAction(copy);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_list);
    return page;
}

QWidget *FileInfoWindow::buildMetadataPage()
{
    auto *page = named(new QWidget, "TabSheet2");
    auto *grid = new QGridLayout(page);
    m_title = named(new QLineEdit, "Edit3");
    m_artist = named(new QLineEdit, "Edit4");
    m_album = named(new QLineEdit, "Edit5");
    m_year = named(new QLineEdit, "Edit6");
    m_genre = named(new QComboBox, "ComboBox1");
    m_genre->setEditable(true);
    // A genre typed by hand is kept as the edit text but not added to the list.
    m_genre->setInsertPolicy(QComboBox::NoInsert);
    m_genre->addItems(genresByName());
    m_track = named(new QLineEdit, "Edit7");
    m_comment = named(new QPlainTextEdit, "Memo2");
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    struct Field {
        const char *label;
        const char *caption;
        QWidget *control;
    };
    const Field fields[] = {
        {"Label1", "Title", m_title},  {"Label2", "Artist", m_artist}, {"Label3", "Album", m_album},
        {"Label4", "Year", m_year},    {"Label5", "Genre", m_genre},   {"Label6", "Tack #", m_track},
        {"Label7", "Comment", m_comment},
    };
    int line = 0;
    for (const Field &f : fields) {
        auto *label = named(new QLabel(QString::fromLatin1(f.caption)), f.label);
        label->setBuddy(f.control);
        // The comment is the only editor spanning two columns, with its label aligned to the top.
        const bool last = f.control == m_comment;
        grid->addWidget(label, line, 0, last ? Qt::Alignment(Qt::AlignTop) : Qt::Alignment());
        grid->addWidget(f.control, line, 1, 1, last ? 2 : 1);
        ++line;
    }
    // Only the comment row stretches, so it takes any extra height in the tab.
    grid->setRowStretch(line - 1, 1);

    m_picture = named(new PictureView, "Image1");
    // Save, Add, Remove and Next, in this order.
    auto addAction = [this](const char *text, std::function<void()> run) {
        auto *a = new QAction(QString::fromLatin1(text), m_picture);
        connect(a, &QAction::triggered, this, std::move(run));
        m_picture->addAction(a);
    };
    // Does nothing while no picture is shown, so the dialog never opens with nothing to save.
    addAction("Save Picture", [this] {
        if (m_shownPicture < 0)
            return;
        const QString file = m_fileDialog(true, QStringLiteral("Save Picture"), QLatin1String(kPictureFilter));
        if (!file.isEmpty())
            savePicture(file);
    });
    addAction("Add Picture...", [this] {
        const QString file = m_fileDialog(false, QStringLiteral("Add Picture"), QLatin1String(kPictureFilter));
        if (!file.isEmpty())
            addPicture(file);
    });
    addAction("Remove Picture", [this] { removePicture(); });
    // Cycles through the pictures and wraps around: with three pictures, the one at index 2 is
    // followed by the one at index 0.
    addAction("Next Picture", [this] {
        if (!m_pictures.isEmpty())
            showPicture((m_shownPicture + 1) % int(m_pictures.size()));
    });
    m_picture->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With seven fields, line ends at 7, so the view covers rows 0 to 5 in column 2. Row 6 is left
    // to the comment, which spans columns 1 and 2.
    grid->addWidget(m_picture, 0, 2, line - 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    m_readOnlyNote = named(new QLabel(QStringLiteral("Tags of this file type can be shown but not saved.")), "Label8");
    m_readOnlyNote->setWordWrap(true);
    m_save = named(new QPushButton(QStringLiteral("Save")), "Button3");
    connect(m_save, &QPushButton::clicked, this, &FileInfoWindow::save);
    grid->addWidget(m_readOnlyNote, line, 0, 1, 2);
    grid->addWidget(m_save, line, 2, Qt::AlignRight);
    return page;
}

void FileInfoWindow::showFile(const QString &path)
{
    m_pages->setCurrentIndex(0);
    m_path->setText(path);
    setProperties({});
    m_list->clearSelection();
    setTags({});
}

QString FileInfoWindow::path() const
{
    return m_path->text();
}

QTreeWidgetItem *FileInfoWindow::row(int index) const
{
    // Maps a flat row index onto the two headers. An index below fp::kFirstVideoRow is a child of
    // the audio header; for example, fp::kFirstVideoRow + 2 is the video header's child 2.
    return index < fp::kFirstVideoRow ? m_audioGroup->child(index) : m_videoGroup->child(index - fp::kFirstVideoRow);
}

void FileInfoWindow::setProperties(const QStringList &values)
{
    // An empty list shows fp::kUnread in every row; a list that is too short leaves the missing
    // rows empty.
    for (int i = 0; i < fp::kRows; ++i)
        row(i)->setText(1, values.isEmpty() ? QLatin1String(fp::kUnread) : values.value(i));
}

QStringList FileInfoWindow::propertyValues() const
{
    QStringList out;
    for (int i = 0; i < fp::kRows; ++i)
        out << row(i)->text(1);
    return out;
}

QStringList FileInfoWindow::propertyCaptions() const
{
    QStringList out;
    for (int i = 0; i < fp::kRows; ++i)
        out << row(i)->text(0);
    return out;
}

QString FileInfoWindow::propertiesText() const
{
    return fp::clipboardText(propertyCaptions(), propertyValues());
}

void FileInfoWindow::copyAll()
{
    // The properties only, as on the page they come from.
    if (m_pages->currentIndex() == 0)
        QApplication::clipboard()->setText(propertiesText());
}

void FileInfoWindow::copyRow()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // Copies only a real property row that is both current and selected. After showFile clears the
    // selection, the current item may still be set, but nothing is copied.
    if (item && item->parent() && item->isSelected())
        QApplication::clipboard()->setText(fp::rowText(item->text(0), item->text(1)));
}

void FileInfoWindow::setTags(const TagsOnFile &tags)
{
    const EditableTags &t = tags.tags;
    m_title->setText(t.title);
    m_artist->setText(t.artist);
    m_album->setText(t.album);
    m_year->setText(t.year);
    m_genre->setEditText(t.genre);
    m_track->setText(t.track);
    m_comment->setPlainText(t.comment);
    m_pictures = t.pictures;
    // showPicture runs before setEditable, so it sets Remove from the previous Save state;
    // setEditable then sets Remove again from the new state.
    showPicture(m_pictures.isEmpty() ? -1 : 0);
    // Nothing to save for no file, and a note only where a file's tags cannot be kept.
    setEditable(tags.writable());
    // The note appears only when there is a file and its tags cannot be written.
    m_readOnlyNote->setVisible(!path().isEmpty() && !tags.writable());
}

void FileInfoWindow::setEditable(bool on)
{
    for (QLineEdit *e : {m_title, m_artist, m_album, m_year, m_track})
        e->setReadOnly(!on);
    // The genre box is also disabled, so its list cannot be used to change the value while editing
    // is off.
    m_genre->lineEdit()->setReadOnly(!on);
    m_genre->setEnabled(on);
    m_comment->setReadOnly(!on);
    m_save->setEnabled(on);
    const QList<QAction *> pictureActions = m_picture->actions();
    // Index 1 is Add and index 2 is Remove, per the creation order; Remove also needs a picture on
    // view.
    pictureActions.at(1)->setEnabled(on);
    pictureActions.at(2)->setEnabled(on && m_shownPicture >= 0);
}

EditableTags FileInfoWindow::editedTags() const
{
    EditableTags t;
    t.title = m_title->text();
    t.artist = m_artist->text();
    t.album = m_album->text();
    t.year = m_year->text();
    t.genre = m_genre->currentText();
    t.track = m_track->text();
    t.comment = m_comment->toPlainText();
    t.pictures = m_pictures;
    return t;
}

void FileInfoWindow::showPicture(int index)
{
    m_shownPicture = index;
    // A picture in a format we cannot decode shows nothing, but stays in the tag.
    m_picture->setPicture(index >= 0 ? QImage::fromData(m_pictures.at(index).data) : QImage());
    const QList<QAction *> actions = m_picture->actions();
    actions.at(0)->setEnabled(!m_picture->picture().isNull());
    // Remove needs a picture on view and editable tags, which it reads from whether Save is
    // enabled.
    actions.at(2)->setEnabled(index >= 0 && m_save->isEnabled());
    // Next Picture is shown only when there are at least two pictures to cycle through.
    actions.at(3)->setVisible(m_pictures.size() > 1);
}

bool FileInfoWindow::savePicture(const QString &file) const
{
    if (m_shownPicture < 0)
        return false;
    const TagPicture &p = m_pictures.at(m_shownPicture);
    // The stored bytes when the name asks for their own format; otherwise encoded anew.
    const QString suffix = QFileInfo(file).suffix().toLower();
    const QString own = pictureExtension(p.mimeType);
    // A file name whose lowercased suffix matches the picture's own extension gets the stored
    // bytes unchanged; a "jpg" picture also accepts ".jpeg". Any other suffix, such as ".png" for
    // a jpg picture, re-encodes the decoded image, with the format taken from the name.
    if (suffix == own || (own == QLatin1String("jpg") && suffix == QLatin1String("jpeg")))
        return writeFileAtomic(file, p.data);
    return m_picture->picture().save(file);
}

bool FileInfoWindow::addPicture(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    TagPicture p;
    p.data = in.readAll();
    p.mimeType = pictureMimeType(p.data);
    // Rejects files whose bytes give no recognised MIME type or cannot be decoded, so every stored
    // picture was shown at least once.
    if (p.mimeType.isEmpty() || QImage::fromData(p.data).isNull())
        return false;
    // The first picture added is the front cover; later ones are "other".
    p.type = m_pictures.isEmpty() ? 3 : 0;
    m_pictures << p;
    showPicture(int(m_pictures.size()) - 1);
    return true;
}

void FileInfoWindow::removePicture()
{
    if (m_shownPicture < 0)
        return;
    m_pictures.removeAt(m_shownPicture);
    // Keeps the same position where possible. Removing index 0 of three shows the new index 0, and
    // removing index 2 of three shows index 1.
    showPicture(m_pictures.isEmpty() ? -1 : std::min(m_shownPicture, int(m_pictures.size()) - 1));
}

void FileInfoWindow::save()
{
    // Cancel is the default button, and only an explicit Ok emits saveRequested.
    if (QMessageBox::warning(this, lng::message(this, kSaveCaptionMessage), lng::message(this, kSaveQuestionMessage),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    emit saveRequested();
}

} // namespace tavlo
