/*
 * Builds the settings dialog: one tab per page of settingsPages(), each filled with the binder's
 * controls and laid out either from the page's groups by layOutGroups or by a method of its own,
 * plus buttons and controls no option row covers. Pages are told apart by object name through
 * samePage. Reset applies the current tab's reset values and then the hooks added for that page
 * with addResetHook; Reset All does that for tabs 0 to kResetAllLastTab after a confirmation. The
 * device list and the VST box, which the binder does not hold, are refilled from the Player and
 * the PluginRack by syncAudio at start, on device changes and after each audio owner call.
 */
#include "SettingsWindow.h"

#include "i18n/ui/WindowMessages.h"
#include "platform/ui/MessageBoxes.h"
#include "audio/PluginRack.h"
#include "playback/Player.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/SettingsPages.h"
#include "settings/Appearance.h"
#include "settings/ui/AppearanceControls.h"
#include "settings/ui/MultiRowTabs.h"
#include "settings/ui/PageScroll.h"
#include "settings/ui/SettingsBinder.h"
#include "settings/ui/TrayIconImages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>
#include <map>
#include <string>

namespace tavlo {

namespace {
// The page list holds copies of the pages: a page is known by its tab sheet.
bool samePage(const SettingsPage &a, const SettingsPage &b)
{
    // Object names are compared by content, so any two copies of one page match.
    return std::strcmp(a.objectName, b.objectName) == 0;
}
} // namespace

SettingsWindow::SettingsWindow(Options &options, Player &player, PluginRack &plugins, QWidget *parent)
    : QDialog(parent), m_options(options), m_player(player), m_plugins(plugins)
{
    setObjectName(QStringLiteral("TForm3"));
    // Registers the texts resetAll later fetches with lng::message for its confirmation.
    lng::useMessage(this, kResetAllText, QStringLiteral("Reset all settings to their default values?"));
    lng::useMessage(this, kResetAllCaption, QStringLiteral("Warning"));
    setWindowTitle(QStringLiteral("Settings"));
    // A fixed dialog that stays above the player while it is open.
    setFixedSize(606, 542);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    m_binder = new SettingsBinder(m_options, this);
    // Changes of these two rows go to applyAudioEngine and applyDsp instead of straight to the
    // store, if the rows take effect at once or are run-only.
    m_binder->setApply(opt::Audio_UseBASS, [this](const QVariant &on) { applyAudioEngine(on.toBool()); });
    m_binder->setApply(opt::Audio_DSP, [this](const QVariant &on) { applyDsp(on.toBool()); });

    // Sixteen tabs are wider than the window: they stand in rows.
    m_pages = new MultiRowTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // Three pages have layout methods of their own; every other page is laid out from its groups.
    // Tabs are added in the page list's order, which resetPage relies on.
    for (const SettingsPage &page : settingsPages()) {
        if (samePage(page, pages::Audio))
            addPage(page, &SettingsWindow::layOutAudioPage);
        else if (samePage(page, pages::Subtitles))
            addPage(page, &SettingsWindow::layOutSubtitlesPage);
        else if (samePage(page, pages::Winamp))
            addPage(page, &SettingsWindow::layOutWinampPage);
        else
            addPage(page);
    }
    // Runs once every page is bound, so the binder has all its controls.
    addTrayIconPreview(*m_binder, m_options);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QPushButton *reset = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("Button13"));
    // resetPage maps the tab index back to settingsPages() by position.
    connect(reset, &QPushButton::clicked, this, [this] { resetPage(m_pages->currentIndex()); });
    QPushButton *resetAll = buttons->addButton(QStringLiteral("Reset All"), QDialogButtonBox::ResetRole);
    resetAll->setObjectName(QStringLiteral("Button14"));
    connect(resetAll, &QPushButton::clicked, this, &SettingsWindow::resetAll);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);

    // After the pages exist, since the appearance groups are found by object name among the
    // window's children.
    addAppearanceControls();

    connect(&m_player, &Player::devicesChanged, this, &SettingsWindow::syncAudio);
    // Fills the device list and the VST box once at start.
    syncAudio();
}

