/*
 * Drives the real settings window, built over a fresh options file, a player, an equalizer and a
 * plug-in rack. It checks that each control writes through to the store or to the owner that must
 * act on it, that changes survive a save and reload, and that Reset, Reset All, the run-only
 * controls and the derived enablement behave as described. `Rig` builds the same object graph the
 * program uses, and most tests reach controls by object name through `findChild`. Message boxes
 * are answered from a zero-delay timer, which fires inside the box's own modal loop.
 */
#include "audio/EqualizerSettings.h"
#include "platform/IniFile.h"
#include "playback/Player.h"
#include "audio/PluginRack.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/SettingsPages.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"
#include "settings/ui/TrayIconImages.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestUtil.h"
#include "RowControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QMessageBox>
#include <QTabWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Members are built in declaration order, so `options` exists before `player`, `equalizer` and
// `rack` take it. The window is made last, in the constructor body, after the store and the rack
// have loaded, so its controls show the loaded values.
struct Rig {
    Options options;
    Player player{options};
    EqualizerSettings equalizer{options};
    PluginRack rack{options, equalizer, test::freshDir("program")};
    std::unique_ptr<SettingsWindow> window;
    // By default each Rig gets a new empty settings folder; passing a path reopens a file that an
    // earlier Rig saved.
    explicit Rig(const QString &path = test::freshDir("settings") + "/options.ini")
        : options(path, {QStringLiteral("/opt/tavlo"), test::sandbox(), 1920, 1080})
    {
        options.load();
        rack.load();
        window = std::make_unique<SettingsWindow>(options, player, rack);
    }
    // The control that the binder tied to the row's key, which is not necessarily found by the
    // row's object name.
    QWidget *control(const SettingRow &row) const { return window->binder().control(row.key); }
    // Tab index whose page widget carries the page's object name, or -1 when no tab does.
    int tabOf(const SettingsPage &page) const
    {
        for (int i = 0; i < window->pages()->count(); ++i)
            if (window->pages()->widget(i)->objectName() == QLatin1String(page.objectName))
                return i;
        return -1;
    }
};

std::string rowName(const SettingsPage &page, const SettingRow &row)
{
    return std::string(page.objectName) + "/" + row.objectName;
}
} // namespace

TEST(SettingsWindow, AudioControlsEditThePlayerAndTheStore)
{
    Rig rig;
    EXPECT_EQ(rig.window->objectName(), "TForm3");
    EXPECT_EQ(rig.window->windowTitle(), "Settings");
    // A fresh store starts with the audio engine off.
    EXPECT_FALSE(rig.window->enableBox()->isChecked());

    // Checking the box both starts the player's engine and writes `Audio_UseBASS`.
    rig.window->enableBox()->setChecked(true);
    EXPECT_TRUE(rig.player.isAudioEngineEnabled());
    EXPECT_TRUE(rig.options.flag(opt::Audio_UseBASS));
    // The device list is filled from the player once the engine is up.
    EXPECT_EQ(rig.window->deviceList()->count(), rig.player.devices().size());

    auto *floatBox = rig.window->findChild<QCheckBox *>("CheckBox41");
    ASSERT_TRUE(floatBox);
    floatBox->setChecked(true);
    EXPECT_TRUE(rig.options.flag(opt::Audio_32Bit));

    rig.window->enableBox()->setChecked(false);
    EXPECT_FALSE(rig.player.isAudioEngineEnabled());
    EXPECT_FALSE(rig.options.flag(opt::Audio_UseBASS));

    // DSP plug-ins need the engine: turning them on brings it up.
    auto *dsp = rig.window->findChild<QCheckBox *>("CheckBox43");
    ASSERT_TRUE(dsp);
    dsp->setChecked(true);
    EXPECT_TRUE(rig.options.flag(opt::Audio_DSP));
    EXPECT_TRUE(rig.player.isAudioEngineEnabled());
    EXPECT_TRUE(rig.window->enableBox()->isChecked());

    // The screenshot is only saved for inspection; nothing checks it.
    rig.window->show();
    rig.window->grab().save("/tmp/settings-audio.png");
}

TEST(SettingsWindow, ConfiguringADspPlugInNeedsDspOn)
{
    Rig rig;
    auto *list = rig.window->findChild<QListWidget *>("ListBox3");
    auto *configure = rig.window->findChild<QPushButton *>("Button31");
    ASSERT_TRUE(list && configure);
    list->addItem("a plug-in");
    list->setCurrentRow(0);
    QString seen;
    // The zero-delay timer fires while the box's modal loop runs; it records the box text and
    // presses OK so `click()` can return.
    QTimer::singleShot(0, [&seen] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    // With DSP off, Configure shows the box and emits nothing.
    QSignalSpy requested(rig.window.get(), &SettingsWindow::configureDspRequested);
    configure->click();
    EXPECT_EQ(seen, "Turn on Audio->DSP");
    EXPECT_EQ(requested.count(), 0);

    // Setting the flag in the store is enough: the second click sees DSP on and emits the selected
    // row's index, 0.
    rig.options.setFlag(opt::Audio_DSP, true);
    configure->click();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 0);
}

