/*
 * Global hotkeys on X11 through key grabs on every screen's root window. A key text is parsed into
 * a keysym and modifiers, and the server's current keyboard map turns the keysym into keycodes.
 * Each keycode is grabbed once per combination of lock modifiers, so Caps Lock or Num Lock do not
 * hide it. m_owners maps each grabbed combo to a playlist row or a media key, and the native event
 * filter looks key presses up there. Rows and wanted media keys are remembered, so a keyboard map
 * change ungrabs them and grabs them again.
 */
#include "X11GlobalKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tavlo {

namespace {

// xcb replies are allocated with malloc and must be freed with free; this deleter lets unique_ptr
// do that.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

const QHash<QString, std::uint32_t> &namedKeys()
{
    // Keys are lower-case names, since keysymFor lowers its input before the lookup.
    static const QHash<QString, std::uint32_t> keys = {
        {QStringLiteral("space"), XK_space},
        {QStringLiteral("enter"), XK_Return},
        {QStringLiteral("return"), XK_Return},
        {QStringLiteral("left"), XK_Left},
        {QStringLiteral("right"), XK_Right},
        {QStringLiteral("up"), XK_Up},
        {QStringLiteral("down"), XK_Down},
        {QStringLiteral("del"), XK_Delete},
        {QStringLiteral("delete"), XK_Delete},
        {QStringLiteral("ins"), XK_Insert},
        {QStringLiteral("insert"), XK_Insert},
        {QStringLiteral("home"), XK_Home},
        {QStringLiteral("end"), XK_End},
        {QStringLiteral("pgup"), XK_Prior},
        {QStringLiteral("pageup"), XK_Prior},
        {QStringLiteral("pgdown"), XK_Next},
        {QStringLiteral("pgdn"), XK_Next},
        {QStringLiteral("pagedown"), XK_Next},
        {QStringLiteral("esc"), XK_Escape},
        {QStringLiteral("escape"), XK_Escape},
        {QStringLiteral("tab"), XK_Tab},
        {QStringLiteral("backspace"), XK_BackSpace},
        {QStringLiteral("pause"), XK_Pause},
        {QStringLiteral("print"), XK_Print},
        {QStringLiteral("media play"), XF86XK_AudioPlay},
        {QStringLiteral("toggle media play/pause"), XF86XK_AudioPlay},
        {QStringLiteral("media pause"), XF86XK_AudioPause},
        {QStringLiteral("media stop"), XF86XK_AudioStop},
        {QStringLiteral("media next"), XF86XK_AudioNext},
        {QStringLiteral("media previous"), XF86XK_AudioPrev},
        {QStringLiteral("volume mute"), XF86XK_AudioMute},
        {QStringLiteral("volume up"), XF86XK_AudioRaiseVolume},
        {QStringLiteral("volume down"), XF86XK_AudioLowerVolume},
    };
    return keys;
}

std::optional<std::uint32_t> keypadKeysym(const QString &name)
{
    // Only a single character or "enter", in any case, names a keypad key; "enter" gives keypad
    // Enter, not Return.
    if (name.size() != 1 && name.compare(QLatin1String("enter"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (name.size() != 1)
        return XK_KP_Enter;
    const QChar c = name.front();
    // Keypad digit keysyms are consecutive, so "7" gives XK_KP_0 + 7.
    if (c.isDigit())
        return XK_KP_0 + std::uint32_t(c.digitValue());
    switch (c.unicode()) {
    case '*': return XK_KP_Multiply;
    case '+': return XK_KP_Add;
    case '-': return XK_KP_Subtract;
    case '/': return XK_KP_Divide;
    case '.': return XK_KP_Decimal;
    case '=': return XK_KP_Equal;
    default: return std::nullopt;
    }
}

std::optional<std::uint32_t> keysymFor(const QString &name)
{
    // Example: "A" is lowered to "a" and returned as its own code. A space, or any character
    // outside printable ASCII, gives nothing.
    if (name.size() == 1) {
        const char16_t c = name.front().toLower().unicode();
        // Printable Latin-1 keysyms are the characters themselves; letters go
        // by their unshifted (lower-case) sym.
        if (c > 0x20 && c < 0x7f)
            return std::uint32_t(c);
        return std::nullopt;
    }
    const QString lower = name.toLower();
    // "F1" to "F24" map onto consecutive keysyms from XK_F1, so "f12" gives XK_F1 + 11. "F0",
    // "F25" and a leading zero such as "F05" are refused here and fall through to the name table.
    if (lower.size() >= 2 && lower.front() == QLatin1Char('f')) {
        bool ok = false;
        const int n = lower.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24 && !lower.startsWith(QLatin1String("f0")))
            return XK_F1 + std::uint32_t(n - 1);
    }
    const auto it = namedKeys().constFind(lower);
    if (it != namedKeys().constEnd())
        return *it;
    return std::nullopt;
}

struct MediaKeysym {
    std::uint32_t keysym;
    GlobalKeys::MediaKey key;
};
// The play and pause keys both act as PlayPause.
constexpr MediaKeysym kMediaKeysyms[] = {
    {XF86XK_AudioPlay, GlobalKeys::MediaKey::PlayPause},
    {XF86XK_AudioPause, GlobalKeys::MediaKey::PlayPause},
    {XF86XK_AudioStop, GlobalKeys::MediaKey::Stop},
    {XF86XK_AudioNext, GlobalKeys::MediaKey::Next},
    {XF86XK_AudioPrev, GlobalKeys::MediaKey::Previous},
    {XF86XK_AudioMute, GlobalKeys::MediaKey::Mute},
    {XF86XK_AudioRaiseVolume, GlobalKeys::MediaKey::VolumeUp},
    {XF86XK_AudioLowerVolume, GlobalKeys::MediaKey::VolumeDown},
};

// The server's keysym table, read afresh for each grab so that a changed
// keyboard layout is followed.
class KeyboardMap {
public:
    // count covers every keycode from min to max. With no reply the table stays empty, and every
    // lookup finds nothing.
    explicit KeyboardMap(xcb_connection_t *c)
    {
        const xcb_setup_t *setup = xcb_get_setup(c);
        m_first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        XcbReply<xcb_get_keyboard_mapping_reply_t> reply(
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, m_first, std::uint8_t(count)), nullptr));
        if (!reply)
            return;
        m_perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }

    // The keycodes whose column `column` gives `keysym`.
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym, int column) const
    {
        std::vector<std::uint8_t> found;
        if (column >= m_perKeycode)
            return found;
        // The table holds m_perKeycode keysyms for each keycode in turn; column 0 is the unshifted
        // sym and column 1 the shifted one. Example: with m_first 8 and 7 per keycode, a match at
        // index 14 + column is keycode 8 + 14/7 = 10.
        for (std::size_t i = 0; i + std::size_t(column) < m_syms.size(); i += std::size_t(m_perKeycode)) {
            if (m_syms[i + std::size_t(column)] == keysym)
                found.push_back(std::uint8_t(m_first + i / std::size_t(m_perKeycode)));
        }
        return found;
    }