void SettingsWindow::addAppearanceControls()
{
    const AppearancePickers pick = AppearancePickers::dialogs();
    // Each group is looked up by object name and left out when no page made it.
    if (auto *colours = findChild<QGroupBox *>(QStringLiteral("GroupBox1")))
        fillColourGroup(colours, m_options, pick);
    if (auto *fonts = findChild<QGroupBox *>(QStringLiteral("GroupBox2")))
        fillFontGroup(fonts, m_options, pick);
    if (auto *skins = findChild<QGroupBox *>(QStringLiteral("GroupBox31")))
        fillSkinsPage(skins, m_options, m_options.context().programFolder);
    // The language list; the language code fills it.
    if (auto *place = findChild<QGroupBox *>(QStringLiteral("GroupBox4"))) {
        m_languages = new QComboBox(place);
        m_languages->setObjectName(QStringLiteral("ComboBox1"));
        place->layout()->addWidget(m_languages);
    }
    if (auto *look = findChild<QGroupBox *>(QStringLiteral("GroupBox13"))) {
        // The returned function puts a look into the group's controls; the Track Info reset uses
        // it to show the default look and then announces that look.
        auto show = fillInfoBarLookGroup(
            look, pick, [this](const InfoBarLook &l) { emit infoBarLookChanged(l); },
            [this] { emit infoBarPreviewRequested(); });
        addResetHook(pages::TrackInfo, [this, show] {
            show(InfoBarLook{});
            emit infoBarLookChanged(InfoBarLook{});
        });
    }
    // Resetting the Interface page also resets colours and fonts, which no option row holds.
    addResetHook(pages::Interface, [this] {
        appearance::resetColours(m_options);
        appearance::resetFonts(m_options);
    });
}

void SettingsWindow::addPage(const SettingsPage &page, void (SettingsWindow::*layOut)(QWidget *sheet))
{
    // The sheet has no parent until addTab takes it.
    auto *sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(page.objectName));
    // Binding comes before layout, so the layout methods can fetch controls by key.
    m_binder->bind(page, sheet);
    if (layOut)
        (this->*layOut)(sheet);
    else
        layOutGroups(page, sheet);
    // These extras come after layout because they look up the group boxes that layout made.
    if (samePage(page, pages::Associations))
        addAssociationButtons(sheet);
    else if (samePage(page, pages::Playback))
        addPlayedTime(sheet);
    else if (samePage(page, pages::Dvd))
        followDvdDrive();
    else if (samePage(page, pages::Video))
        followVideoRenderer();
    m_pages->addTab(sheet, QString::fromUtf8(page.caption));
}