// The slider spans -1800..1800, and its label shows a sign on positive values.
TEST(SettingsWindow, SubtitleOffsetIsShownSignedAndResets)
{
    Rig rig;
    QSlider *slider = rig.window->subtitleOffsetSlider();
    QSignalSpy moved(rig.window.get(), &SettingsWindow::subtitleOffsetChanged);
    EXPECT_EQ(slider->minimum(), -1800);
    EXPECT_EQ(slider->maximum(), 1800);
    EXPECT_EQ(rig.window->subtitleOffset(), 0);

    const QList<QPair<int, QString>> cases = {{5, "+5"}, {-12, "-12"}, {1800, "+1800"}, {0, "0"}};
    for (const auto &[seconds, label] : cases) {
        slider->setValue(seconds == 0 ? 7 : seconds); // 0 would not move a slider standing at 0
        // The zero case first moves the slider to 7, then clicks reset, so the spy's last value is
        // the 0 the reset produced.
        if (seconds == 0)
            rig.window->findChild<QPushButton *>(QStringLiteral("SubtitleOffsetReset"))->click();
        EXPECT_EQ(rig.window->subtitleOffset(), seconds);
        EXPECT_EQ(rig.window->subtitleOffsetLabel()->text(), label);
        ASSERT_FALSE(moved.isEmpty());
        EXPECT_EQ(moved.last().at(0).toInt(), seconds);
    }
    // The offset lives for this run only.
    rig.options.save();
    EXPECT_FALSE(QString::fromUtf8(test::readAll(rig.options.path())).contains("1800"));
}

// The tabs are the page tables in order, and every option row of a page sits
// on its tab with an owner wherever it must take effect at once.
TEST(SettingsWindow, PagesAreTheirTables)
{
    Rig rig;
    QTabWidget *tabs = rig.window->pages();
    const auto pages = settingsPages();
    // One tab per page, in table order; each row's control is found by name inside its own tab and
    // must be the control the binder holds for its key.
    ASSERT_EQ(size_t(tabs->count()), pages.size());
    for (int i = 0; i < tabs->count(); ++i) {
        const SettingsPage &page = pages[size_t(i)];
        SCOPED_TRACE(page.objectName);
        EXPECT_EQ(tabs->widget(i)->objectName(), QLatin1String(page.objectName));
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(page.caption));
        for (const SettingRow &row : page.rows) {
            QWidget *control = tabs->widget(i)->findChild<QWidget *>(QLatin1String(row.objectName));
            ASSERT_NE(control, nullptr) << row.objectName;
            EXPECT_EQ(control, rig.window->binder().control(row.key));
        }
    }
    // Every row that must take effect at once has an owner to apply it.
    EXPECT_TRUE(rig.window->binder().rowsWithoutOwner().empty());
}

// DSP reaches the plug-in rack, which rebuilds the effect chain; Reset turns
// the engine and the plug-ins off through their owners, not just in the store.
TEST(SettingsWindow, AudioRowsGoThroughTheirOwners)
{
    Rig rig;
    // `chainChanged` counts rebuilds of the effect chain: one for turning DSP on and one for the
    // Audio page's reset.
    QSignalSpy chain(&rig.rack, &PluginRack::chainChanged);
    auto *dsp = rig.window->findChild<QCheckBox *>("CheckBox43");
    ASSERT_TRUE(dsp);
    dsp->setChecked(true);
    EXPECT_EQ(chain.count(), 1);
    EXPECT_TRUE(rig.rack.dspEnabled());
    rig.window->findChild<QCheckBox *>("CheckBox42")->setChecked(true);
    ASSERT_TRUE(rig.options.flag(opt::Audio_SWM));

    // Reset of the Audio page goes through the owners, so the engine, the rack and both checkboxes
    // follow the store.
    rig.window->binder().reset(pages::Audio);
    EXPECT_EQ(chain.count(), 2);
    EXPECT_FALSE(rig.rack.dspEnabled());
    EXPECT_FALSE(rig.player.isAudioEngineEnabled());
    EXPECT_FALSE(rig.options.flag(opt::Audio_UseBASS));
    EXPECT_FALSE(rig.options.flag(opt::Audio_SWM));
    EXPECT_FALSE(dsp->isChecked());
    EXPECT_FALSE(rig.window->enableBox()->isChecked());
}

