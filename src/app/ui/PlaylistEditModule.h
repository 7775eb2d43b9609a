#pragma once

#include "FeatureModule.h"

#include <QList>
#include <QPointer>

class QMenu;
class QProgressBar;
class QWidget;

namespace tavlo {

// The windows' side of editing playlists: the "Send to" menu's one item per
// tab, sorting by a click on a column header, and while Remove Dead Items or
// a long Remove Duplicates works in the background, the playlist controls
// held still and, for a long list, a small window with its progress.
class PlaylistEditModule : public FeatureModule {
public:
    // Lists with at least this many paths show the progress window.
    static constexpr int kProgressFrom = 1000;

    PlaylistEditModule(Services &services, MainWindow &window);
    ~PlaylistEditModule() override;

    QWidget *progressWindow() const { return m_progressWindow; }

private:
    void fillSendTo(QMenu *menu);
    void setBusy(bool busy);
    void showProgress(int done, int total);

    // Disabled while the background work runs: the tabs, the lists, the
    // playlist toolbar, and the File and Playlist menus.
    QList<QPointer<QWidget>> m_held;
    QList<QPointer<QMenu>> m_heldMenus;
    QPointer<QWidget> m_progressWindow;
    QProgressBar *m_progressBar = nullptr;
};

} // namespace tavlo
