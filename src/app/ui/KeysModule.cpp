#include "KeysModule.h"

#include "MainWindow.h"
#include "MenuSet.h"
#include "VolumeButtons.h"
#include "app/CommandDispatcher.h"
#include "app/MenuLayout.h"
#include "app/Services.h"
#include "i18n/ui/WindowMessages.h"
#include "playlists/PlaylistSet.h"
#include "settings/SettingsPages.h"
#include "settings/ui/HotKeysPage.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <utility>

namespace tavlo {

namespace {
// Windows that keep every key of the table to themselves while they show:
// tag editor, settings, favourites, sleep timer, jump, advanced search,
// add silence, repeat A-B, movie-database search, playlist editor,
// new-folder dialog, entry editor, search, new playlist, open URL.
constexpr const char *kBlockingWindows[] = {"TForm5",  "TForm3",  "TForm10", "TForm12", "TForm18",
                                            "TForm19", "TForm22", "TForm23", "TForm24", "TForm25",
                                            "TForm26", "TForm27", "TForm28", "TForm29", "TForm33"};

bool isPlayerWindow(const QWidget *window)
{
    return window && window->objectName().startsWith(QLatin1String("TForm"));
}

// A field editing an item of a list or tree (a folder being renamed).
bool editsAnItem(const QWidget *focus)
{
    if (!qobject_cast<const QLineEdit *>(focus))
        return false;
    for (const QWidget *w = focus->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}
} // namespace

KeysModule::KeysModule(Services &services, MainWindow &window, SettingsWindow &settings, GlobalKeys &global,
                       Fullscreen fullscreen)
    : FeatureModule(services, window), m_global(global), m_fullscreen(std::move(fullscreen)),
      m_table(std::make_unique<HotKeyTable>(services.options()))
{
    m_page = new HotKeysPage(*m_table, m_global);
    settings.placeHotKeys(m_page);
    lng::useMessage(&settings, HotKeysPage::kKeyTakenMessage, HotKeysPage::builtInKeyTaken());
    // The settings window may outlive the module.
    const QPointer<KeysModule> self(this);
    settings.addResetHook(pages::HotKeys, [self] {
        if (self)
            self->m_table->resetToDefaults();
    });

    // A global row whose key changes lets the old key go.
    connect(m_table.get(), &HotKeyTable::keyChanged, this, [this](int row) {
        if (m_table->isGlobal(row))
            m_table->toggleGlobal(row, m_global);
    });
    connect(&m_global, &GlobalKeys::rowPressed, this, &KeysModule::performRow);
    connect(&m_global, &GlobalKeys::mediaKeyPressed, this, &KeysModule::performMediaKey);
    // "Support multimedia keyboard", ticked at every start.
    settings.binder().setApply(runonly::MultimediaKeyboard, [self](const QVariant &on) {
        if (!self)
            return;
        if (on.toBool())
            self->m_global.grabMediaKeys();
        else
            self->m_global.releaseMediaKeys();
    });

    qApp->installEventFilter(this);
}

KeysModule::~KeysModule()
{
    if (qApp)
        qApp->removeEventFilter(this);
    for (int row = 0; row < hotkeys::kRows; ++row)
        if (m_table->isGlobal(row))
            m_global.release(row);
    delete m_page.data();
}

HotKeysPage &KeysModule::page()
{
    return *m_page;
}

bool KeysModule::blockingWindowShows()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            for (const char *name : kBlockingWindows)
                if (w->objectName() == QLatin1String(name))
                    return true;
    return false;
}

bool KeysModule::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // Once per key, where it lands first: the focus widget, else the window.
    QWidget *focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    if (QApplication::activeModalWidget() || !isPlayerWindow(widget->window())
        || widget->property(hotkeys::kCaptureProperty).toBool())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The override only claims the key from the window's shortcuts; the press acts.
    if (!handle(*key, focus, press))
        return false;
    key->accept();
    return true;
}

bool KeysModule::handle(const QKeyEvent &key, QWidget *focus, bool act)
{
    const std::optional<QString> text =
        hotkeys::keyText({key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey()});
    if (text == QLatin1String("Ctrl+Q")) {
        if (act) {
            const VolumeButtons *buttons = window().volumeButtons();
            emit window().volumePopupToggled(buttons->popupAnchor(buttons->upButton(), -10));
        }
        return true;
    }
    if (text == QLatin1String("Esc") && act && m_fullscreen.showing && m_fullscreen.showing())
        m_fullscreen.leave(); // and the key goes on
    if (text == QLatin1String("Ctrl+W")) {
        if (act)
            scrollToPlaying();
        return true;
    }
    if (!text || text->isEmpty() || tableBlocked(focus))
        return false;
    const KeyAction action = m_table->actionFor(*text, layoutsShown());
    if (act)
        perform(action);
    return action.consumes;
}

bool KeysModule::tableBlocked(QWidget *focus) const
{
    if (focus && (focus->objectName() == QLatin1String("RenameEdit") || editsAnItem(focus)))
        return true;
    return blockingWindowShows();
}

bool KeysModule::layoutsShown() const
{
    const QMenu *layouts = window().menus().menu(menu_id::Layout);
    return layouts && layouts->menuAction()->isVisible();
}

void KeysModule::perform(const KeyAction &action)
{
    switch (action.kind) {
    case KeyAction::Kind::None:
        break;
    case KeyAction::Kind::Perform:
        commands().perform(action.command);
        break;
    case KeyAction::Kind::TimeJump:
        emit window().timeJumpRequested(action.jump, action.forward);
        break;
    }
}

void KeysModule::scrollToPlaying()
{
    // The displayed playlist's playing row near the top; the first row is there already.
    PlaylistSet &set = playlists();
    const int current = set.current();
    if (current < 0 || current >= set.count())
        return;
    const int playing = set.at(current).playingIndex;
    if (playing > 0 && playing < set.entryCount(current))
        window().revealRow(playing);
}

void KeysModule::performRow(int row)
{
    if (row < 0 || row >= hotkeys::kRows || blockingWindowShows())
        return;
    commands().perform(hotKeyTable()[size_t(row)].command);
}

void KeysModule::performMediaKey(GlobalKeys::MediaKey key)
{
    using K = GlobalKeys::MediaKey;
    // As the control bar's buttons: the pause button plays when nothing plays.
    static constexpr std::pair<K, Command> kButtons[] = {
        {K::Mute, Command::Mute}, {K::VolumeDown, Command::VolumeDown}, {K::VolumeUp, Command::VolumeUp},
        {K::Next, Command::Next}, {K::Previous, Command::Previous},     {K::Stop, Command::Stop},
        {K::PlayPause, Command::Pause}};
    for (const auto &[k, command] : kButtons)
        if (k == key)
            commands().perform(command);
}

} // namespace tavlo