void SettingsWindow::layOutGroups(const SettingsPage &page, QWidget *sheet)
{
    // Groups stand in two columns; a group of column 2 takes the whole width
    // where the table puts it.
    auto *content = new QWidget;
    auto *scroll = new PageScroll(content, sheet);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(4, 4, 4, 4);
    // Rows with no group, or a group name the page does not have, go into this form above all
    // groups.
    auto *loose = new QFormLayout;
    rows->addLayout(loose);
    std::map<std::string, QFormLayout *> forms;
    QVBoxLayout *columns[2] = {nullptr, nullptr};
    // A group with no rows keeps the place of a list made elsewhere: it takes
    // the room that is left.
    auto holdsRows = [&page](const PageGroup &group) {
        for (const SettingRow &row : page.rows)
            if (row.group && std::strcmp(row.group, group.objectName) == 0)
                return true;
        return false;
    };
    bool filled = false;
    for (const PageGroup &group : page.groups) {
        // Such a group gets stretch 1; filled notes that one exists, so no stretch is added under
        // the groups.
        const int stretch = holdsRows(group) ? 0 : 1;
        filled = filled || stretch > 0;
        auto *box = new QGroupBox(QString::fromUtf8(group.caption), content);
        box->setObjectName(QString::fromLatin1(group.objectName));
        auto *form = new QFormLayout(box);
        form->setContentsMargins(6, 6, 6, 6);
        forms[group.objectName] = form;
        // Column 2 spans the width and closes the open pair: both columns get a stretch so their
        // groups stay at the top, and the next group in column 0 or 1 starts a new pair below.
        if (group.column == 2) {
            if (columns[0]) {
                columns[0]->addStretch();
                columns[1]->addStretch();
            }
            columns[0] = columns[1] = nullptr;
            rows->addWidget(box, stretch);
            continue;
        }
        if (!columns[0]) {
            // The pair goes to the PageScroll, which turns it side by side or one above the other
            // to suit the page's width.
            auto *pair = new QBoxLayout(QBoxLayout::LeftToRight);
            columns[0] = new QVBoxLayout;
            columns[1] = new QVBoxLayout;
            pair->addLayout(columns[0], 1);
            pair->addLayout(columns[1], 1);
            rows->addLayout(pair);
            scroll->addColumnPair(pair);
        }
        columns[group.column]->addWidget(box, stretch);
    }
    if (columns[0]) {
        columns[0]->addStretch();
        columns[1]->addStretch();
    }
    if (!filled)
        rows->addStretch();
    for (const SettingRow &row : page.rows) {
        const auto form = row.group ? forms.find(row.group) : forms.end();
        // Rows are placed in table order, so a group's rows keep the table's order within it.
        m_binder->addRow(row.key, form != forms.end() ? form->second : loose);
    }

    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void SettingsWindow::addAssociationButtons(QWidget *sheet)
{
    // The Associations page has to have GroupBox5 and GroupBox6, each with a form layout.
    auto *group = sheet->findChild<QGroupBox *>(QStringLiteral("GroupBox5"));
    auto *form = qobject_cast<QFormLayout *>(group->layout());
    auto button = [group](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), group);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    QPushButton *associate = button("Button3", "Set Program Associations");
    QPushButton *cdPlayer = button("Button4", "Set as defoult CD player");
    QPushButton *registerFormats = button("Button5", "Register supported file formats");
    // Inserting at row 0 in reverse leaves the order associate, CD player, register, above the
    // group's option rows.
    form->insertRow(0, registerFormats);
    form->insertRow(0, cdPlayer);
    form->insertRow(0, associate);
    connect(associate, &QPushButton::clicked, this, &SettingsWindow::programAssociationsRequested);
    connect(cdPlayer, &QPushButton::clicked, this, &SettingsWindow::cdPlayerRequested);
    connect(registerFormats, &QPushButton::clicked, this, &SettingsWindow::registerFormatsRequested);

    // A typed extension is added to either list; the buttons wait for text.
    auto *extensions = sheet->findChild<QGroupBox *>(QStringLiteral("GroupBox6"));
    auto *newFormat = new QLineEdit(extensions);
    newFormat->setObjectName(QStringLiteral("Edit11"));
    newFormat->setPlaceholderText(QStringLiteral("*.ext"));
    QPushButton *addVideo = button("Button6", "Add");
    QPushButton *addAudio = button("Button7", "Add");
    for (QPushButton *b : {addVideo, addAudio}) {
        // The helper parents buttons to the first group; these two are moved to the extensions
        // group.
        b->setParent(extensions);
        b->setEnabled(false);
    }
    auto *line = new QHBoxLayout;
    line->addWidget(newFormat, 1);
    line->addWidget(addVideo);
    line->addWidget(addAudio);
    auto *label = new QLabel(QStringLiteral("Add new format (video, audio):"), extensions);
    label->setObjectName(QStringLiteral("Label41"));
    qobject_cast<QFormLayout *>(extensions->layout())->addRow(label);
    qobject_cast<QFormLayout *>(extensions->layout())->addRow(line);
    // Text of only spaces keeps both Add buttons disabled.
    connect(newFormat, &QLineEdit::textChanged, this, [addVideo, addAudio](const QString &text) {
        addVideo->setEnabled(!text.trimmed().isEmpty());
        addAudio->setEnabled(!text.trimmed().isEmpty());
    });
    auto addTo = [this, newFormat](OptionKey key) {
        auto *list = m_binder->control<QLineEdit>(key);
        // setText goes through the binder's textChanged connection, so the new list is committed
        // as if typed; clearing the field then disables both buttons again.
        list->setText(withExtension(list->text(), newFormat->text()));
        newFormat->clear();
    };
    connect(addVideo, &QPushButton::clicked, this, [addTo] { addTo(opt::Associations_vExt); });
    connect(addAudio, &QPushButton::clicked, this, [addTo] { addTo(opt::Associations_aExt); });
}