// Every stored row of every page, on the real window: a fresh file shows each
// key's default, a change through the control reaches the store with the
// row's type, and a window made over the saved file shows it again.
TEST(SettingsWindow, EveryRowRoundTripsThroughTheFile)
{
    QString path;
    // Pairs of row and entered value, replayed against a second window built over the saved file.
    std::vector<std::pair<const SettingRow *, QVariant>> entered;
    {
        Rig rig;
        path = rig.options.path();
        for (const SettingsPage &page : settingsPages()) {
            QWidget *tab = rig.window->pages()->widget(rig.tabOf(page));
            for (const SettingRow &row : page.rows) {
                SCOPED_TRACE(rowName(page, row));
                QWidget *control = tab->findChild<QWidget *>(QLatin1String(row.objectName));
                ASSERT_EQ(control, rig.control(row));
                // The widget class must fit the row kind before `shown` and `enter` treat it by
                // that kind.
                ASSERT_TRUE(test::controlFitsKind(control, row.kind));
                const QVariant before = test::shown(control, row);
                EXPECT_EQ(before, defaultValue(rig.options, row));
                // Deinterlacing waits for the third renderer (see DeinterlacingFollowsTheThirdRenderer).
                if (row.runOnly() || row.unavailable || !control->isEnabled())
                    continue;
                // `another` gives a different value of the row's kind, which `enter` types or
                // clicks into the control.
                const QVariant value = test::another(row, before);
                test::enter(control, row, value);
                EXPECT_EQ(storedValue(rig.options, row), value);
                // The stored value must keep the row's type, for example an int rather than its
                // text.
                EXPECT_EQ(storedValue(rig.options, row).typeId(), value.typeId());
                entered.emplace_back(&row, value);
            }
        }
        ASSERT_TRUE(rig.options.save());
    }
    // Guards against the loop quietly skipping most rows.
    ASSERT_GT(entered.size(), 100u);
    // The second window reloads the saved file, so each control must show the value entered
    // before.
    Rig again(path);
    for (const auto &[row, value] : entered) {
        SCOPED_TRACE(row->objectName);
        EXPECT_EQ(test::shown(again.control(*row), *row), value);
    }
}

// Run-only controls start from their design state at every run, tell their
// owner, and never reach options.ini.
TEST(SettingsWindow, RunOnlyControlsAreNotWritten)
{
    QString path;
    {
        Rig rig;
        path = rig.options.path();
        QList<QVariant> handed;
        // `setApply` hands the owner the control's current value straight away, which is the first
        // `false` in `handed`.
        rig.window->binder().setApply(runonly::AddToStart, [&handed](const QVariant &v) { handed << v; });
        ASSERT_EQ(handed, QList<QVariant>{false}) << "the owner starts in step with the control";
        for (const SettingsPage &page : settingsPages())
            for (const SettingRow &row : page.rows) {
                if (!row.runOnly() || row.unavailable)
                    continue;
                SCOPED_TRACE(rowName(page, row));
                QWidget *control = rig.control(row);
                // Each run-only control is moved away from what it shows; the binder's value must
                // follow.
                const QVariant value = test::another(row, test::shown(control, row));
                test::enter(control, row, value);
                EXPECT_EQ(rig.window->binder().value(row.key), value);
            }
        // Only `AddToStart` has an owner here, so it gets exactly one more call, carrying `true`.
        EXPECT_EQ(handed, (QList<QVariant>{false, true}));
        ASSERT_TRUE(rig.options.save());
        const QString file = QString::fromUtf8(test::readAll(path));
        EXPECT_FALSE(file.contains(QLatin1String(runonly::Section)));
        // The key names are searched as plain substrings of the whole saved file.
        for (const char *key : {"AddToStart", "KeepOnTop", "AutoHide", "RewindAfterPause", "CreateFolders", "DvdPath"})
            EXPECT_FALSE(file.contains(QLatin1String(key))) << key;
    }
    Rig again(path);
    for (const SettingsPage &page : settingsPages())
        for (const SettingRow &row : page.rows)
            if (row.runOnly()) {
                // A new window starts each run-only control from the row's `initial` text, typed
                // by the row's kind, whatever was chosen before.
                EXPECT_EQ(again.window->binder().value(row.key), typedValue(row, QString::fromUtf8(row.initial)))
                    << row.objectName;
            }
}

