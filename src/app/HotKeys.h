#pragma once

#include "app/Commands.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace tavlo {

class GlobalKeys;
class Options;

// A key press as Qt reports it, without the widgets: the key, the modifiers,
// and what the window system says about the key itself. On X11 and Wayland
// the scan code is the XKB key code of the key, whatever the layout makes of
// it; the virtual key is the key symbol the layout gives.
struct KeyStroke {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    quint32 nativeScanCode = 0;
    quint32 nativeVirtualKey = 0;
};

namespace hotkeys {

inline constexpr int kRows = 77;

// The text the hot-key table keeps for a key: "Shift+", "Ctrl+" and "Alt+"
// in that order, then the key's name ("F1", "Space", "Del", "Enter", "N",
// "5", "=", "Num +"). A key is named by the key, not by the character the
// layout and Shift make of it: Shift+1 is "Shift+1" on any layout. Nothing
// for a lone modifier or a key without a name; "" for the Super keys, which
// bind nothing.
std::optional<QString> keyText(const KeyStroke &stroke);

// Rows that switch the layout act only while the "Layout" menu shows.
bool isLayoutRow(int row);

// A widget carrying this property takes every key itself (a field keys are
// typed into to bind them): the hot keys leave it alone.
inline constexpr char kCaptureProperty[] = "tavloKeyCapture";

} // namespace hotkeys

// What a key text does on the main window once the table is reached.
struct KeyAction {
    enum class Kind { None, Perform, TimeJump };
    Kind kind = Kind::None;
    Command command = Command::Count_; // Perform
    int row = -1;                      // the table row, or -1 for a fixed key
    int jump = 0;                      // TimeJump: 1 or 2
    bool forward = false;
    // The key goes no further (the fixed window sizes let it pass on).
    bool consumes = false;

    bool operator==(const KeyAction &) const = default;
};

// The 77 keys of the hot-key table, and which rows are taken from the whole
// desktop. A key missing from options.ini is the row's default key, so a
// first run has working keys; "-" or an empty text is no key. The global
// state lasts for the run only.
class HotKeyTable : public QObject {
    Q_OBJECT
public:
    // Loads the keys and writes each into the store, so that saving the
    // options keeps the defaults a first run started with.
    explicit HotKeyTable(Options &options, QObject *parent = nullptr);

    // "" for a row without a key.
    QString key(int row) const;
    void setKey(int row, const QString &text);
    // Every row back to its default key.
    void resetToDefaults();
    static QString defaultKey(int row);

    bool isGlobal(int row) const;
    void setGlobal(int row, bool on);
    // "Global Hotkey": a global row is let go; another is taken from the
    // desktop with its key and becomes global if the desktop allows it.
    // A row without a key stays local.
    void toggleGlobal(int row, GlobalKeys &keys);

    // The first row holding `text`, skipping the layout rows while the
    // "Layout" menu is hidden; -1 for none.
    int rowFor(const QString &text, bool layoutsShown) const;
    // Another row than `row` holding `text`, or -1.
    int otherRowWith(int row, const QString &text) const;
    // The fixed keys (window sizes, time jumps), then the table.
    KeyAction actionFor(const QString &text, bool layoutsShown) const;

signals:
    void keyChanged(int row);
    void globalChanged(int row);

private:
    Options &m_options;
    std::array<QString, hotkeys::kRows> m_keys;
    std::array<bool, hotkeys::kRows> m_global{};
};

} // namespace tavlo
