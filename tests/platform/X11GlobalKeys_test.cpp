/*
 * Tests global shortcuts against a live X server. x11KeyChord turns shortcut texts into a keysym
 * and modifier mask, and X11GlobalKeys takes those keys so they reach the player whatever has the
 * focus, emitting rowPressed or mediaKeyPressed. OtherClient is a second xcb connection that
 * competes for the same grabs and reads the keyboard map. MediaKeyboard and MovedKey rewrite that
 * map through it and undo the change in their destructors. xdotool makes the presses, and the
 * fixture skips its tests off the xcb platform.
 */
#include "platform/ui/GlobalKeysFactory.h"
#include "platform/ui/X11GlobalKeys.h"

#include "support/TestUtil.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace tavlo;

namespace {

// These are the core modifier masks that grab requests take and that chords from x11KeyChord are
// compared against; Alt is expected as Mod1.
constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kCtrl = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kAlt = XCB_MOD_MASK_1;

// xcb hands replies and errors over as malloc'd memory that the caller frees, so Reply<T> releases
// them with free when it leaves scope.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A second X client, apart from the application's own connection.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    OtherClient(const OtherClient &) = delete;
    OtherClient &operator=(const OtherClient &) = delete;

    bool ok() const { return xcb_connection_has_error(m_connection) == 0; }
    xcb_connection_t *connection() const { return m_connection; }

    // The first keycode whose unshifted sym is `keysym`; 0 when none.
    std::uint8_t keycodeOf(std::uint32_t keysym) const
    {
        // Stepping by perKeycode visits only each keycode's first, unshifted sym. With first 8 and
        // perKeycode 7, a match at index 21 gives keycode 8 + 21 / 7 = 11.
        const Mapping m = mapping();
        for (std::size_t i = 0; i < m.syms.size(); i += m.perKeycode) {
            if (m.syms[i] == keysym)
                return std::uint8_t(m.first + i / m.perKeycode);
        }
        return 0;
    }

