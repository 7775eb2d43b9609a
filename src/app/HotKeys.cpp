#include "HotKeys.h"

#include "platform/GlobalKeys.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <algorithm>
#include <cstring>

namespace tavlo {

namespace {
// XKB key codes of the main row's digit keys, "1" to "0": the same keys on
// every layout, whatever characters the layout puts on them.
constexpr quint32 kFirstDigitKeyCode = 10;
constexpr quint32 kLastDigitKeyCode = 19;
// X11 key symbols of the numeric keypad (KP_Space .. KP_9).
constexpr quint32 kFirstKeypadSymbol = 0xff80;
constexpr quint32 kLastKeypadSymbol = 0xffbd;

// The key under a US layout's shifted character, for presses that come with
// no key code (synthetic events, platforms that give none).
QChar unshifted(QChar c)
{
    static const char shifted[] = "!@#$%^&*()_+:\"<>?~{}|";
    static const char plain[] = "1234567890-=;',./`[]\\";
    const char *at = c.unicode() < 0x80 ? std::strchr(shifted, char(c.unicode())) : nullptr;
    return at && *at ? QChar::fromLatin1(plain[at - shifted]) : c;
}

std::optional<QString> keypadName(int key)
{
    switch (key) {
    case Qt::Key_Plus:
        return QStringLiteral("Num +");
    case Qt::Key_Minus:
        return QStringLiteral("Num -");
    case Qt::Key_Asterisk:
        return QStringLiteral("Num *");
    case Qt::Key_Slash:
        return QStringLiteral("Num /");
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return QStringLiteral("Num .");
    default:
        break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QStringLiteral("Num %1").arg(QChar(key));
    return std::nullopt; // Enter and the arrows read as their main keys
}

std::optional<QString> keyName(const KeyStroke &s)
{
    const int key = s.key;
    const bool keypad = s.modifiers.testFlag(Qt::KeypadModifier)
                        || (s.nativeVirtualKey >= kFirstKeypadSymbol && s.nativeVirtualKey <= kLastKeypadSymbol);
    if (keypad)
        if (auto name = keypadName(key))
            return name;
    if (!keypad && s.nativeScanCode >= kFirstDigitKeyCode && s.nativeScanCode <= kLastDigitKeyCode)
        return QString(QChar(u'0' + char16_t((s.nativeScanCode - kFirstDigitKeyCode + 1) % 10)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
    case 0:
        return std::nullopt;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return QString();
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    case Qt::Key_Insert:
        return QStringLiteral("Ins");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("BkSp");
    case Qt::Key_PageUp:
        return QStringLiteral("PgUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PgDn");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Pause:
        return QStringLiteral("Pause");
    case Qt::Key_Print:
        return QStringLiteral("Print");
    case Qt::Key_Menu:
        return QStringLiteral("Menu");
    default:
        break;
    }
    // Printable keys: Qt reports letters upper-case already.
    if (key > 0x20 && key <= 0xff) {
        QChar c(key);
        // Without a key code the shifted character is all there is to go by.
        if (s.nativeScanCode == 0 || !c.isDigit())
            c = unshifted(c);
        // Plus and underscore are the "=" and "-" keys with Shift on them
        // (and "+" has a key of its own on some layouts).
        if (c == u'+')
            c = u'=';
        if (c == u'_')
            c = u'-';
        return QString(c.toUpper());
    }
    return std::nullopt; // media and other keys without a name of their own
}

OptionKey storageKey(int row)
{
    // The catalogue holds these names as static text; the key must outlive the call.
    static const std::array<QByteArray, hotkeys::kRows> names = [] {
        std::array<QByteArray, hotkeys::kRows> n;
        for (int i = 0; i < hotkeys::kRows; ++i)
            n[size_t(i)] = QByteArray::number(i);
        return n;
    }();
    return {opt::HotKeysSection, names[size_t(row)].constData()};
}

bool validRow(int row)
{
    return row >= 0 && row < hotkeys::kRows;
}

QString normalised(const QString &text)
{
    return text == QLatin1String("-") ? QString() : text;
}
} // namespace

namespace hotkeys {

std::optional<QString> keyText(const KeyStroke &stroke)
{
    const std::optional<QString> name = keyName(stroke);
    if (!name || name->isEmpty())
        return name;
    QString text;
    if (stroke.modifiers.testFlag(Qt::ShiftModifier))
        text += QLatin1String("Shift+");
    if (stroke.modifiers.testFlag(Qt::ControlModifier))
        text += QLatin1String("Ctrl+");
    if (stroke.modifiers.testFlag(Qt::AltModifier))
        text += QLatin1String("Alt+");
    return text + *name;
}

bool isLayoutRow(int row)
{
    return row == 29 || row == 31 || row == 34 || row == 37 || row == 74 || row == 75;
}

} // namespace hotkeys

HotKeyTable::HotKeyTable(Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    for (int row = 0; row < hotkeys::kRows; ++row) {
        const OptionKey key = storageKey(row);
        m_keys[size_t(row)] = normalised(m_options.contains(key) ? m_options.text(key) : defaultKey(row));
        m_options.setText(key, m_keys[size_t(row)].isEmpty() ? QStringLiteral("-") : m_keys[size_t(row)]);
    }
}

QString HotKeyTable::defaultKey(int row)
{
    return validRow(row) ? QString::fromLatin1(hotKeyTable()[size_t(row)].defaultKey) : QString();
}

QString HotKeyTable::key(int row) const
{
    return validRow(row) ? m_keys[size_t(row)] : QString();
}

void HotKeyTable::setKey(int row, const QString &text)
{
    if (!validRow(row))
        return;
    const QString key = normalised(text);
    m_options.setText(storageKey(row), key.isEmpty() ? QStringLiteral("-") : key);
    if (m_keys[size_t(row)] == key)
        return;
    m_keys[size_t(row)] = key;
    emit keyChanged(row);
}

void HotKeyTable::resetToDefaults()
{
    for (int row = 0; row < hotkeys::kRows; ++row)
        setKey(row, defaultKey(row));
}

bool HotKeyTable::isGlobal(int row) const
{
    return validRow(row) && m_global[size_t(row)];
}

void HotKeyTable::setGlobal(int row, bool on)
{
    if (!validRow(row) || m_global[size_t(row)] == on)
        return;
    m_global[size_t(row)] = on;
    emit globalChanged(row);
}

void HotKeyTable::toggleGlobal(int row, GlobalKeys &keys)
{
    if (!validRow(row))
        return;
    if (isGlobal(row)) {
        keys.release(row);
        setGlobal(row, false);
    } else if (!key(row).isEmpty() && keys.grab(row, key(row))) {
        setGlobal(row, true);
    }
}

int HotKeyTable::rowFor(const QString &text, bool layoutsShown) const
{
    if (text.isEmpty())
        return -1;
    for (int row = 0; row < hotkeys::kRows; ++row)
        if (m_keys[size_t(row)] == text && (layoutsShown || !hotkeys::isLayoutRow(row)))
            return row;
    return -1;
}

int HotKeyTable::otherRowWith(int row, const QString &text) const
{
    if (text.isEmpty())
        return -1;
    for (int other = 0; other < hotkeys::kRows; ++other)
        if (other != row && m_keys[size_t(other)] == text)
            return other;
    return -1;
}

KeyAction HotKeyTable::actionFor(const QString &text, bool layoutsShown) const
{
    using C = Command;
    // The window sizes come first and let the key pass on, so the main row's
    // 1, 2, 4, 5, 6 and 8 never reach the video-frame rows.
    static constexpr C kSizes[] = {C::WindowMini, C::Window03, C::Window04, C::Window05,
                                   C::Window06,   C::Window07, C::Window08, C::Window09};
    if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'8')
        return {KeyAction::Kind::Perform, kSizes[text[0].unicode() - u'1']};
    if (text == QLatin1String("Num +"))
        return {KeyAction::Kind::Perform, C::WindowPlus};
    if (text == QLatin1String("Num -"))
        return {KeyAction::Kind::Perform, C::WindowMinus};

    static const struct {
        const char *text;
        int jump;
        bool forward;
    } kJumps[] = {{"Ctrl+Alt+Down", 1, false},
                  {"Ctrl+Alt+Up", 1, true},
                  {"Shift+Alt+Down", 2, false},
                  {"Shift+Alt+Up", 2, true}};
    for (const auto &j : kJumps)
        if (text == QLatin1String(j.text))
            return {KeyAction::Kind::TimeJump, C::Count_, -1, j.jump, j.forward, true};

    // Rows 43 "Time Elapsed" and 44 "Time Remaining" select the display their
    // labels name (elapsed, remaining), as their menu items do.
    const int row = rowFor(text, layoutsShown);
    if (row < 0)
        return {};
    return {KeyAction::Kind::Perform, hotKeyTable()[size_t(row)].command, row, 0, false, true};
}

} // namespace tavlo