namespace {
// A key set away from what Reset gives, and what it reads after the page's
// Reset: its reset value, or the set value when the page leaves it alone.
struct ResetCase {
    OptionKey key;
    const char *set;
    const char *after;
};

struct PageResetCase {
    const SettingsPage *page;
    std::vector<ResetCase> keys;
};

// A key may appear under several pages. `Interface_Grid` keeps "1" after Interface's Reset but
// returns to "0" after Playlist's, and pairs whose two values are equal mark keys that page's
// Reset leaves alone.
std::vector<PageResetCase> resetCases()
{
    return {
        {&pages::Interface,
         {{opt::Interface_Transparency, "128", "0"},
          {opt::Interface_Snap, "0", "1"},
          {opt::Interface_TranspDis, "1", "0"},
          {opt::Interface_fsBar, "1", "0"},
          {opt::Interface_ConfirmD, "1", "1"},
          {opt::Interface_Grid, "1", "1"}}},
        {&pages::Tray,
         {{opt::Tray_Format, "T%", "a% - T%"},
          {opt::Tray_SClick, "4", "0"},
          {opt::Tray_DClick, "0", "3"},
          {opt::Tray_AlwaysShow, "1", "0"},
          {opt::Tray_ShowBalloon, "1", "0"},
          {opt::Tray_Autohide, "1", "0"},
          {opt::Tray_Icon, "5", "2"},
          {opt::Tray_ToTray, "1", "1"},
          {opt::Tray_LeftBtn, "0", "0"}}},
        {&pages::TrackInfo,
         {{opt::InfoBar_Trans, "7", "100"},
          {opt::InfoBar_Scroll, "1", "0"},
          {opt::InfoBar_Delay, "50", "3000"},
          {opt::InfoBar_DisplayPT, "1", "1"}}},
        {&pages::Video,
         {{opt::Video_Folder, "/elsewhere", "/opt/tavlo/Screenshots"},
          {opt::Video_PowerDown, "1", "0"},
          {opt::Video_Type, "2", "0"},
          {opt::Video_DXVA, "1", "1"}}},
        {&pages::Playlist,
         {{opt::Lst_A, "1", "0"},
          {opt::Lst_B, "0", "1"},
          {opt::Interface_Grid, "1", "0"},
          {opt::Playlist_Autosave, "0", "0"}}},
        {&pages::System,
         {{opt::Interface_Spscreen, "1", "0"},
          {opt::System_B, "0", "2"},
          {opt::InfoBar_Scroll, "1", "0"},
          {opt::System_VolStep, "5", "5"}}},
        {&pages::Playback,
         {{opt::Video_Eq, "1", "0"},
          {opt::Playback_A, "1", "0"},
          {opt::Video_Resume, "1", "0"},
          {opt::Playback_FailedToP, "1", "1"}}},
    };
}

// Exact key match, with no alias resolution. With no match it returns a placeholder text row
// rather than null, so the caller can pass it straight to `storedValue`.
const SettingRow &rowFor(OptionKey key)
{
    for (const SettingsPage &page : settingsPages())
        for (const SettingRow &row : page.rows)
            if (row.key == key)
                return row;
    static const SettingRow none = textRow("", "", key);
    return none;
}

// Every row's value as its control shows it.
std::vector<QVariant> everyValue(const SettingsWindow &window)
{
    std::vector<QVariant> values;
    for (const SettingsPage &page : settingsPages())
        for (const SettingRow &row : page.rows)
            values.push_back(window.binder().value(row.key));
    return values;
}
} // namespace