    bool grab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        // The checked request plus xcb_request_check waits for the server's answer. If another
        // client already holds the same keycode with the exact same modifier mask, the answer is
        // an error and the call returns false. Because the mask must match exactly, a grab with
        // Caps Lock is separate from one without.
        Reply<xcb_generic_error_t> error(xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC)));
        return !error;
    }
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        // An ungrab has no reply to wait for, so sync makes the server handle it before the test
        // goes on.
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        sync();
    }

    struct Mapping {
        std::uint8_t first = 0;
        std::size_t perKeycode = 1;
        std::vector<xcb_keysym_t> syms;
    };
    Mapping mapping() const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        Mapping m;
        m.first = setup->min_keycode;
        // This asks for every keycode from min to max in one request; with keycodes 8 to 255 that
        // is 248 rows.
        Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode,
                                     std::uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr));
        if (!reply)
            return m;
        m.perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        m.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
        return m;
    }

    void sync()
    {
        // A request with a reply acts as a barrier, because its reply comes only after the server
        // has handled every earlier request on this connection. The reply itself is unused and is
        // freed at once.
        Reply<xcb_get_input_focus_reply_t> r(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
};

// Gives spare keycodes the media syms that Xvfb's keyboard may lack, and
// puts the keyboard back as it was.
class MediaKeyboard {
public:
    // For each of the three syms not already on a keycode, this walks back from the end of the
    // table to the next keycode whose row is all zero and gives the sym to every column of that
    // row. spare keeps going down across the syms, so each sym lands on a different keycode.
    explicit MediaKeyboard(OtherClient &client) : m_client(client)
    {
        const std::uint32_t wanted[] = {XF86XK_AudioPlay, XF86XK_AudioStop, XF86XK_AudioNext};
        OtherClient::Mapping m = client.mapping();
        std::size_t spare = m.syms.size();
        for (std::uint32_t keysym : wanted) {
            if (client.keycodeOf(keysym))
                continue;
            // The highest keycode with no sym at all.
            bool found = false;
            while (!found && spare >= m.perKeycode) {
                spare -= m.perKeycode;
                found = std::all_of(m.syms.begin() + long(spare), m.syms.begin() + long(spare + m.perKeycode),
                                    [](xcb_keysym_t s) { return s == 0; });
            }
            if (!found)
                return;
            // The row's start index divided by perKeycode gives the row number. For example, spare
            // 1729 with perKeycode 7 and first 8 is keycode 8 + 247 = 255.
            const std::uint8_t keycode = std::uint8_t(m.first + spare / m.perKeycode);
            std::vector<xcb_keysym_t> syms(m.perKeycode, keysym);
            xcb_change_keyboard_mapping(client.connection(), 1, keycode, std::uint8_t(m.perKeycode), syms.data());
            m_changed.push_back(keycode);
        }
        client.sync();
        m_perKeycode = m.perKeycode;
    }
    ~MediaKeyboard()
    {
        // Only the keycodes this object filled are blanked, each with a row of zeros as long as
        // the row it wrote.
        const std::vector<xcb_keysym_t> none(m_perKeycode, 0);
        for (std::uint8_t keycode : m_changed)
            xcb_change_keyboard_mapping(m_client.connection(), 1, keycode, std::uint8_t(m_perKeycode), none.data());
        m_client.sync();
    }
    MediaKeyboard(const MediaKeyboard &) = delete;
    MediaKeyboard &operator=(const MediaKeyboard &) = delete;

private:
    OtherClient &m_client;
    std::size_t m_perKeycode = 1;
    std::vector<std::uint8_t> m_changed;
};

// Moves a key's syms to a spare keycode, as a new layout would, and moves them back.
class MovedKey {
public:
    // This finds the keycode whose first sym is keysym, then the highest keycode with an all-zero
    // row. It copies the key's row to that spare keycode before blanking the original, so the sym
    // briefly sits on both keycodes but is never on neither.
    MovedKey(OtherClient &client, std::uint32_t keysym) : m_client(client)
    {
        const OtherClient::Mapping m = client.mapping();
        m_perKeycode = m.perKeycode;
        m_from = client.keycodeOf(keysym);
        for (std::size_t at = m.syms.size(); m_from && !m_to && at >= m.perKeycode;) {
            at -= m.perKeycode;
            if (std::all_of(m.syms.begin() + long(at), m.syms.begin() + long(at + m.perKeycode),
                            [](xcb_keysym_t s) { return s == 0; }))
                m_to = std::uint8_t(m.first + at / m.perKeycode);
        }
        if (!m_to)
            return;
        const std::size_t from = std::size_t(m_from - m.first) * m.perKeycode;
        m_syms.assign(m.syms.begin() + long(from), m.syms.begin() + long(from + m.perKeycode));
        set(m_to, m_syms);
        set(m_from, std::vector<xcb_keysym_t>(m_perKeycode, 0));
    }
    // Nothing was changed when no spare keycode was found. Otherwise the syms return to the
    // original keycode before the spare is blanked.
    ~MovedKey()
    {
        if (!m_to)
            return;
        set(m_from, m_syms);
        set(m_to, std::vector<xcb_keysym_t>(m_perKeycode, 0));
    }
    MovedKey(const MovedKey &) = delete;
    MovedKey &operator=(const MovedKey &) = delete;

    std::uint8_t from() const { return m_from; }
    std::uint8_t to() const { return m_to; }

private:
    // Each change is followed by a sync, so it is in place on the server before the next one is
    // sent.
    void set(std::uint8_t keycode, const std::vector<xcb_keysym_t> &syms)
    {
        xcb_change_keyboard_mapping(m_client.connection(), 1, keycode, std::uint8_t(m_perKeycode), syms.data());
        m_client.sync();
    }

    OtherClient &m_client;
    std::size_t m_perKeycode = 1;
    std::uint8_t m_from = 0;
    std::uint8_t m_to = 0;
    std::vector<xcb_keysym_t> m_syms;
};

// The window that has the keyboard focus while keys are pressed.
class KeyCatcher : public QWidget {
public:
    QStringList pressed;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Only P is kept, so the lock keys and modifiers pressed around it add no entries.
        if (event->key() == Qt::Key_P)
            pressed << QKeySequence(event->keyCombination()).toString(QKeySequence::PortableText);
    }
};

