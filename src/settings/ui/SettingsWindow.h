#pragma once

#include "settings/ui/AppearanceControls.h"

#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSlider;
class QTabWidget;

namespace tavlo {

class Options;
class Player;
class PluginRack;
class SettingsBinder;
struct SettingsPage;

// The settings window. Its controls edit the options store and the player
// directly: every change takes effect at once, and "OK" only closes it.
// Each page's option rows come from its table (SettingsPages.h) through the
// binder; the window makes only the controls that are not option rows.
// "Reset" puts back the page's reset values and runs the page's reset hooks
// (for the controls other code makes on it).
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(Options &options, Player &player, PluginRack &plugins, QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    SettingsBinder &binder() const { return *m_binder; }
    QCheckBox *enableBox() const;
    QComboBox *deviceList() const { return m_devices; }
    // "UI Language": the language files beside the program.
    QComboBox *languageBox() const { return m_languages; }

    // Seconds every subtitle is moved by; not stored, 0 at each start.
    int subtitleOffset() const;
    QSlider *subtitleOffsetSlider() const { return m_offset; }
    QLabel *subtitleOffsetLabel() const { return m_offsetLabel; }
    // The subtitle text's look, which the "Font" and "Color" buttons start from.
    void setSubtitleLook(const QFont &font, const QColor &color);

    // The hot-key list, made by the keys' owner, in the "HotKeys" page's group.
    void placeHotKeys(QWidget *list);
    // "Reset" on `page` also runs `hook`: colours, fonts and hot keys go back
    // through the code that owns their controls.
    void addResetHook(const SettingsPage &page, std::function<void()> hook);
    // "Reset" of the page showing, and "Reset All" (which asks first).
    void resetPage(int tab);
    void resetAll();
    // The language's messages "Reset All" asks with.
    static constexpr int kResetAllText = 6;
    static constexpr int kResetAllCaption = 7;

signals:
    // "Emulate WinAmp window" changes the main window's caption.
    void emulateWinampChanged(bool on);
    // The user asked for the settings of DSP plug-in `index`.
    void configureDspRequested(int index);
    void subtitleOffsetChanged(int seconds);
    void subtitleFontChosen(const QFont &font);
    void subtitleColorChosen(const QColor &color);
    // The "Track Info" page's look of the info bar, and its "Preview".
    void infoBarLookChanged(const tavlo::InfoBarLook &look);
    void infoBarPreviewRequested();
    // The association buttons of the "Associations" page.
    void programAssociationsRequested();
    void registerFormatsRequested();
    void cdPlayerRequested();

private:
    // A page whose rows need no placement of their own passes no layOut: its
    // rows stand in a form in table order.
    void addPage(const SettingsPage &page, void (SettingsWindow::*layOut)(QWidget *sheet) = nullptr);
    void layOutAudioPage(QWidget *sheet);
    void layOutWinampPage(QWidget *sheet);
    void layOutSubtitlesPage(QWidget *sheet);
    void layOutGroups(const SettingsPage &page, QWidget *sheet);
    void addAssociationButtons(QWidget *sheet);
    void addPlayedTime(QWidget *sheet);
    void followDvdDrive();
    void followVideoRenderer();
    void applyAudioEngine(bool on);
    void applyDsp(bool on);
    void syncAudio();
    // The Interface page's colour, font and language groups and the Skins page's list.
    void addAppearanceControls();
    void configureSelected(QListWidget *list, bool dsp);

    Options &m_options;
    Player &m_player;
    PluginRack &m_plugins;
    SettingsBinder *m_binder = nullptr;
    QTabWidget *m_pages = nullptr;
    QComboBox *m_devices = nullptr;
    QComboBox *m_languages = nullptr;
    QCheckBox *m_vst = nullptr;
    QListWidget *m_generalList = nullptr;
    QListWidget *m_dspList = nullptr;
    QSlider *m_offset = nullptr;
    QLabel *m_offsetLabel = nullptr;
    QFont m_subtitleFont;
    QColor m_subtitleColor;
    bool m_syncing = false;
    std::vector<std::pair<const SettingsPage *, std::function<void()>>> m_resetHooks;
};

} // namespace tavlo