// "Reset" puts back exactly its page's group, through the controls, with the
// values Reset gives (not always those of a missing key); pages with no group
// change nothing.
TEST(SettingsWindow, ResetRestoresThePagesGroup)
{
    for (const PageResetCase &c : resetCases()) {
        SCOPED_TRACE(c.page->objectName);
        // A new Rig per page keeps one page's changes from reaching the next case.
        Rig rig;
        for (const ResetCase &k : c.keys)
            rig.options.setText(k.key, QString::fromUtf8(k.set));
        rig.window->pages()->setCurrentIndex(rig.tabOf(*c.page));
        // The page's Reset button acts on the current tab, so the tab is selected first.
        rig.window->findChild<QPushButton *>(QStringLiteral("Button13"))->click();
        for (const ResetCase &k : c.keys) {
            SCOPED_TRACE(std::string(k.key.section) + "/" + k.key.key);
            EXPECT_EQ(rig.options.text(k.key), QString::fromUtf8(k.after));
            // The control must show the store's value, typed by its row, which checks that the
            // reset went through the control.
            EXPECT_EQ(rig.window->binder().value(k.key), storedValue(rig.options, rowFor(k.key)));
        }
    }

    Rig rig;
    // The HotKeys reset unchecks this run-only control, runs the page's hook once, and leaves the
    // subtitle offset alone; only the Subtitles reset zeroes the offset.
    QCheckBox *filters = rig.window->binder().control<QCheckBox>(runonly::ShowFilters);
    filters->setChecked(true);
    rig.window->subtitleOffsetSlider()->setValue(30);
    int hotKeyDefaults = 0;
    rig.window->addResetHook(pages::HotKeys, [&hotKeyDefaults] { ++hotKeyDefaults; });
    rig.window->resetPage(rig.tabOf(pages::HotKeys));
    EXPECT_FALSE(filters->isChecked());
    EXPECT_EQ(hotKeyDefaults, 1);
    EXPECT_EQ(rig.window->subtitleOffset(), 30);
    rig.window->resetPage(rig.tabOf(pages::Subtitles));
    EXPECT_EQ(rig.window->subtitleOffset(), 0);

    // Everything away from its default, then Reset on each page with nothing
    // to put back.
    for (const SettingsPage &page : settingsPages())
        for (const SettingRow &row : page.rows)
            if (!row.runOnly() && !row.atOnce)
                storeValue(rig.options, row, test::another(row, storedValue(rig.options, row)));
    const auto before = everyValue(*rig.window);
    for (const SettingsPage *page : {&pages::Audio, &pages::Associations, &pages::PowerManager, &pages::Skins,
                                     &pages::Winamp, &pages::Dvd, &pages::Mouse}) {
        rig.window->resetPage(rig.tabOf(*page));
        EXPECT_EQ(everyValue(*rig.window), before) << page->objectName;
    }
}

// "Reset All" asks first; on OK it puts back the groups of the tabs from
// "Interface" to "Power Manager" in order, and nothing after them.
TEST(SettingsWindow, ResetAllAsksThenResetsTheFirstTwelveTabs)
{
    Rig rig;
    QStringList ran;
    // Hooks on pages on both sides of the cut; only those up to Power Manager may run, and in tab
    // order.
    for (const SettingsPage *page : {&pages::Skins, &pages::HotKeys, &pages::Interface, &pages::Mouse})
        rig.window->addResetHook(*page, [&ran, page] { ran << QLatin1String(page->objectName); });
    rig.options.setText(opt::Tray_Format, QStringLiteral("T%"));
    rig.options.setFlag(opt::Video_Eq, true);
    // `Playback_moAction` lies in no reset group, so it keeps 3 after Reset All.
    rig.options.setInteger(opt::Playback_moAction, 3);
    QPushButton *resetAll = rig.window->findChild<QPushButton *>(QStringLiteral("Button14"));
    ASSERT_TRUE(resetAll);

    QString asked;
    // The first run answers Cancel: the text and title are recorded, and neither the store nor any
    // hook is touched.
    QTimer::singleShot(0, [&asked] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text() + u'|' + box->windowTitle();
            box->button(QMessageBox::Cancel)->click();
        }
    });
    resetAll->click();
    EXPECT_EQ(asked, "Reset all settings to their default values?|Warning");
    EXPECT_EQ(rig.options.text(opt::Tray_Format), "T%");
    EXPECT_TRUE(ran.isEmpty());

    {
        // Within this scope the catcher answers the same question; its record shows it was asked
        // exactly once.
        test::MessageBoxCatcher ok;
        resetAll->click();
        EXPECT_EQ(ok.seen(), QStringList{"Reset all settings to their default values?|Warning"});
    }
    EXPECT_EQ(rig.options.text(opt::Tray_Format), "a% - T%");
    EXPECT_FALSE(rig.options.flag(opt::Video_Eq));
    EXPECT_EQ(rig.options.integer(opt::Playback_moAction), 3);
    EXPECT_EQ(ran, (QStringList{"TabSheet1", "TabSheet8"}));
}