void SettingsWindow::addPlayedTime(QWidget *sheet)
{
    auto *group = sheet->findChild<QGroupBox *>(QStringLiteral("GroupBox30"));
    auto *form = qobject_cast<QFormLayout *>(group->layout());
    auto *caption = new QLabel(QStringLiteral("Total time played:"), group);
    caption->setObjectName(QStringLiteral("Label42"));
    auto *shown = new QLabel(group);
    shown->setObjectName(QStringLiteral("Label43"));
    auto *reset = new QPushButton(QStringLiteral("Reset"), group);
    reset->setObjectName(QStringLiteral("Button15"));
    auto *line = new QHBoxLayout;
    line->addWidget(shown, 1);
    line->addWidget(reset);
    form->insertRow(0, caption, line);
    // Shown now and again on each store change of the played time; the label is the connection's
    // context, so the connection ends with it.
    auto show = [this, shown] { shown->setText(playedTimeText(m_options.text(opt::Playback_PlayedTime))); };
    show();
    connect(&m_options, &Options::changed, shown, [show](OptionKey key) {
        if (key == opt::Playback_PlayedTime)
            show();
    });
    // Writes 0 to the store; the changed signal then updates the label.
    connect(reset, &QPushButton::clicked, this, [this] { m_options.setText(opt::Playback_PlayedTime, QStringLiteral("0")); });
}

void SettingsWindow::followDvdDrive()
{
    // The location is typed only while a specific one is chosen.
    auto follow = [this] {
        // Id 1 of the drive radio group enables the location, any other id disables it; control,
        // label and picker of DvdPath must all exist.
        const bool specific = m_binder->value(runonly::DvdDrive).toInt() == 1;
        m_binder->control(runonly::DvdPath)->setEnabled(specific);
        m_binder->label(runonly::DvdPath)->setEnabled(specific);
        m_binder->picker(runonly::DvdPath)->setEnabled(specific);
    };
    follow();
    auto *buttons = m_binder->control(runonly::DvdDrive)->findChild<QButtonGroup *>();
    // Follows the radio buttons rather than the store, since value reads the control; each switch
    // fires twice, once off and once on, and follow is simply run again.
    connect(buttons, &QButtonGroup::idToggled, this, follow);
}

void SettingsWindow::followVideoRenderer()
{
    // Deinterlacing belongs to the third renderer.
    auto follow = [this] {
        // Reads the store, so the box follows Video_VideoRender whether it was changed on this
        // page or elsewhere; value 2 enables it.
        m_binder->control(opt::Video_Deinterlacing)->setEnabled(m_options.integer(opt::Video_VideoRender) == 2);
    };
    follow();
    connect(&m_options, &Options::changed, this, [follow](OptionKey key) {
        if (key == opt::Video_VideoRender)
            follow();
    });
}