    bool gives(std::uint8_t keycode, std::uint32_t keysym) const
    {
        // Scans every column of one keycode, stopping at the end of the table.
        const std::size_t start = std::size_t(keycode - m_first) * std::size_t(m_perKeycode);
        for (int col = 0; col < m_perKeycode && start + std::size_t(col) < m_syms.size(); ++col) {
            if (m_syms[start + std::size_t(col)] == keysym)
                return true;
        }
        return false;
    }

private:
    std::uint8_t m_first = 0;
    int m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_syms;
};

// Waits until the server has carried out what was sent, so that a key let go
// is free for others as soon as this returns.
void sync(xcb_connection_t *c)
{
    // Any request with a reply serves here; the reply itself is discarded.
    XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

std::optional<X11KeyChord> x11KeyChord(const QString &keyText)
{
    X11KeyChord chord;
    QString rest = keyText.trimmed();
    bool keypad = false;
    struct Prefix {
        QLatin1String text;
        std::uint16_t mask;
    };
    const Prefix prefixes[] = {
        {QLatin1String("Shift+"), XCB_MOD_MASK_SHIFT},
        {QLatin1String("Ctrl+"), XCB_MOD_MASK_CONTROL},
        {QLatin1String("Alt+"), XCB_MOD_MASK_1},
        {QLatin1String("Num+"), 0},
    };
    // A key named "+" follows its last prefix ("Ctrl++"), so a prefix is
    // taken only while something is left after it.
    for (bool more = true; more;) {
        // Prefixes may come in any order and any case, and are matched again until none applies.
        // Example: "Ctrl++" keeps "+" because "Ctrl+" is taken only while text remains after it.
        // "Num+5" marks a keypad key with no modifier bit and gives XK_KP_0 + 5.
        more = false;
        for (const Prefix &p : prefixes) {
            if (rest.size() > p.text.size() && rest.startsWith(p.text, Qt::CaseInsensitive)) {
                rest = rest.mid(p.text.size());
                chord.modifiers |= p.mask;
                keypad = keypad || p.mask == 0;
                more = true;
            }
        }
    }
    // "Num 5" is the other spelling of a keypad key.
    if (!keypad && rest.size() > 4 && rest.startsWith(QLatin1String("Num "), Qt::CaseInsensitive)) {
        keypad = true;
        rest = rest.mid(4);
    }
    const std::optional<std::uint32_t> keysym = keypad ? keypadKeysym(rest) : keysymFor(rest);
    if (!keysym)
        return std::nullopt;
    chord.keysym = *keysym;
    return chord;
}

X11GlobalKeys::X11GlobalKeys(QObject *parent) : GlobalKeys(parent)
{
    // Without a Qt application or an X11 connection the object stays unavailable: m_connection
    // stays null and no filter is installed.
    auto *x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.push_back(it.data->root);
    // The XKEYBOARD extension's first event code lets isKeyboardMapChange recognise its
    // map-changed events; 9 is the length of the name.
    XcbReply<xcb_query_extension_reply_t> xkb(xcb_query_extension_reply(
        m_connection, xcb_query_extension(m_connection, 9, "XKEYBOARD"), nullptr));
    if (xkb && xkb->present)
        m_xkbFirstEvent = xkb->first_event;
    // The filter sees every native event; nativeEventFilter returns early while nothing is grabbed
    // or wanted.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalKeys::~X11GlobalKeys()
{
    // With the application gone its connection is closed, and our grabs with it.
    if (!m_connection || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // m_owners holds the combos of rows and of media keys alike, so one pass releases every grab.
    std::vector<Combo> all;
    for (const auto &[combo, owner] : m_owners)
        all.push_back(combo);
    ungrab(all);
    sync(m_connection);
}

bool X11GlobalKeys::isAvailable() const
{
    return m_connection != nullptr;
}

bool X11GlobalKeys::grab(int row, const QString &keyText)
{
    // Releasing first frees the row's own combos, so grabbing the same key for it again does not
    // collide with itself. On failure the row is left with nothing grabbed and is not remembered.
    release(row);
    const std::optional<X11KeyChord> chord = x11KeyChord(keyText);
    if (!m_connection || !chord)
        return false;
    std::vector<Combo> combos = grabChord(*chord);
    if (combos.empty())
        return false;
    for (const Combo &combo : combos)
        m_owners[combo] = row;
    m_rows[row] = {*chord, std::move(combos)};
    return true;
}

void X11GlobalKeys::release(int row)
{
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return;
    ungrab(it->second.combos);
    for (const Combo &combo : it->second.combos)
        m_owners.erase(combo);
    m_rows.erase(it);
    sync(m_connection);
}

int X11GlobalKeys::grabMediaKeys()
{
    releaseMediaKeys();
    if (!m_connection)
        return 0;
    // Set before grabbing, so that grabAgain retries the media keys after a map change even when
    // none could be taken now.
    m_mediaWanted = true;
    int taken = 0;
    for (const MediaKeysym &media : kMediaKeysyms) {
        std::vector<Combo> combos = grabChord({media.keysym, 0});
        if (combos.empty())
            continue;
        // Counts media keys, not combos: a keysym found on two keycodes adds one.
        ++taken;
        for (const Combo &combo : combos) {
            m_owners[combo] = media.key;
            m_media.push_back(combo);
        }
    }
    return taken;
}

void X11GlobalKeys::releaseMediaKeys()
{
    m_mediaWanted = false;
    if (m_media.empty())
        return;
    ungrab(m_media);
    for (const Combo &combo : m_media)
        m_owners.erase(combo);
    m_media.clear();
    sync(m_connection);
}

std::vector<X11GlobalKeys::Combo> X11GlobalKeys::grabChord(const X11KeyChord &chord)
{
    const KeyboardMap map(m_connection);
    std::vector<Combo> combos;
    // A keysym found in column 0 may sit on several keycodes; each becomes its own combo with the
    // chord's modifiers.
    for (std::uint8_t keycode : map.keycodes(chord.keysym, 0))
        combos.push_back({keycode, chord.modifiers});
    // A sym reached only with Shift ("+" on most layouts) is its key with Shift.
    if (combos.empty()) {
        for (std::uint8_t keycode : map.keycodes(chord.keysym, 1))
            combos.push_back({keycode, std::uint16_t(chord.modifiers | XCB_MOD_MASK_SHIFT)});
    }
    if (combos.empty())
        return {};
    // One key, one owner: this player does not take a key twice.
    for (const Combo &combo : combos) {
        // If any combo is already owned, by a row or a media key, the whole chord is refused.
        if (m_owners.count(combo))
            return {};
    }

    std::vector<xcb_void_cookie_t> pending;
    const std::vector<std::uint16_t> locks = lockCombinations();
    for (xcb_window_t root : m_roots) {
        for (const Combo &combo : combos) {
            for (std::uint16_t lock : locks) {
                // Each combo is grabbed on every root once per lock combination; with Caps Lock
                // and Num Lock known that makes four grabs per combo and root. The checked form
                // lets each request's error be collected below.
                pending.push_back(xcb_grab_key_checked(m_connection, 0, root, std::uint16_t(combo.modifiers | lock),
                                                       combo.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : pending) {
        // Every cookie is checked, so that no error is left for Qt's event queue.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        refused = refused || error != nullptr;
    }
    if (refused) {
        // One refused request undoes the whole chord, including the grabs that succeeded; another
        // client already holding the key is one cause of such an error.
        ungrab(combos);
        sync(m_connection);
        return {};
    }
    return combos;
}

void X11GlobalKeys::ungrab(const std::vector<Combo> &combos)
{
    // Ungrab requests are unchecked and not synced here; every caller syncs afterwards.
    const std::vector<std::uint16_t> locks = lockCombinations();
    for (xcb_window_t root : m_roots) {
        for (const Combo &combo : combos) {
            for (std::uint16_t lock : locks)
                xcb_ungrab_key(m_connection, combo.keycode, root, std::uint16_t(combo.modifiers | lock));
        }
    }
}

std::vector<std::uint16_t> X11GlobalKeys::lockCombinations() const
{
    // Caps Lock is always Lock; Num Lock and Scroll Lock sit on whichever
    // modifier the server's table gives their keys.
    std::vector<std::uint16_t> masks = {XCB_MOD_MASK_LOCK};
    const KeyboardMap map(m_connection);
    XcbReply<xcb_get_modifier_mapping_reply_t> mods(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (mods) {
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(mods.get());
        const int perModifier = mods->keycodes_per_modifier;
        // For each lock keysym, a modifier counts when any of its keycodes gives that keysym in
        // any column. A modifier that is Shift, Control or Alt is never added.
        for (std::uint32_t lockSym : {std::uint32_t(XK_Num_Lock), std::uint32_t(XK_Scroll_Lock)}) {
            for (int modifier = 0; modifier < 8; ++modifier) {
                const std::uint16_t mask = std::uint16_t(1u << modifier);
                bool holds = false;
                for (int i = 0; i < perModifier && !holds; ++i) {
                    // The modifier map has keycodes_per_modifier entries for each of the 8
                    // modifiers in order; a zero entry is an unused slot.
                    const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
                    holds = keycode != 0 && map.gives(keycode, lockSym);
                }
                // Shift, Control and Alt stay part of the key itself.
                const std::uint16_t keyMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
                if (holds && !(mask & keyMods) && std::find(masks.begin(), masks.end(), mask) == masks.end())
                    masks.push_back(mask);
            }
        }
    }
    std::vector<std::uint16_t> combinations;
    // Every subset of the found masks is produced. With Lock and Mod2 that is 0, Lock, Mod2 and
    // Lock|Mod2; the empty subset covers the key pressed with no lock on.
    for (std::uint32_t subset = 0; subset < (1u << masks.size()); ++subset) {
        std::uint16_t combined = 0;
        for (std::size_t i = 0; i < masks.size(); ++i) {
            if (subset & (1u << i))
                combined |= masks[i];
        }
        combinations.push_back(combined);
    }
    return combinations;
}

void X11GlobalKeys::grabAgain()
{
    m_grabAgainPending = false;
    std::map<int, RowGrab> rows;
    // The rows are moved out first, so their old combos are gone from m_owners and m_rows before
    // grabChord checks for owners; otherwise a row would collide with its own old grabs.
    rows.swap(m_rows);
    for (auto &[row, grabbed] : rows) {
        ungrab(grabbed.combos);
        for (const Combo &combo : grabbed.combos)
            m_owners.erase(combo);
    }
    sync(m_connection);
    for (auto &[row, grabbed] : rows) {
        // A key the new layout lacks, or that another program took meanwhile,
        // stays wanted with nothing grabbed, and is tried again at the next change.
        std::vector<Combo> combos = grabChord(grabbed.chord);
        for (const Combo &combo : combos)
            m_owners[combo] = row;
        // Kept even with an empty combo list, unlike in grab, so the row is retried at the next
        // change.
        m_rows[row] = {grabbed.chord, std::move(combos)};
    }
    if (m_mediaWanted)
        grabMediaKeys();
}

bool X11GlobalKeys::isKeyboardMapChange(const void *message) const
{
    // The top bit of response_type marks an event sent by another client; it is masked off so such
    // events count too.
    const std::uint8_t type = static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY)
        return static_cast<const xcb_mapping_notify_event_t *>(message)->request == XCB_MAPPING_KEYBOARD;
    // XKB's events share one code; the second byte tells which (1: the map changed).
    constexpr std::uint8_t kXkbMapNotify = 1;
    return m_xkbFirstEvent != 0 && type == m_xkbFirstEvent
        && static_cast<const std::uint8_t *>(message)[1] == kXkbMapNotify;
}

bool X11GlobalKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Events are looked at only while something is grabbed or media keys are wanted; until then
    // even map changes are ignored.
    if (eventType != "xcb_generic_event_t" || (m_rows.empty() && !m_mediaWanted))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if (isKeyboardMapChange(event)) {
        // A burst of changes is answered once, after Qt has read them all.
        if (!m_grabAgainPending) {
            // The flag is cleared at the start of grabAgain, so a change that arrives during the
            // regrab schedules another one.
            m_grabAgainPending = true;
            QMetaObject::invokeMethod(this, &X11GlobalKeys::grabAgain, Qt::QueuedConnection);
        }
        return false;
    }
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    // Only events delivered to a root window come from these grabs; events for the player's own
    // windows go on to Qt.
    if (key->event != key->root)
        return false;
    const std::uint16_t keyMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Lock bits are masked out of the state, so a key pressed with Caps Lock or Num Lock on finds
    // the same combo as without them.
    const auto it = m_owners.find(Combo{key->detail, std::uint16_t(key->state & keyMods)});
    if (it == m_owners.end())
        return false;
    // Both the press and the release of an owned combo are consumed, but only the press emits: a
    // row owner gives rowPressed, a media owner gives mediaKeyPressed.
    if (type == XCB_KEY_PRESS) {
        if (const int *row = std::get_if<int>(&it->second))
            emit rowPressed(*row);
        else
            emit mediaKeyPressed(std::get<MediaKey>(it->second));
    }
    return true;
}

} // namespace tavlo
