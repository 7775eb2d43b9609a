#include "FolderPane.h"

#include "metadata/MediaKinds.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QFileSystemModel>

namespace tavlo {

FolderPane::FolderPane(Options &options, QWidget *parent) : QTreeView(parent), m_options(options)
{
    setObjectName(QStringLiteral("ShellTreeView1"));
    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    m_files->setNameFilterDisables(false);
    applyFilters();
    connect(&m_options, &Options::changed, m_files, [this](OptionKey key) {
        if (key.inSection(opt::AssociationsSection))
            applyFilters();
    });
    m_files->setRootPath(QDir::rootPath());
    connect(this, &QTreeView::activated, this, [this](const QModelIndex &index) {
        if (!m_files->isDir(index))
            emit folderFileActivated(m_files->filePath(index));
    });
    setModel(m_files);
    for (int c = 1; c < m_files->columnCount(); ++c)
        hideColumn(c);
    setHeaderHidden(true);
    // Files and folders drag onto the playlist; whatever takes them gets a copy.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setCurrentIndex(m_files->index(QDir::homePath()));
    scrollTo(m_files->index(QDir::homePath()));
}

void FolderPane::applyFilters()
{
    m_files->setNameFilters(extensionPatterns(m_options.text(opt::Associations_aExt))
                            + extensionPatterns(m_options.text(opt::Associations_vExt)));
}

} // namespace tavlo
