#include "SettingsWindow.h"

#include "platform/ui/MessageBoxes.h"
#include "audio/PluginRack.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/SettingsPages.h"
#include "settings/ui/SettingsBinder.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavlo {

SettingsWindow::SettingsWindow(Options &options, Player &player, PluginRack &plugins, QWidget *parent)
    : QDialog(parent), m_options(options), m_player(player), m_plugins(plugins)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Settings"));
    resize(606, 542);

    m_binder = new SettingsBinder(m_options, this);
    m_binder->setApply(opt::Audio_UseBASS, [this](const QVariant &on) { applyAudioEngine(on.toBool()); });
    m_binder->setApply(opt::Audio_DSP, [this](const QVariant &on) { applyDsp(on.toBool()); });

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    addPage(pages::Audio, &SettingsWindow::layOutAudioPage);
    addPage(pages::Subtitles, &SettingsWindow::layOutSubtitlesPage);
    addPage(pages::Winamp, &SettingsWindow::layOutWinampPage);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);

    connect(&m_player, &Player::devicesChanged, this, &SettingsWindow::syncAudio);
    syncAudio();
}

void SettingsWindow::addPage(const SettingsPage &page, void (SettingsWindow::*layOut)(QWidget *sheet))
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(page.objectName));
    m_binder->bind(page, sheet);
    if (layOut)
        (this->*layOut)(sheet);
    else
        m_binder->addRows(page, new QFormLayout(sheet));
    m_pages->addTab(sheet, QString::fromUtf8(page.caption));
}

QCheckBox *SettingsWindow::enableBox() const
{
    return m_binder->control<QCheckBox>(opt::Audio_UseBASS);
}

void SettingsWindow::layOutAudioPage(QWidget *page)
{
    auto *group = new QGroupBox(QStringLiteral("Audio library"), page);
    group->setObjectName(QStringLiteral("GroupBox12"));

    m_devices = new QComboBox(group);
    m_devices->setObjectName(QStringLiteral("ComboBox9"));
    m_devices->setPlaceholderText(QStringLiteral("No sound"));
    // The effects' switch is not stored: they start off at every run.
    m_vst = new QCheckBox(QStringLiteral("VST"), group);
    m_vst->setObjectName(QStringLiteral("CheckBox44"));
    m_vst->setToolTip(QStringLiteral("Run the LV2 effects of the VSTeffects folder on every new stream"));

    auto *form = new QFormLayout(group);
    form->addRow(m_binder->control(opt::Audio_UseBASS));
    auto *deviceLabel = new QLabel(QStringLiteral("Audio Device:"), group);
    deviceLabel->setObjectName(QStringLiteral("Label60"));
    form->addRow(deviceLabel, m_devices);
    form->addRow(m_binder->control(opt::Audio_32Bit));
    form->addRow(m_binder->control(opt::Audio_SWM));
    auto *plugins = new QHBoxLayout;
    plugins->addWidget(m_binder->control(opt::Audio_DSP));
    plugins->addWidget(m_vst);
    plugins->addStretch();
    form->addRow(plugins);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();

    connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_syncing)
            m_player.selectDevice(index);
    });
    connect(m_vst, &QCheckBox::toggled, this, [this](bool on) { m_plugins.setEffectsEnabled(on); });
}

void SettingsWindow::applyAudioEngine(bool on)
{
    m_player.setAudioEngineEnabled(on);
    syncAudio();
}

void SettingsWindow::applyDsp(bool on)
{
    // DSP plug-ins run on the audio engine's streams: it comes on with them.
    if (on && !m_player.isAudioEngineEnabled())
        m_player.setAudioEngineEnabled(true);
    m_plugins.setDspEnabled(on);
    syncAudio();
}