// "Play track with single click" and "On end of playlist" each stand for two
// keys: a hand-edited file that disagrees shows the Lst value, a change writes
// both, and a write under either name shows.
TEST(SettingsWindow, TwoKeysFeedOneControl)
{
    const QString dir = test::freshDir("settings");
    {
        QFile file(dir + "/options.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file disagrees on purpose: `ShowInFS` is 1 while `Lst/A` is 0, and `Playlist/E` is 0
        // while `Lst/B` is 1. The controls must show the Lst side.
        file.write("[InfoBar]\nShowInFS=1\n[Playlist]\nE=0\n[Lst]\nA=0\nB=1\n");
    }
    QString path;
    {
        Rig rig(dir + "/options.ini");
        path = rig.options.path();
        auto *single = rig.window->findChild<QCheckBox *>(QStringLiteral("CheckBox38"));
        auto *end = rig.window->findChild<QGroupBox *>(QStringLiteral("RadioGroup1"));
        ASSERT_TRUE(single && end);
        EXPECT_FALSE(single->isChecked());
        EXPECT_EQ(rig.window->binder().value(opt::Playlist_E), 1);
        // Both key names give the same checkbox.
        EXPECT_EQ(rig.window->binder().control(opt::InfoBar_ShowInFS), single);

        // Each change writes both keys, as the file read back below shows.
        single->click();
        end->findChild<QButtonGroup *>()->button(0)->click();
        ASSERT_TRUE(rig.options.save());
        IniFile file(path);
        ASSERT_TRUE(file.load());
        EXPECT_EQ(file.readString("InfoBar", "ShowInFS"), "1");
        EXPECT_EQ(file.readString("Lst", "A"), "1");
        EXPECT_EQ(file.readString("Playlist", "E"), "0");
        EXPECT_EQ(file.readString("Lst", "B"), "0");

        // A write under the other name still moves the control, and the Lst key reads the same.
        rig.options.setFlag(opt::InfoBar_ShowInFS, false);
        EXPECT_FALSE(single->isChecked());
        rig.options.setInteger(opt::Playlist_E, 1);
        EXPECT_EQ(rig.window->binder().value(opt::Lst_B), 1);
    }
}

// Controls with nothing to do on this system show, disabled, and say why.
TEST(SettingsWindow, ControlsWithoutMeaningHereAreDisabledAndSayWhy)
{
    Rig rig;
    // Each listed control must stay visible but disabled, with a tooltip as its reason.
    for (const char *name : {"CheckBox31", "RadioGroup2", "CheckBox84", "CheckBox69", "CheckBox70", "CheckBox65"}) {
        SCOPED_TRACE(name);
        auto *w = rig.window->findChild<QWidget *>(QLatin1String(name));
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->isEnabled());
        EXPECT_FALSE(w->toolTip().isEmpty());
    }
}

// The association buttons only ask; their owner acts.
TEST(SettingsWindow, AssociationButtonsAskTheirOwner)
{
    Rig rig;
    // Each button is paired with the signal it must emit exactly once; the signal member pointer
    // goes straight to `QSignalSpy`.
    const std::pair<const char *, void (SettingsWindow::*)()> buttons[] = {
        {"Button3", &SettingsWindow::programAssociationsRequested},
        {"Button4", &SettingsWindow::cdPlayerRequested},
        {"Button5", &SettingsWindow::registerFormatsRequested},
    };
    for (const auto &[name, signal] : buttons) {
        SCOPED_TRACE(name);
        auto *button = rig.window->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isEnabled());
        QSignalSpy asked(rig.window.get(), signal);
        button->click();
        EXPECT_EQ(asked.count(), 1);
    }
}

// Deinterlacing is the third renderer's: its group can be used while that
// renderer is chosen, by a click or from the store.
TEST(SettingsWindow, DeinterlacingFollowsTheThirdRenderer)
{
    Rig rig;
    auto *renderers = rig.window->findChild<QGroupBox *>(QStringLiteral("RadioGroup4"));
    auto *deinterlacing = rig.window->findChild<QGroupBox *>(QStringLiteral("RadioGroup7"));
    ASSERT_TRUE(renderers && deinterlacing);
    EXPECT_FALSE(deinterlacing->isEnabled());
    EXPECT_EQ(deinterlacing->title(), "Deinterlacing (only for Windows 7)");
    // Renderer button 2 enables the deinterlacing group. Switching the renderer away in the store
    // disables the group again but keeps its stored choice of 4.
    renderers->findChild<QButtonGroup *>()->button(2)->click();
    EXPECT_EQ(rig.options.integer(opt::Video_VideoRender), 2);
    EXPECT_TRUE(deinterlacing->isEnabled());
    deinterlacing->findChild<QButtonGroup *>()->button(4)->click();
    EXPECT_EQ(rig.options.integer(opt::Video_Deinterlacing), 4);
    rig.options.setInteger(opt::Video_VideoRender, 1);
    EXPECT_FALSE(deinterlacing->isEnabled());
    EXPECT_EQ(rig.options.integer(opt::Video_Deinterlacing), 4);
}

