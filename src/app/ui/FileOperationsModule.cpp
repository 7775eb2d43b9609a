/*
 * Shows file transfers in one progress dialog and gives FileOperations this module's clipboard.
 * The dialog is made at the first transfer and reused afterwards. Progress is scaled to a fixed
 * number of steps, and a finished transfer hides the dialog. It also keeps the hints on the two
 * convert actions in step with their enabled state.
 */
#include "FileOperationsModule.h"

#include "MainWindow.h"
#include "app/CommandDispatcher.h"
#include "app/FileOperations.h"
#include "app/Services.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>

namespace tavlo {

namespace {
// Progress is shown in 1000 steps whatever the transfer's byte count.
constexpr int kSteps = 1000;
}

FileOperationsModule::FileOperationsModule(Services &services, MainWindow &window) : FeatureModule(services, window)
{
    FileOperations &files = services.fileOperations();
    // FileOperations holds a pointer to this member, so the destructor clears it.
    files.setClipboard(&m_clipboard);
    QObject::connect(&files, &FileOperations::transferStarted, this, [this, &files](const QString &caption, int) {
        // Made at the first transfer and kept for the ones after it.
        if (!m_progress) {
            m_progress = std::make_unique<QProgressDialog>(&this->window());
            m_progress->setObjectName(QStringLiteral("FileTransferProgress"));
            m_progress->setWindowTitle(QStringLiteral("Tavlo Media Player"));
            m_progress->setRange(0, kSteps);
            m_progress->setAutoClose(false);
            // Neither closes nor resets by itself at the maximum; only transferFinished hides it.
            m_progress->setAutoReset(false);
            // A quick copy comes and goes without a window flashing up.
            m_progress->setMinimumDuration(400);
            QObject::connect(m_progress.get(), &QProgressDialog::canceled, &files, &FileOperations::cancelTransfer);
        }
        m_progress->setLabelText(caption);
        m_progress->setValue(0);
    });
    QObject::connect(&files, &FileOperations::transferProgress, this, [this](qint64 done, qint64 total) {
        if (m_progress && total > 0)
            m_progress->setValue(int(done * kSteps / total));
    });
    QObject::connect(&files, &FileOperations::transferFinished, this, [this] {
        if (m_progress) {
            m_progress->reset();
            m_progress->hide();
        }
    });

    // Sets the hints for the current state once, before any change arrives.
    for (Command c : {Command::ConvertPlaylist, Command::ConvertSelected})
        showConverterHint(c, commands().isEnabled(c));
    QObject::connect(&commands(), &CommandDispatcher::enabledChanged, this, [this](Command c, bool on) {
        if (c == Command::ConvertPlaylist || c == Command::ConvertSelected)
            showConverterHint(c, on);
    });
}

FileOperationsModule::~FileOperationsModule()
{
    services().fileOperations().setClipboard(nullptr);
}

void FileOperationsModule::showConverterHint(Command c, bool enabled)
{
    QAction *action = window().action(c);
    // An enabled action shows its own text as its hint; a disabled one explains that no converter
    // is available.
    action->setToolTip(enabled ? action->text() : FileOperations::noConverterText());
    // Menus show item hints only when asked to.
    for (QObject *holder : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(holder))
            menu->setToolTipsVisible(true);
}

} // namespace tavlo
