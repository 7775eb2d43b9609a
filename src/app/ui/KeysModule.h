#pragma once

#include "FeatureModule.h"
#include "app/HotKeys.h"
#include "platform/GlobalKeys.h"

#include <QPointer>

#include <functional>
#include <memory>

class QKeyEvent;

namespace tavlo {

class HotKeysPage;
class SettingsWindow;

// The keyboard of the main window: its own fixed keys, the hot-key table
// while the main window (or a window of the player's that does not block)
// has the focus, the table's rows taken from the whole desktop, and the
// keyboard's media keys. It owns the table and the settings page's list.
class KeysModule : public FeatureModule {
public:
    // The fullscreen window, which Escape leaves.
    struct Fullscreen {
        std::function<bool()> showing;
        std::function<void()> leave;
    };

    KeysModule(Services &services, MainWindow &window, SettingsWindow &settings, GlobalKeys &global,
               Fullscreen fullscreen);
    ~KeysModule() override;

    HotKeyTable &table() { return *m_table; }
    HotKeysPage &page();
    // Whether one of the windows that keep the table to themselves shows.
    static bool blockingWindowShows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs what the key does when `act`; returns whether it goes no further.
    bool handle(const QKeyEvent &key, QWidget *focus, bool act);
    bool tableBlocked(QWidget *focus) const;
    bool layoutsShown() const;
    void perform(const KeyAction &action);
    void scrollToPlaying();
    void performRow(int row);
    void performMediaKey(GlobalKeys::MediaKey key);

    GlobalKeys &m_global;
    Fullscreen m_fullscreen;
    std::unique_ptr<HotKeyTable> m_table;
    QPointer<HotKeysPage> m_page; // in the settings window, gone with the table
};

} // namespace tavlo