// Extensions typed on the "Associations" page join the video or audio list;
// the "Add" buttons wait for text.
TEST(SettingsWindow, AddingAFormatExtendsTheList)
{
    Rig rig;
    auto *typed = rig.window->findChild<QLineEdit *>(QStringLiteral("Edit11"));
    auto *addVideo = rig.window->findChild<QPushButton *>(QStringLiteral("Button6"));
    auto *addAudio = rig.window->findChild<QPushButton *>(QStringLiteral("Button7"));
    ASSERT_TRUE(typed && addVideo && addAudio);
    // Both Add buttons stay disabled until the field has text, and adding clears the field, which
    // disables them again.
    EXPECT_FALSE(addVideo->isEnabled());
    const QString video = rig.options.text(opt::Associations_vExt);
    const QString audio = rig.options.text(opt::Associations_aExt);
    ASSERT_FALSE(video.contains("*.tavlo") || audio.contains("*.tavlo"));
    typed->setText(QStringLiteral("tavlo"));
    ASSERT_TRUE(addVideo->isEnabled());
    addVideo->click();
    EXPECT_EQ(rig.options.text(opt::Associations_vExt), video + "; *.tavlo");
    EXPECT_TRUE(typed->text().isEmpty());
    EXPECT_FALSE(addAudio->isEnabled());
    // ".TAVLO" is normalised to "*.tavlo" and joins only the audio list; the video list keeps its
    // earlier addition.
    typed->setText(QStringLiteral(".TAVLO"));
    addAudio->click();
    EXPECT_EQ(rig.options.text(opt::Associations_aExt), audio + "; *.tavlo");
    EXPECT_EQ(rig.options.text(opt::Associations_vExt), video + "; *.tavlo");
}

// The total time played shows as days and a clock, follows the store, and
// its "Reset" starts it again.
TEST(SettingsWindow, TotalTimePlayedShowsAndResets)
{
    Rig rig;
    auto *shown = rig.window->findChild<QLabel *>(QStringLiteral("Label43"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "0 00:00:00");
    // The label follows store writes: 90061000 ms is 1 day, 1 hour, 1 minute and 1 second.
    rig.options.setText(opt::Playback_PlayedTime, QStringLiteral("90061000"));
    EXPECT_EQ(shown->text(), "1 01:01:01");
    // This Reset writes "0" to the store and the label follows it.
    rig.window->findChild<QPushButton *>(QStringLiteral("Button15"))->click();
    EXPECT_EQ(rig.options.text(opt::Playback_PlayedTime), "0");
    EXPECT_EQ(shown->text(), "0 00:00:00");
}

// Every page fits the window's width: nothing is cut off at the side, and a
// page taller than the window scrolls.
TEST(SettingsWindow, EveryPageFitsTheWindow)
{
    Rig rig;
    rig.window->show();
    QApplication::processEvents();
    // The window keeps its fixed 606 x 542 size once shown; a wider page or tab bar would change
    // it.
    EXPECT_EQ(rig.window->size(), QSize(606, 542)) << "a page or the tabs pushed the window wider";
    QTabWidget *tabs = rig.window->pages();
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        if (auto *scroll = tabs->widget(i)->findChild<QScrollArea *>()) {
            // A horizontal scroll range of 0 means nothing is cut off at the side.
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        }
        // Screenshots of each page are saved only when this environment variable is set.
        if (qEnvironmentVariableIsSet("TAVLO_SETTINGS_SHOTS"))
            rig.window->grab().save(QStringLiteral("/tmp/settings-page-%1.png").arg(i));
    }
}

// The DVD location is typed only while "Enter a specific location" is chosen.
TEST(SettingsWindow, TheDvdLocationWaitsForASpecificDrive)
{
    Rig rig;
    auto *location = rig.window->findChild<QLineEdit *>(QStringLiteral("Edit9"));
    auto *browse = rig.window->findChild<QAbstractButton *>(QStringLiteral("Button10"));
    auto *drive = rig.window->findChild<QGroupBox *>(QStringLiteral("RadioGroup8"));
    ASSERT_TRUE(location && browse && drive);
    // A fresh store shows "G:" with the field and Browse disabled; drive button 1 enables both and
    // button 0 disables them again.
    EXPECT_EQ(location->text(), "G:");
    EXPECT_FALSE(location->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
    drive->findChild<QButtonGroup *>()->button(1)->click();
    EXPECT_TRUE(location->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    drive->findChild<QButtonGroup *>()->button(0)->click();
    EXPECT_FALSE(location->isEnabled());
}

// The Tray page's rows for the icon and for where the window goes.
TEST(SettingsWindow, TheTrayPageHasItsIconAndWindowRows)
{
    struct Expected {
        OptionKey key;
        RowKind kind;
        const char *caption;
    };
    const Expected expected[] = {
        {opt::Tray_Icon, RowKind::Slider, "Icon:"},
        {opt::Tray_cstIcon, RowKind::Flag, "Use a custom icon"},
        {opt::Tray_cstIconPath, RowKind::Text, "Custom icon:"},
        {opt::Tray_Autohide, RowKind::Flag, "Autohide window"},
        {opt::Tray_ToTray, RowKind::Flag, "Minimize to tray at startup"},
    };
    Rig rig;
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.caption);
        const SettingRow *row = nullptr;
        for (const SettingRow &r : pages::Tray.rows)
            if (r.key == e.key)
                row = &r;
        ASSERT_TRUE(row);
        EXPECT_EQ(row->kind, e.kind);
        EXPECT_STREQ(row->caption, e.caption);
        QWidget *control = rig.control(*row);
        ASSERT_TRUE(control);
        EXPECT_TRUE(test::controlFitsKind(control, e.kind));
        // A checkbox carries its caption as its own text; every other control shows it on the
        // label the binder keeps for the key.
        if (auto *box = qobject_cast<QCheckBox *>(control))
            EXPECT_EQ(box->text(), QString::fromUtf8(e.caption));
        else
            EXPECT_EQ(rig.window->binder().label(e.key)->text(), QString::fromUtf8(e.caption));
    }
    // The built-in icons fill slider positions 0..5.
    auto *slider = rig.window->binder().control<QSlider>(opt::Tray_Icon);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 5);
}

