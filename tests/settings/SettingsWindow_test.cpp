#include "audio/EqualizerSettings.h"
#include "playback/Player.h"
#include "audio/PluginRack.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/SettingsPages.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/SettingsWindow.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QMessageBox>
#include <QTabWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
struct Rig {
    Options options{test::freshDir("settings") + "/options.ini", {}};
    Player player{options};
    EqualizerSettings equalizer{options};
    PluginRack rack{options, equalizer, test::freshDir("program")};
    std::unique_ptr<SettingsWindow> window;
    Rig()
    {
        rack.load();
        window = std::make_unique<SettingsWindow>(options, player, rack);
    }
};
} // namespace

TEST(SettingsWindow, AudioControlsEditThePlayerAndTheStore)
{
    Rig rig;
    EXPECT_EQ(rig.window->objectName(), "TForm3");
    EXPECT_EQ(rig.window->windowTitle(), "Settings");
    EXPECT_FALSE(rig.window->enableBox()->isChecked());

    rig.window->enableBox()->setChecked(true);
    EXPECT_TRUE(rig.player.isAudioEngineEnabled());
    EXPECT_TRUE(rig.options.flag(opt::Audio_UseBASS));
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
    QTimer::singleShot(0, [&seen] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QSignalSpy requested(rig.window.get(), &SettingsWindow::configureDspRequested);
    configure->click();
    EXPECT_EQ(seen, "Turn on Audio->DSP");
    EXPECT_EQ(requested.count(), 0);

    rig.options.setFlag(opt::Audio_DSP, true);
    configure->click();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), 0);
}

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
    EXPECT_TRUE(rig.window->binder().rowsWithoutOwner().empty());
}

// DSP reaches the plug-in rack, which rebuilds the effect chain; Reset turns
// the engine and the plug-ins off through their owners, not just in the store.
TEST(SettingsWindow, AudioRowsGoThroughTheirOwners)
{
    Rig rig;
    QSignalSpy chain(&rig.rack, &PluginRack::chainChanged);
    auto *dsp = rig.window->findChild<QCheckBox *>("CheckBox43");
    ASSERT_TRUE(dsp);
    dsp->setChecked(true);
    EXPECT_EQ(chain.count(), 1);
    EXPECT_TRUE(rig.rack.dspEnabled());
    rig.window->findChild<QCheckBox *>("CheckBox42")->setChecked(true);
    ASSERT_TRUE(rig.options.flag(opt::Audio_SWM));

    rig.window->binder().reset(pages::Audio);
    EXPECT_EQ(chain.count(), 2);
    EXPECT_FALSE(rig.rack.dspEnabled());
    EXPECT_FALSE(rig.player.isAudioEngineEnabled());
    EXPECT_FALSE(rig.options.flag(opt::Audio_UseBASS));
    EXPECT_FALSE(rig.options.flag(opt::Audio_SWM));
    EXPECT_FALSE(dsp->isChecked());
    EXPECT_FALSE(rig.window->enableBox()->isChecked());
}