// Each space-separated name becomes its own argument to xdotool key, which presses them in order.
bool pressKeys(const QString &keys)
{
    return test::runTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' ')));
}

class X11GlobalKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
    }
};

} // namespace

// Letters map to their lowercase keysym whatever the case of the text, Num+ picks the keypad
// keysym, and a + after Ctrl+ is the plus key itself. Refused texts are empty or modifier-only,
// function keys outside F1 to F24, an unknown modifier, Num+ on a key with no keypad form, and an
// unknown name.
TEST(X11KeyChord, ReadsTheTableTextsAndQtNames)
{
    struct Case {
        const char *text;
        std::uint32_t keysym;
        std::uint16_t modifiers;
    };
    const Case cases[] = {
        {"Ctrl+Alt+P", XK_p, kCtrl | kAlt},
        {"Alt+F4", XK_F4, kAlt},
        {"F24", XK_F24, 0},
        {"Shift+Enter", XK_Return, kShift},
        {"Return", XK_Return, 0},
        {"Space", XK_space, 0},
        {"Left", XK_Left, 0},
        {"Del", XK_Delete, 0},
        {"Ins", XK_Insert, 0},
        {"PgUp", XK_Prior, 0},
        {"PgDown", XK_Next, 0},
        {"Ctrl+=", XK_equal, kCtrl},
        {"Alt+-", XK_minus, kAlt},
        {"Ctrl++", XK_plus, kCtrl},
        {"N", XK_n, 0},
        {"5", XK_5, 0},
        {"Shift+Ctrl+Alt+Home", XK_Home, kShift | kCtrl | kAlt},
        {"Num+5", XK_KP_5, 0},
        {"Ctrl+Num+Enter", XK_KP_Enter, kCtrl},
        {"Num+*", XK_KP_Multiply, 0},
        {"Media Play", XF86XK_AudioPlay, 0},
        {"Volume Down", XF86XK_AudioLowerVolume, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<X11KeyChord> chord = x11KeyChord(QString::fromLatin1(c.text));
        ASSERT_TRUE(chord.has_value());
        EXPECT_EQ(chord->keysym, c.keysym);
        EXPECT_EQ(chord->modifiers, c.modifiers);
    }
    // Qt's own names come back the same way.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_PageDown, Qt::SHIFT | Qt::Key_Insert, Qt::ALT | Qt::Key_F12}) {
        const QString text = QKeySequence(key).toString(QKeySequence::PortableText);
        SCOPED_TRACE(texts(text));
        EXPECT_TRUE(x11KeyChord(text).has_value());
    }
    for (const char *text : {"", "Ctrl+", "Ctrl+Alt+", "F0", "F25", "Hyper+P", "Num+Q", "Mystery"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(x11KeyChord(QString::fromLatin1(text)).has_value());
    }
}

TEST_F(X11GlobalKeysTest, GrabbedKeyComesToThePlayerWhateverHasTheFocusUntilReleased)
{
    KeyCatcher focused;
    focused.setGeometry(100, 100, 200, 100);
    focused.show();
    // The window must be active so that keys the player has not grabbed have somewhere to go.
    focused.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));

    X11GlobalKeys keys;
    ASSERT_TRUE(keys.isAvailable());
    QSignalSpy rows(&keys, &GlobalKeys::rowPressed);
    ASSERT_TRUE(keys.grab(7, QStringLiteral("Ctrl+Alt+P")));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+p")));
    ASSERT_TRUE(test::waitFor([&] { return rows.size() == 1; }));
    EXPECT_EQ(rows.at(0).at(0).toInt(), 7);
    // Caps Lock or Num Lock on does not lose the key.
    for (const QString &lock : {QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock")}) {
        SCOPED_TRACE(texts(lock));
        const qsizetype before = rows.size();
        // This turns the lock on, presses the chord and turns the lock off again, so the next case
        // starts with both locks off.
        ASSERT_TRUE(pressKeys(lock + QStringLiteral(" ctrl+alt+p ") + lock));
        ASSERT_TRUE(test::waitFor([&] { return rows.size() == before + 1; }));
    }
    // Other keys still go to the focused window.
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+p")));
    ASSERT_TRUE(test::waitFor([&] { return focused.pressed.size() == 1; }));
    EXPECT_EQ(texts(focused.pressed.first()), "Ctrl+P");

    // Once row 7 is released, the same chord goes to the focused window. rowPressed then stays at
    // three: the first press plus one for each lock key.
    keys.release(7);
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+p")));
    ASSERT_TRUE(test::waitFor([&] { return focused.pressed.size() == 2; }));
    EXPECT_EQ(texts(focused.pressed.last()), "Ctrl+Alt+P");
    EXPECT_EQ(rows.size(), 3);
}