// The icon slider shows its icon beside it, reaches a picked image that loads
// at position 6, and gives that position up when the image does not load.
TEST(SettingsWindow, TheTrayIconSliderPreviewsItsIconAndReachesAPickedImage)
{
    const QString dir = test::freshDir(QStringLiteral("tray-page"));
    // A green icon with a white diagonal, so it cannot match any built-in icon; the broken file
    // has a .png name but no image inside.
    QImage mine(24, 24, QImage::Format_ARGB32_Premultiplied);
    mine.fill(qRgba(20, 160, 60, 255));
    for (int i = 0; i < 24; ++i)
        mine.setPixel(i, i, qRgba(250, 250, 250, 255));
    const QString good = dir + "/mine.png";
    ASSERT_TRUE(mine.save(good));
    const QString broken = dir + "/broken.png";
    test::writeAll(broken, "no picture here");

    Rig rig;
    QWidget *tab = rig.window->pages()->widget(rig.tabOf(pages::Tray));
    auto *slider = tab->findChild<QSlider *>(QStringLiteral("TrackBar2"));
    auto *preview = tab->findChild<QLabel *>(QStringLiteral("Image1"));
    auto *useCustom = tab->findChild<QCheckBox *>(QStringLiteral("CheckBox17"));
    auto *path = tab->findChild<QLineEdit *>(QStringLiteral("Edit6"));
    ASSERT_TRUE(slider && preview && useCustom && path);
    EXPECT_EQ(preview->parentWidget(), slider->parentWidget()) << "beside the slider";
    // Both sides are converted to one format so that `QImage` equality compares pixels only.
    auto shown = [preview] { return preview->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    auto builtIn = [](int position) {
        return builtInTrayIcon(position).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(shown(), builtIn(2));
    slider->setValue(4);
    EXPECT_EQ(rig.options.integer(opt::Tray_Icon), 4);
    EXPECT_EQ(shown(), builtIn(4));
    EXPECT_NE(shown(), builtIn(2));

    // Turning on the custom icon alone keeps the range at 0..5; a path that loads adds position 6
    // and moves the slider and the store to it.
    useCustom->click();
    EXPECT_EQ(slider->maximum(), 5) << "no image yet";
    path->setText(good);
    EXPECT_EQ(slider->maximum(), 6);
    EXPECT_EQ(slider->value(), 6) << "the picked image is the one chosen";
    EXPECT_EQ(rig.options.integer(opt::Tray_Icon), 6);
    EXPECT_EQ(shown(), mine);
    slider->setValue(1);
    EXPECT_EQ(shown(), builtIn(1));
    slider->setValue(6);
    EXPECT_EQ(shown(), mine);

    // A path that fails to load drops position 6. The slider then stands at the new maximum, 5,
    // and the value label and preview follow.
    path->setText(broken);
    EXPECT_EQ(slider->maximum(), 5);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(rig.window->binder().valueLabel(opt::Tray_Icon)->text(), "5");
    EXPECT_EQ(shown(), builtIn(5)) << "the built-in icon where the slider stands";

    // Reloading a good path returns the slider to 6. Unchecking the custom icon drops position 6
    // again, and the page's Reset puts the slider back to 2.
    path->setText(good);
    EXPECT_EQ(slider->value(), 6);
    useCustom->click();
    EXPECT_EQ(slider->maximum(), 5);
    EXPECT_EQ(shown(), builtIn(5));
    rig.window->resetPage(rig.tabOf(pages::Tray));
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(shown(), builtIn(2));
}
