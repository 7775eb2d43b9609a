/*
 * Ties the playlist edit commands to the main window. The Send To menu is rebuilt with one item
 * per playlist each time it is about to open, header sort clicks are forwarded to the commands,
 * and while the commands report busy a set of the window's widgets and the File and Playlist menus
 * are disabled. Progress on large jobs shows in a small tool window that is created on first need
 * and hidden when the work ends. The held widgets are looked up by object name once, in the
 * constructor, so they must exist by then; they are held through QPointer, so any destroyed later
 * are skipped.
 */
#include "PlaylistEditModule.h"

#include "MainWindow.h"
#include "MenuSet.h"
#include "app/MenuLayout.h"
#include "app/PlaylistEditCommands.h"
#include "app/Services.h"
#include "playlists/PlaylistSet.h"

#include <QMenu>
#include <QProgressBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace tavlo {

namespace {
// "New playlist" and the separator under it stay; the tabs follow.
constexpr int kFixedSendToItems = 2;
} // namespace

PlaylistEditModule::PlaylistEditModule(Services &services, MainWindow &window) : FeatureModule(services, window)
{
    PlaylistEditCommands &edits = services.playlistEditCommands();
    // Rebuilding just before each showing keeps the items in step with the current playlists.
    if (QMenu *sendTo = window.menus().menu(menu_id::SendTo))
        connect(sendTo, &QMenu::aboutToShow, this, [this, sendTo] { fillSendTo(sendTo); });

    connect(&window, &MainWindow::columnSortRequested, &edits, &PlaylistEditCommands::sortByColumn);
    // Found once: the playlist area keeps its widgets when it is lent to
    // another window.
    for (const char *name : {"TabControl1", "ListView1", "ListStyleView", "ToolBar1"})
        if (auto *w = window.findChild<QWidget *>(QLatin1String(name)))
            m_held << w;
    for (const char *id : {menu_id::File, menu_id::Playlist})
        if (QMenu *menu = window.menus().menu(id))
            m_heldMenus << menu;

    connect(&edits, &PlaylistEditCommands::busyChanged, this, &PlaylistEditModule::setBusy);
    connect(&edits, &PlaylistEditCommands::progress, this, &PlaylistEditModule::showProgress);
}

PlaylistEditModule::~PlaylistEditModule()
{
    delete m_progressWindow;
}

void PlaylistEditModule::fillSendTo(QMenu *menu)
{
    // Everything past the fixed items is removed; the loop works on a snapshot of the actions, so
    // removing one does not shift the indexes.
    const QList<QAction *> items = menu->actions();
    for (qsizetype i = kFixedSendToItems; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const PlaylistSet &set = playlists();
    for (int i = 0; i < set.count(); ++i) {
        QString caption = set.at(i).name;
        QAction *item = menu->addAction(caption.replace(u'&', QStringLiteral("&&"))); // a name, not a shortcut
        // Each item captures its playlist's index at fill time, and the menu is refilled before
        // every showing.
        connect(item, &QAction::triggered, this,
                [this, i] { services().playlistEditCommands().sendTo(i); });
    }
}

void PlaylistEditModule::setBusy(bool busy)
{
    for (const QPointer<QWidget> &w : std::as_const(m_held))
        if (w)
            w->setEnabled(!busy);
    for (const QPointer<QMenu> &menu : std::as_const(m_heldMenus))
        if (menu)
            menu->menuAction()->setEnabled(!busy);
    if (!busy && m_progressWindow)
        m_progressWindow->hide();
}

void PlaylistEditModule::showProgress(int done, int total)
{
    // Jobs smaller than kProgressFrom, and progress arriving after the work has stopped, show
    // nothing.
    if (total < kProgressFrom || !services().playlistEditCommands().isWorking())
        return;
    // The window is built once; later calls only update the bar and show it.
    if (!m_progressWindow) {
        m_progressWindow = new QWidget(&window(), Qt::Tool);
        m_progressWindow->setObjectName(QStringLiteral("ProgressForm"));
        m_progressWindow->setWindowTitle(QStringLiteral("Tavlo Media Player"));
        auto *layout = new QVBoxLayout(m_progressWindow);
        m_progressBar = new QProgressBar;
        m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
        layout->addWidget(m_progressBar);
        // The window is 320 px wide and as high as its layout asks.
        m_progressWindow->resize(320, m_progressWindow->sizeHint().height());
    }
    m_progressBar->setMaximum(total);
    m_progressBar->setValue(done);
    m_progressWindow->show();
}

} // namespace tavlo