// All or nothing: a key another program holds, even only with Caps Lock on,
// is refused and leaves none of its other lock states taken.
TEST_F(X11GlobalKeysTest, KeyAnotherClientHoldsIsRefusedAndNothingStaysGrabbed)
{
    OtherClient other;
    ASSERT_TRUE(other.ok());
    const std::uint8_t p = other.keycodeOf(XK_p);
    ASSERT_NE(p, 0);
    // In each round the other client takes one lock state, the player's grab fails, and the other
    // client can still take the opposite state, which would fail if the player had kept it. Both
    // states are then let go, and the player must now succeed.
    for (const std::uint16_t lock : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK)}) {
        SCOPED_TRACE(lock ? "held with Caps Lock" : "held plainly");
        ASSERT_TRUE(other.grab(p, kCtrl | kAlt | lock));
        X11GlobalKeys keys;
        EXPECT_FALSE(keys.grab(3, QStringLiteral("Ctrl+Alt+P")));
        // XOR flips the Caps Lock bit: 0 becomes the lock mask, and the lock mask becomes 0.
        EXPECT_TRUE(other.grab(p, kCtrl | kAlt | (lock ^ XCB_MOD_MASK_LOCK)))
            << "the player kept a grab it had refused";
        other.ungrab(p, kCtrl | kAlt);
        other.ungrab(p, kCtrl | kAlt | XCB_MOD_MASK_LOCK);
        EXPECT_TRUE(keys.grab(3, QStringLiteral("Ctrl+Alt+P"))) << "free again";
    }
}

TEST_F(X11GlobalKeysTest, OneKeyServesOneRow)
{
    X11GlobalKeys keys;
    ASSERT_TRUE(keys.grab(1, QStringLiteral("Ctrl+Alt+P")));
    EXPECT_FALSE(keys.grab(2, QStringLiteral("Ctrl+Alt+P")));
    // A row given a new key lets its old one go.
    ASSERT_TRUE(keys.grab(1, QStringLiteral("Ctrl+Alt+F9")));
    EXPECT_TRUE(keys.grab(2, QStringLiteral("Ctrl+Alt+P")));
    EXPECT_FALSE(keys.grab(4, QStringLiteral("Mystery")));
}

// While MovedKey is in scope, P's syms sit on a spare keycode. The player must catch the chord
// there and let the old keycode go. Once the map is put back, it must hold the original keycode
// again, so the other client cannot grab it.
TEST_F(X11GlobalKeysTest, GrabsFollowTheKeyWhenTheKeyboardMapChanges)
{
    OtherClient other;
    ASSERT_TRUE(other.ok());
    X11GlobalKeys keys;
    QSignalSpy rows(&keys, &GlobalKeys::rowPressed);
    ASSERT_TRUE(keys.grab(5, QStringLiteral("Ctrl+Alt+P")));
    // Presses made before the player has seen the new map go elsewhere.
    const auto pressUntilCome = [&](qsizetype count) {
        // The chord is pressed again on each poll until the row count reaches count, making up for
        // presses that were lost.
        return test::waitFor([&] {
            if (rows.size() < count)
                pressKeys(QStringLiteral("ctrl+alt+p"));
            return rows.size() >= count;
        });
    };
    std::uint8_t original = 0;
    {
        MovedKey moved(other, XK_p);
        ASSERT_NE(moved.to(), 0) << "no spare keycode";
        original = moved.from();
        ASSERT_TRUE(pressUntilCome(1));
        EXPECT_EQ(rows.first().at(0).toInt(), 5);
        EXPECT_TRUE(other.grab(original, kCtrl | kAlt)) << "the old keycode is let go";
        other.ungrab(original, kCtrl | kAlt);
    }
    // And back again when the layout is put back.
    ASSERT_TRUE(pressUntilCome(2));
    EXPECT_FALSE(other.grab(original, kCtrl | kAlt));
}

