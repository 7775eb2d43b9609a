#pragma once

#include "platform/GlobalKeys.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

struct xcb_connection_t;

namespace tavlo {

// A key as the X server names it: a keysym and the Shift/Control/Mod1 mask.
struct X11KeyChord {
    std::uint32_t keysym = 0;
    std::uint16_t modifiers = 0;
    friend bool operator==(const X11KeyChord &, const X11KeyChord &) = default;
};

// "Ctrl+Alt+P", "Shift+Enter", "Alt+-", "Num+5", "Media Play": the hot-key
// table's texts and those QKeySequence::toString(PortableText) gives.
// Nothing for a text that names no key.
std::optional<X11KeyChord> x11KeyChord(const QString &keyText);

// Keys grabbed on the root window of the application's X connection.
class X11GlobalKeys final : public GlobalKeys, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Uses the X connection of the running xcb platform; unavailable without one.
    explicit X11GlobalKeys(QObject *parent = nullptr);
    ~X11GlobalKeys() override;

    bool isAvailable() const override;
    bool grab(int row, const QString &keyText) override;
    void release(int row) override;
    int grabMediaKeys() override;
    void releaseMediaKeys() override;

private:
    // One exact key on the server: a keycode with its modifiers, lock keys aside.
    struct Combo {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        auto operator<=>(const Combo &) const = default;
    };
    using Owner = std::variant<int, MediaKey>;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    // Grabs every keycode giving the chord in every lock state, all or nothing.
    std::vector<Combo> grabChord(const X11KeyChord &chord);
    void ungrab(const std::vector<Combo> &combos);
    std::vector<std::uint16_t> lockCombinations() const;
    bool isKeyboardMapChange(const void *event) const;
    // Keys live on keycodes: a new layout moves the syms, so everything is taken again.
    void grabAgain();

    xcb_connection_t *m_connection = nullptr;
    std::vector<std::uint32_t> m_roots;
    std::map<Combo, Owner> m_owners;
    struct RowGrab {
        X11KeyChord chord;
        std::vector<Combo> combos;
    };
    std::map<int, RowGrab> m_rows;
    std::vector<Combo> m_media;
    bool m_mediaWanted = false;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_grabAgainPending = false;
};

} // namespace tavlo