void SettingsWindow::placeHotKeys(QWidget *list)
{
    // If the group or its form is missing, the list is not placed.
    if (auto *group = findChild<QGroupBox *>(QStringLiteral("GroupBox17")))
        if (auto *form = qobject_cast<QFormLayout *>(group->layout()))
            form->addRow(list);
}

void SettingsWindow::addResetHook(const SettingsPage &page, std::function<void()> hook)
{
    // The page is held by pointer and must outlive the window; resetPage matches it by name.
    m_resetHooks.emplace_back(&page, std::move(hook));
}

void SettingsWindow::resetPage(int tab)
{
    const auto all = settingsPages();
    // An index outside the page list does nothing.
    if (tab < 0 || size_t(tab) >= all.size())
        return;
    const SettingsPage &page = all[size_t(tab)];
    // Reset values first, then the hooks, so a hook acts on the already reset store.
    m_binder->apply(page.resets);
    for (const auto &[p, hook] : m_resetHooks)
        if (samePage(*p, page) && hook)
            hook();
}

void SettingsWindow::resetAll()
{
    // Cancel is the default; any answer but Ok leaves every setting as it is.
    if (QMessageBox::warning(this, lng::message(this, kResetAllCaption), lng::message(this, kResetAllText), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    // Tabs 0 to kResetAllLastTab inclusive are reset; later tabs keep their values.
    for (int tab = 0; tab <= kResetAllLastTab; ++tab)
        resetPage(tab);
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
    // The placeholder shows while the index is -1, which syncAudio sets when there are no devices.
    m_devices->setPlaceholderText(QStringLiteral("No sound"));
    // The effects' switch is not stored: they start off at every run.
    m_vst = new QCheckBox(QStringLiteral("VST"), group);
    m_vst->setObjectName(QStringLiteral("CheckBox44"));
    m_vst->setToolTip(QStringLiteral("Run the LV2 effects of the VSTeffects folder on every new stream"));

    auto *form = new QFormLayout(group);
    // The form reparents the binder's controls into this group.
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

    auto *loudness = new QGroupBox(QStringLiteral("ReplayGain"), page);
    loudness->setObjectName(QStringLiteral("GroupBoxReplayGain"));
    auto *loudnessForm = new QFormLayout(loudness);
    for (OptionKey key : {opt::ReplayGain_Mode, opt::ReplayGain_Preamp, opt::ReplayGain_Default,
                          opt::ReplayGain_ClipGuard})
        m_binder->addRow(key, loudnessForm);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addWidget(loudness);
    layout->addStretch();

    // m_syncing keeps syncAudio's refill of the list from selecting devices on the player.
    connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_syncing)
            m_player.selectDevice(index);
    });
    connect(m_vst, &QCheckBox::toggled, this, [this](bool on) { m_plugins.setEffectsEnabled(on); });
}

void SettingsWindow::applyAudioEngine(bool on)
{
    m_player.setAudioEngineEnabled(on);
    // Then refills the device list and the VST box from the player and the rack.
    syncAudio();
}

void SettingsWindow::applyDsp(bool on)
{
    // DSP plug-ins run on the audio engine's streams: it comes on with them.
    if (on && !m_player.isAudioEngineEnabled())
        m_player.setAudioEngineEnabled(true);
    // Then the device list and VST box are refilled, as after an engine change.
    m_plugins.setDspEnabled(on);
    syncAudio();
}