// grabMediaKeys returns how many media keys it took, which must be at least Play, Stop and Next.
// Each of those three presses must give exactly one mediaKeyPressed carrying its MediaKey.
TEST_F(X11GlobalKeysTest, FreeMediaKeysAreTakenAndPressed)
{
    OtherClient other;
    ASSERT_TRUE(other.ok());
    MediaKeyboard keyboard(other);
    const std::uint8_t stop = other.keycodeOf(XF86XK_AudioStop);
    ASSERT_NE(stop, 0) << "no keycode could be given the media keys";

    X11GlobalKeys keys;
    QSignalSpy media(&keys, &GlobalKeys::mediaKeyPressed);
    const int allFree = keys.grabMediaKeys();
    EXPECT_GE(allFree, 3);
    const std::pair<const char *, GlobalKeys::MediaKey> presses[] = {
        {"XF86AudioPlay", GlobalKeys::MediaKey::PlayPause},
        {"XF86AudioStop", GlobalKeys::MediaKey::Stop},
        {"XF86AudioNext", GlobalKeys::MediaKey::Next},
    };
    for (const auto &[name, key] : presses) {
        SCOPED_TRACE(name);
        media.clear();
        ASSERT_TRUE(pressKeys(QString::fromLatin1(name)));
        ASSERT_TRUE(test::waitFor([&] { return media.size() == 1; }));
        EXPECT_EQ(media.at(0).at(0).value<GlobalKeys::MediaKey>(), key);
    }
    keys.releaseMediaKeys();

    // A desktop holding Stop keeps it; the rest still come.
    ASSERT_TRUE(other.grab(stop, 0));
    // With Stop held by the other client, the count is one less than when all keys were free.
    EXPECT_EQ(keys.grabMediaKeys(), allFree - 1);
    media.clear();
    ASSERT_TRUE(pressKeys(QStringLiteral("XF86AudioStop XF86AudioNext")));
    // Stop goes to the other client, so only one signal comes, and it is Next.
    ASSERT_TRUE(test::waitFor([&] { return media.size() == 1; }));
    EXPECT_EQ(media.at(0).at(0).value<GlobalKeys::MediaKey>(), GlobalKeys::MediaKey::Next);
    other.ungrab(stop, 0);
}

// On xcb the factory must give an available X11GlobalKeys. The child run must then pass, which is
// judged from its exit code and gtest's summary line.
TEST(GlobalKeysFactory, GivesX11KeysOnXcbAndNoKeysOffscreen)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const std::unique_ptr<GlobalKeys> keys = makeGlobalKeys();
        EXPECT_NE(dynamic_cast<X11GlobalKeys *>(keys.get()), nullptr);
        EXPECT_TRUE(keys->isAvailable());
    }
    // The same binary, started again on the offscreen platform.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The DISABLED_ prefix keeps the child test out of ordinary runs, so it runs only when named
    // here together with --gtest_also_run_disabled_tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=GlobalKeysFactory.DISABLED_OffscreenChild"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(GlobalKeysFactory, DISABLED_OffscreenChild)
{
    // Checking the platform first stops the child from passing when it runs without the offscreen
    // override.
    ASSERT_EQ(texts(QGuiApplication::platformName()), "offscreen");
    const std::unique_ptr<GlobalKeys> keys = makeGlobalKeys();
    EXPECT_NE(dynamic_cast<NoGlobalKeys *>(keys.get()), nullptr);
    EXPECT_FALSE(keys->isAvailable());
}