void SettingsWindow::layOutWinampPage(QWidget *page)
{
    auto makeList = [page](const QString &title, const char *groupName, const char *listName, const char *buttonName,
                           QListWidget *&list, QPushButton *&configure) {
        auto *group = new QGroupBox(title, page);
        group->setObjectName(QString::fromLatin1(groupName));
        list = new QListWidget(group);
        list->setObjectName(QString::fromLatin1(listName));
        configure = new QPushButton(QStringLiteral("Configure"), group);
        configure->setObjectName(QString::fromLatin1(buttonName));
        auto *v = new QVBoxLayout(group);
        v->addWidget(list, 1);
        auto *h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(configure);
        v->addLayout(h);
        return group;
    };
    QPushButton *configureGeneral = nullptr;
    QPushButton *configureDsp = nullptr;
    QWidget *general = makeList(QStringLiteral("Winamp General Purpose Plug-ins"), "GroupBox20", "ListBox2",
                                "Button30", m_generalList, configureGeneral);
    QWidget *dsp = makeList(QStringLiteral("Winamp DSP Plug-ins"), "GroupBox21", "ListBox3", "Button31", m_dspList,
                            configureDsp);
    m_generalList->addItems(m_plugins.generalNames());
    m_dspList->addItems(m_plugins.dspNames());

    auto *emulate = new QCheckBox(QStringLiteral("Emulate WinAmp window"), page);
    emulate->setObjectName(QStringLiteral("CheckBox45"));
    connect(emulate, &QCheckBox::toggled, this, &SettingsWindow::emulateWinampChanged);

    connect(configureGeneral, &QPushButton::clicked, this, [this] { configureSelected(m_generalList, false); });
    connect(m_generalList, &QListWidget::itemDoubleClicked, this, [this] { configureSelected(m_generalList, false); });
    connect(configureDsp, &QPushButton::clicked, this, [this] { configureSelected(m_dspList, true); });
    connect(m_dspList, &QListWidget::itemDoubleClicked, this, [this] { configureSelected(m_dspList, true); });

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(general, 1);
    layout->addWidget(dsp, 1);
    layout->addWidget(emulate);
}

void SettingsWindow::configureSelected(QListWidget *list, bool dsp)
{
    const int row = list->currentRow();
    if (!dsp) {
        if (row >= 0)
            m_plugins.configureGeneral(row);
        return;
    }
    if (!m_plugins.dspEnabled()) {
        messages::refusal(this, QStringLiteral("Turn on Audio->DSP"));
        return;
    }
    if (row >= 0)
        emit configureDspRequested(row);
}

void SettingsWindow::syncAudio()
{
    // The option rows follow the store by themselves.
    m_syncing = true;
    m_devices->clear();
    m_devices->addItems(m_player.devices());
    m_devices->setCurrentIndex(m_player.devices().isEmpty() ? -1 : m_player.deviceIndex());
    m_vst->setChecked(m_plugins.effectsEnabled());
    m_syncing = false;
}

void SettingsWindow::layOutSubtitlesPage(QWidget *page)
{
    auto *group = new QGroupBox(QStringLiteral("Time offset (seconds)"), page);
    m_offset = new QSlider(Qt::Horizontal, group);
    m_offset->setObjectName(QStringLiteral("SubtitleOffset"));
    m_offset->setRange(-1800, 1800);
    m_offset->setPageStep(10);
    m_offsetLabel = new QLabel(QStringLiteral("0"), group);
    m_offsetLabel->setObjectName(QStringLiteral("SubtitleOffsetLabel"));
    m_offsetLabel->setMinimumWidth(m_offsetLabel->fontMetrics().horizontalAdvance(QStringLiteral("-18000")));
    auto *reset = new QPushButton(QStringLiteral("Reset"), group);
    reset->setObjectName(QStringLiteral("SubtitleOffsetReset"));
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_offset, 1);
    row->addWidget(m_offsetLabel);
    row->addWidget(reset);
    connect(m_offset, &QSlider::valueChanged, this, [this](int seconds) {
        m_offsetLabel->setText(seconds > 0 ? QStringLiteral("+%1").arg(seconds) : QString::number(seconds));
        emit subtitleOffsetChanged(seconds);
    });
    connect(reset, &QPushButton::clicked, this, [this] { m_offset->setValue(0); });

    auto *look = new QGroupBox(QStringLiteral("Subtitles"), page);
    auto *color = new QPushButton(QStringLiteral("Color"), look);
    color->setObjectName(QStringLiteral("SubtitleColor"));
    auto *font = new QPushButton(QStringLiteral("Font"), look);
    font->setObjectName(QStringLiteral("SubtitleFont"));
    auto *buttons = new QHBoxLayout(look);
    buttons->addWidget(color);
    buttons->addWidget(font);
    buttons->addStretch();
    connect(color, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_subtitleColor, this);
        if (chosen.isValid()) {
            m_subtitleColor = chosen;
            emit subtitleColorChosen(chosen);
        }
    });
    connect(font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, m_subtitleFont, this);
        if (ok) {
            m_subtitleFont = chosen;
            emit subtitleFontChosen(chosen);
        }
    });

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(look);
    layout->addStretch();
}

int SettingsWindow::subtitleOffset() const
{
    return m_offset->value();
}

void SettingsWindow::setSubtitleLook(const QFont &font, const QColor &color)
{
    m_subtitleFont = font;
    m_subtitleColor = color;
}

} // namespace tavlo