void SettingsWindow::layOutWinampPage(QWidget *page)
{
    // Builds one titled list with a Configure button under it and hands the list and button back
    // through the references.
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
    // A list row is the plug-in's index that configureSelected passes on.
    m_generalList->addItems(m_plugins.generalNames());
    m_dspList->addItems(m_plugins.dspNames());

    auto *emulate = new QCheckBox(QStringLiteral("Emulate WinAmp window"), page);
    emulate->setObjectName(QStringLiteral("CheckBox45"));
    // This box is not bound to the store; its state leaves only through emulateWinampChanged.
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
    // Row -1, nothing selected, configures nothing.
    const int row = list->currentRow();
    if (!dsp) {
        if (row >= 0)
            m_plugins.configureGeneral(row);
        return;
    }
    // DSP configuration is refused with a message while DSP is off, even with no row selected.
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
    // clear and addItems fire currentIndexChanged; m_syncing keeps those from reaching
    // selectDevice.
    m_devices->clear();
    m_devices->addItems(m_player.devices());
    // An empty device list gets index -1, which shows the placeholder.
    m_devices->setCurrentIndex(m_player.devices().isEmpty() ? -1 : m_player.deviceIndex());
    m_vst->setChecked(m_plugins.effectsEnabled());
    m_syncing = false;
}

void SettingsWindow::layOutSubtitlesPage(QWidget *page)
{
    auto *group = new QGroupBox(QStringLiteral("Time offset (seconds)"), page);
    group->setObjectName(QStringLiteral("GroupBox35"));
    m_offset = new QSlider(Qt::Horizontal, group);
    m_offset->setObjectName(QStringLiteral("SubtitleOffset"));
    m_offset->setRange(-1800, 1800);
    m_offset->setPageStep(10);
    m_offsetLabel = new QLabel(QStringLiteral("0"), group);
    m_offsetLabel->setObjectName(QStringLiteral("SubtitleOffsetLabel"));
    // The label is given room for its widest text so the slider does not shift.
    m_offsetLabel->setMinimumWidth(m_offsetLabel->fontMetrics().horizontalAdvance(QStringLiteral("-18000")));
    auto *reset = new QPushButton(QStringLiteral("Reset"), group);
    reset->setObjectName(QStringLiteral("SubtitleOffsetReset"));
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_offset, 1);
    row->addWidget(m_offsetLabel);
    row->addWidget(reset);
    connect(m_offset, &QSlider::valueChanged, this, [this](int seconds) {
        // A positive offset gets a plus sign: 5 shows "+5", 0 shows "0", -5 shows "-5". The offset
        // is emitted, not stored.
        m_offsetLabel->setText(seconds > 0 ? QStringLiteral("+%1").arg(seconds) : QString::number(seconds));
        emit subtitleOffsetChanged(seconds);
    });
    // setValue(0) fires valueChanged only if the offset is not already 0, which then updates the
    // label and emits the offset.
    connect(reset, &QPushButton::clicked, this, [this] { m_offset->setValue(0); });
    addResetHook(pages::Subtitles, [this] { m_offset->setValue(0); });

    auto *look = new QGroupBox(QStringLiteral("Subtitles"), page);
    look->setObjectName(QStringLiteral("GroupBox36"));
    auto *color = new QPushButton(QStringLiteral("Color"), look);
    color->setObjectName(QStringLiteral("SubtitleColor"));
    auto *font = new QPushButton(QStringLiteral("Font"), look);
    font->setObjectName(QStringLiteral("SubtitleFont"));
    auto *buttons = new QHBoxLayout(look);
    buttons->addWidget(color);
    buttons->addWidget(font);
    buttons->addStretch();
    connect(color, &QPushButton::clicked, this, [this] {
        // Cancelling gives an invalid colour and changes nothing; a chosen colour becomes the next
        // dialog's start and is emitted, not stored.
        const QColor chosen = QColorDialog::getColor(m_subtitleColor, this);
        if (chosen.isValid()) {
            m_subtitleColor = chosen;
            emit subtitleColorChosen(chosen);
        }
    });
    connect(font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        // Cancelling leaves ok false and changes nothing; a chosen font becomes the next dialog's
        // start and is emitted.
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

// Only sets where the colour and font dialogs start; no signal is emitted.
void SettingsWindow::setSubtitleLook(const QFont &font, const QColor &color)
{
    m_subtitleFont = font;
    m_subtitleColor = color;
}

} // namespace tavlo
