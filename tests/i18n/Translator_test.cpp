// The shipped language files on the running player's real windows.
#include "app/Services.h"
#include "app/SleepTimer.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "i18n/Language.h"
#include "i18n/LanguageKeys.h"
#include "i18n/ui/LanguageBox.h"
#include "i18n/ui/Translator.h"
#include "i18n/ui/WindowMessages.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "playback/Player.h"
#include "playlists/PlaylistSet.h"
#include "playlists/ui/NewPlaylistDialog.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace tavlo;

namespace {

// Builds the path of a language file shipped in the source tree from the TAVLO_SOURCE_DIR
// definition.
QString shipped(const char *name)
{
    return QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Language/") + QLatin1String(name);
}

// The running player, with the windows that are made only when asked for.
struct RunningPlayer {
    // The instance name carries the process id, so each test process acquires its own name.
    SingleInstance instance{QStringLiteral("lng-%1").arg(QCoreApplication::applicationPid())};
    std::unique_ptr<Application> app;
    std::unique_ptr<NewPlaylistDialog> dialog;

    RunningPlayer()
    {
        // Removes the stored options file first, so no option stored by an earlier run, such as a
        // language, carries into this one; acquire must succeed before Application is built on the
        // instance.
        QFile::remove(paths::optionsFile());
        EXPECT_TRUE(instance.acquire());
        app = std::make_unique<Application>(instance, QStringList());
        app->services().player().setOutputOverride(0);
        app->start();
        // The dialog is parented to the main window, so its window is among those that windows()
        // finds.
        dialog = std::make_unique<NewPlaylistDialog>(app->services().playlists(), &app->mainWindow());
    }
    // Teardown runs in reverse order: the dialog goes first, because its parent is the main window
    // that app owns, and shutdown runs before app is destroyed.
    ~RunningPlayer()
    {
        dialog.reset();
        app->shutdown();
        app.reset();
    }
    // Reads the shipped file fresh each time and applies it under its bare file name.
    void use(const char *name) { app->language().applyFile(QLatin1String(name), LanguageFile::read(shipped(name))); }
};

// Walks every widget in the application, including children, and keeps those whose object name
// Translator accepts as a window name.
QList<QWidget *> windows()
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::allWidgets())
        if (Translator::isWindowName(w->objectName()))
            found << w;
    return found;
}

// Returns the first match, or nullptr when no such window exists.
QWidget *windowNamed(const QString &name)
{
    for (QWidget *w : windows())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// Gives each text a place string of the form window: [section] key, which serves both as a map key
// and in failure messages.
QString where(QWidget *window, const TranslatedText &t)
{
    return window->objectName() + QStringLiteral(": [") + t.section + QStringLiteral("] ") + t.key;
}

// Every text the rules reach, as it shows now.
std::map<QString, QString> shownTexts()
{
    std::map<QString, QString> shown;
    for (QWidget *w : windows())
        for (const TranslatedText &t : Translator::textsOf(w))
            shown[where(w, t)] = t.current();
    return shown;
}

// Each text the rules reach equals what `file` says for it.
void expectAllFrom(const LanguageFile &file, const char *name)
{
    for (QWidget *w : windows())
        for (const TranslatedText &t : Translator::textsOf(w)) {
            const auto expected = file.text(t.section, t.key);
            // On a missing key, ASSERT_TRUE leaves only expectAllFrom, so the calling test goes on
            // with its other checks.
            ASSERT_TRUE(expected.has_value()) << name << " lacks " << where(w, t).toStdString();
            EXPECT_EQ(t.current(), *expected) << name << ": " << where(w, t).toStdString();
        }
}

} // namespace

TEST(Translator, EnglishNamesEveryTranslatedControlWithItsBuiltInText)
{
    RunningPlayer p;
    const LanguageFile english = LanguageFile::read(shipped("English.lng"));
    QStringList missing;
    int texts = 0;
    const QList<QWidget *> all = windows();
    // Each of these window names must exist right after start, and a missing name is reported on
    // its own.
    for (const char *expected : {"TForm1", "TForm3", "TForm4", "TForm5", "TForm10", "TForm11", "TForm12", "TForm18", "TForm21",
                                 "TForm22", "TForm23", "TForm25", "TForm27", "TForm28", "TForm29", "TForm31", "TForm35"})
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](QWidget *w) { return w->objectName() == expected; }))
            << expected;
    for (QWidget *w : all)
        for (const TranslatedText &t : Translator::textsOf(w)) {
            ++texts;
            const auto text = english.text(t.section, t.key);
            // A text that English.lng lacks is recorded with its current built-in value instead of
            // failing at once, so a single failure lists every gap.
            if (!text)
                missing << QStringLiteral("[%1] %2=%3 (%4)").arg(t.section, t.key, t.current(), w->objectName());
            else
                EXPECT_EQ(*text, t.current()) << where(w, t).toStdString();
        }
    // At least 301 texts must be reached; with too few, both the equality checks and the missing
    // list would pass too easily.
    EXPECT_GT(texts, 300);
    EXPECT_TRUE(missing.isEmpty()) << "English.lng lacks:\n" << missing.join('\n').toStdString();
}

TEST(Translator, SwitchingLanguagesLeavesNoControlBehind)
{
    RunningPlayer p;
    // Captured before any file is applied, so it holds the built-in texts.
    const std::map<QString, QString> builtIn = shownTexts();
    p.use("German.lng");
    expectAllFrom(LanguageFile::read(shipped("German.lng")), "German.lng");
    // A language really changed the windows, not only the file's view of them.
    int changed = 0;
    for (const auto &[place, text] : shownTexts())
        changed += builtIn.at(place) != text;
    EXPECT_GT(changed, 250);
    // The main window's title must stay as built even with German applied.
    EXPECT_EQ(p.app->mainWindow().windowTitle(), "Tavlo Media Player");

    p.use("English.lng");
    expectAllFrom(LanguageFile::read(shipped("English.lng")), "English.lng");
    // Applying English.lng after German must restore every place to exactly its built-in text.
    EXPECT_EQ(shownTexts(), builtIn);
}

TEST(Translator, APartialFileLeavesTheOtherControlsInThePreviousLanguage)
{
    RunningPlayer p;
    p.use("German.lng");
    const std::map<QString, QString> german = shownTexts();
    // The partial file names only two keys; every other control must keep its German text, not
    // fall back to the built-in English.
    p.app->language().applyFile("Partial.lng",
                                LanguageFile::fromBytes("[MENU]\nOpenFiles2=Obrir fitxers\n[BUTTONS]\nB1F18=Salta\n"));
    QAction *open = p.app->mainWindow().action(Command::OpenFiles);
    EXPECT_EQ(open->text(), "Obrir fitxers");
    const std::map<QString, QString> after = shownTexts();
    int differ = 0;
    for (const auto &[place, text] : after)
        if (text != german.at(place)) {
            ++differ;
            EXPECT_TRUE(place.endsWith("OpenFiles2") || place.endsWith("B1F18")) << place.toStdString();
        }
    // Exactly the two places named by the partial file may differ from German.
    EXPECT_EQ(differ, 2);
}

TEST(Translator, AWindowMadeLaterTakesTheLanguageWhenItShows)
{
    RunningPlayer p;
    p.use("German.lng");
    const LanguageFile german = LanguageFile::read(shipped("German.lng"));
    // Made after the language was applied and without a parent, so it still shows its built-in
    // text until it is shown.
    NewPlaylistDialog later(p.app->services().playlists());
    auto *label = later.findChild<QLabel *>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Playlist name:");
    // Showing the window brings in the current language's label and title.
    later.show();
    EXPECT_EQ(label->text(), german.text("LABELS", "L1F29").value_or("?"));
    EXPECT_EQ(later.windowTitle(), german.text("FORMCAPTIONS", "29").value_or("?"));
    // Each window once per language: a second showing does not undo a change.
    later.hide();
    label->setText("changed since");
    later.show();
    EXPECT_EQ(label->text(), "changed since");
}

TEST(Translator, AListItsWindowFillsAgainIsTranslatedAgain)
{
    // The sleep timer offers two triggers for "Start playing" and four for
    // the other actions, filling its list anew each time the number changes.
    RunningPlayer p;
    p.use("German.lng");
    const LanguageFile german = LanguageFile::read(shipped("German.lng"));
    QComboBox *triggers = nullptr;
    for (QWidget *w : windows())
        if (w->objectName() == "TForm12")
            triggers = w->findChild<QComboBox *>("TriggerList");
    ASSERT_NE(triggers, nullptr);
    SleepTimer &timer = p.app->services().sleepTimer();
    for (SleepTimer::Action action : {SleepTimer::Action::StartPlaying, SleepTimer::Action::Shutdown}) {
        // Setting the action refills the list, with 2 items for StartPlaying and 4 for Shutdown.
        timer.setAction(action);
        ASSERT_EQ(triggers->count(), action == SleepTimer::Action::StartPlaying ? 2 : 4);
        for (int i = 0; i < triggers->count(); ++i)
            EXPECT_EQ(triggers->itemText(i), german.text("COMBOBOXES", QStringLiteral("%1CBtF12").arg(i + 6)).value_or("?"));
    }
}

TEST(Translator, SettingsControlsGoByNameAndKind)
{
    // A settings window of the kinds the rules know, named as language files key them.
    QDialog settings;
    // The form number 3 is the one that FORMCAPTIONS key 3 and the F3 ending of the radio keys
    // refer to.
    settings.setObjectName("TForm3");
    auto *pages = new QTabWidget(&settings);
    auto *sheet = new QWidget;
    sheet->setObjectName("TabSheet1");
    pages->addTab(sheet, "Interface");
    // Parents each control to the tab page and names it, and returns the typed pointer so the
    // checks below can read the control.
    auto make = [sheet](auto *w, const char *name) {
        w->setParent(sheet);
        w->setObjectName(name);
        return w;
    };
    auto *button = make(new QPushButton("Apply"), "Button7");
    auto *label = make(new QLabel("Logo:"), "Label24");
    auto *value = make(new QLabel("35%"), "Label25");
    auto *panel = make(new QLabel("Playlist"), "Panel3");
    auto *box = make(new QCheckBox("Show hint"), "CheckBox3");
    auto *group = make(new QGroupBox("Main Window "), "GroupBox2");
    auto *radios = make(new QGroupBox("Priority"), "RadioGroup4");
    // The radio buttons get no names; their keys come from their order in the group, 1RG4F3 and
    // 2RG4F3, while the group's caption uses RG4CF3.
    auto *first = new QRadioButton("High", radios);
    auto *second = new QRadioButton("Low", radios);
    // An unnamed control has no key, so it keeps its built-in text.
    auto *unnamed = make(new QPushButton("Browse"), "");

    Language language(test::freshDir("settings-kinds"));
    Translator translator(language);
    // Some keys sit in a section of the wrong kind, such as Label24 under BUTTONS and Panel3 under
    // LABELS; each control reads only its own kind's section, so those keys are ignored.
    language.applyFile("t.lng", LanguageFile::fromBytes("[BUTTONS]\nButton7=Anwenden\nLabel24=wrong kind\n"
                                                         "[LABELS]\nLabel24=Logo:\u00a0neu\nLabel25=99%\nPanel3=wrong kind\n"
                                                         "[PANELS]\nPanel3=Playlist-Schrift\n"
                                                         "[CHECKBOXES]\nCheckBox3=Hinweise zeigen\n"
                                                         "[GROUPBOXES]\nGroupBox2=Hauptfenster\nRadioGroup4=wrong kind\n"
                                                         "[PAGES]\nTabSheet1=Oberfl\u00e4che\n"
                                                         "[RADIOGROUP]\nRG4CF3=Priorit\u00e4t\n1RG4F3=Hoch\n2RG4F3=Niedrig\n"
                                                         "[FORMCAPTIONS]\n3=Einstellungen\n"));
    EXPECT_EQ(button->text(), "Anwenden");
    EXPECT_EQ(label->text(), "Logo:\u00a0neu");
    EXPECT_EQ(value->text(), "35%"); // a value, not a text
    EXPECT_EQ(panel->text(), "Playlist-Schrift");
    EXPECT_EQ(box->text(), "Hinweise zeigen");
    EXPECT_EQ(group->title(), "Hauptfenster");
    EXPECT_EQ(radios->title(), "Priorit\u00e4t");
    EXPECT_EQ(first->text(), "Hoch");
    EXPECT_EQ(second->text(), "Niedrig");
    EXPECT_EQ(pages->tabText(0), "Oberfl\u00e4che");
    EXPECT_EQ(settings.windowTitle(), "Einstellungen");
    EXPECT_EQ(unnamed->text(), "Browse");
}

TEST(Translator, SharedListItemsKeepTheirPlacesAndSelection)
{
    // The info bar's alignment list runs Center, Right, Left; its texts come
    // from the alignment keys 2, 3 and 1.
    const lng::ComboFamily *infoBar = nullptr;
    // Picks the family for the info bar alignment option; if several families share that option,
    // the last one wins.
    for (const lng::ComboFamily &f : lng::settingsComboFamilies())
        if (f.option == opt::InfoBar_tAlign)
            infoBar = &f;
    ASSERT_NE(infoBar, nullptr);
    QComboBox box;
    box.addItems({"Center", "Right", "Left"});
    // Selects Left, the third item, so the test can check that replacing the texts keeps the
    // selection at index 2.
    box.setCurrentIndex(2);
    int announced = 0;
    // Counts change signals; replacing item texts in place must emit none.
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++announced; });
    const LanguageFile file =
        LanguageFile::fromBytes("[COMBOBOXES]\n1CBtiF3=Links\n2CBtiF3=Mitte\n3CBtiF3=Rechts\n");
    // listTexts keys each item by the family's order, so item 0, Center, reads 2CBtiF3 and item 2,
    // Left, reads 1CBtiF3; the current text is the fallback when a key is missing.
    for (const TranslatedText &t : Translator::listTexts(&box, *infoBar))
        t.replace(file.text(t.section, t.key, t.current()));
    EXPECT_EQ(box.itemText(0), "Mitte");
    EXPECT_EQ(box.itemText(1), "Rechts");
    EXPECT_EQ(box.itemText(2), "Links");
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(announced, 0);
}

TEST(Translator, TheLanguageListStoresAndAppliesThePickedFile)
{
    RunningPlayer p;
    const QString folder = test::freshDir("language-list");
    // Copies the two shipped files into a folder of their own, so the box lists exactly these two.
    QFile::copy(shipped("English.lng"), folder + "/English.lng");
    QFile::copy(shipped("German.lng"), folder + "/German.lng");
    Language language(folder);
    Translator translator(language);
    Options &options = p.app->services().options();
    // Applies whatever language the options hold; with the options file removed at start, the box
    // is expected at index 0.
    language.apply(options.text(opt::Interface_Language));
    QComboBox box;
    bindLanguageBox(&box, language, options);
    ASSERT_EQ(box.count(), 2);
    EXPECT_TRUE(box.itemText(0).startsWith("English.lng "));
    EXPECT_TRUE(box.itemText(1).startsWith("German.lng "));
    EXPECT_EQ(box.currentIndex(), 0);

    box.setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's pick
    // would send it.
    emit box.activated(1);
    EXPECT_EQ(options.text(opt::Interface_Language), "German.lng");
    EXPECT_EQ(language.fileName(), "German.lng");
    EXPECT_EQ(box.currentIndex(), 1);
    const LanguageFile german = LanguageFile::read(shipped("German.lng"));
    // The pick must also reach the running player's main window, not only the Language made for
    // this test.
    EXPECT_EQ(p.app->mainWindow().action(Command::OpenFiles)->text(), german.text("MENU", "OpenFiles2").value_or("?"));
}

TEST(Translator, TheStoredLanguageIsAppliedAtStart)
{
    // The program folder's Language folder, as an installed player has it.
    const QString folder = paths::programFolder() + "/Language";
    // Empties the program's Language folder, so German.lng is the only file offered.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::copy(shipped("German.lng"), folder + "/German.lng");
    {
        // This scope ends the Application and the instance before the folder is removed.
        SingleInstance instance{QStringLiteral("lng-start-%1").arg(QCoreApplication::applicationPid())};
        ASSERT_TRUE(instance.acquire());
        QFile::remove(paths::optionsFile());
        // The options are saved before Application is made, so start finds German.lng as the
        // stored language.
        Options stored(paths::optionsFile(), OptionsContext{paths::programFolder(), paths::dataFolder(), 0, 0});
        stored.setText(opt::Interface_Language, "German.lng");
        ASSERT_TRUE(stored.save());
        Application app(instance, {});
        app.start();
        const LanguageFile german = LanguageFile::read(shipped("German.lng"));
        EXPECT_EQ(app.mainWindow().action(Command::OpenFiles)->text(),
                  german.text("MENU", "OpenFiles2").value_or("?"));
        EXPECT_EQ(app.language().message(1), german.text("MSG", "1").value_or("?"));
        app.shutdown();
    }
    QDir(folder).removeRecursively();
}

TEST(Translator, DialogsSpeakTheMessageTableAndADashForAMissingEntry)
{
    RunningPlayer p;
    // The windows that speak messages, and the entries each one uses.
    const std::map<QString, std::vector<int>> speakers{
        {"TForm3", {6, 7}}, {"TForm18", {10, 11}}, {"TForm23", {16}}, {"TForm28", {9}}, {"TForm29", {12}}};
    for (const char *name : {"English.lng", "German.lng"}) {
        p.use(name);
        const LanguageFile file = LanguageFile::read(shipped(name));
        // Both files must define every message from 0 to kMessages - 1.
        for (int i = 0; i < Language::kMessages; ++i)
            EXPECT_TRUE(file.text("MSG", QString::number(i)).has_value()) << name << " lacks message " << i;
        for (const auto &[form, entries] : speakers) {
            QWidget *w = windowNamed(form);
            ASSERT_NE(w, nullptr) << form.toStdString();
            for (int i : entries)
                EXPECT_EQ(lng::message(w, i), p.app->language().message(i)) << name << " " << form.toStdString();
        }
    }
    // German.lng is the file applied last in the loop, so message 12 must read in German.
    EXPECT_EQ(lng::message(windowNamed("TForm29"), 12), "Geben Sie einen Namen für die neue Playlist ein.");

    // The dialog says what the table says.
    p.dialog->show();
    {
        test::MessageBoxCatcher boxes;
        // With the name cleared, a click on OK must raise exactly one message box, carrying
        // message 12 of the German table.
        p.dialog->nameEdit()->clear();
        QTest::mouseClick(p.dialog->okButton(), Qt::LeftButton);
        EXPECT_EQ(boxes.seen(), QStringList{"Geben Sie einen Namen für die neue Playlist ein.|"});
    }

    // A file holding only message 11 turns every other message these windows use into the dash,
    // instead of keeping the German text.
    p.app->language().applyFile("Partial.lng", LanguageFile::fromBytes("[MSG]\n11=Springe\n"));
    EXPECT_EQ(lng::message(windowNamed("TForm18"), 11), "Springe");
    for (const auto &[form, entries] : speakers)
        for (int i : entries)
            if (i != 11) {
                EXPECT_EQ(lng::message(windowNamed(form), i), "-") << form.toStdString() << " " << i;
            }
}

// Every caption the settings window shows is one a language file can
// replace, and both shipped files replace it: nothing stays in English.
TEST(Translator, EveryCaptionOfTheSettingsWindowIsInBothShippedFiles)
{
    RunningPlayer p;
    QWidget *settings = windowNamed(QStringLiteral("TForm3"));
    ASSERT_NE(settings, nullptr);
    // A text with no Latin letter, such as 35% or a dash, does not count as a caption and is
    // skipped.
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    for (const char *name : {"English.lng", "German.lng"}) {
        p.use(name);
        const LanguageFile file = LanguageFile::read(shipped(name));
        QStringList missing;
        for (QWidget *w : settings->findChildren<QWidget *>()) {
            // Values (a device's name, a count) are not captions.
            if (w->property("tavloValue").toBool() || qobject_cast<QRadioButton *>(w))
                continue;
            QString section, text;
            if (auto *box = qobject_cast<QCheckBox *>(w))
                section = "CHECKBOXES", text = box->text();
            else if (auto *button = qobject_cast<QPushButton *>(w))
                section = "BUTTONS", text = button->text();
            else if (auto *label = qobject_cast<QLabel *>(w))
                section = w->objectName().startsWith("Panel") ? "PANELS" : "LABELS", text = label->text();
            else if (auto *group = qobject_cast<QGroupBox *>(w)) {
                // Radio groups are skipped, since their captions are keyed under RADIOGROUP by
                // group and form number rather than by object name.
                if (w->objectName().startsWith("RadioGroup"))
                    continue;
                section = "GROUPBOXES", text = group->title();
            }
            if (section.isEmpty() || !text.contains(letter))
                continue;
            if (!file.text(section, w->objectName()))
                missing << QStringLiteral("[%1] %2 \"%3\"").arg(section, w->objectName(), text);
        }
        // The hot-key list's actions, all but the last, which keeps its built-in name.
        for (int row = 0; row < Language::kHotKeyNames; ++row)
            if (!file.text("HOTKEYACTION", QString::number(row)))
                missing << QStringLiteral("[HOTKEYACTION] %1").arg(row);
        EXPECT_TRUE(missing.isEmpty()) << name << " lacks:\n" << missing.join('\n').toStdString();
    }
}

TEST(Translator, NoSettingsPageScrollsSidewaysInEitherLanguage)
{
    RunningPlayer p;
    QWidget *settings = windowNamed(QStringLiteral("TForm3"));
    ASSERT_NE(settings, nullptr);
    // The window must be shown and exposed before its page layouts run.
    settings->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    auto *pages = settings->findChild<QTabWidget *>();
    ASSERT_NE(pages, nullptr);
    for (const char *name : {"English.lng", "German.lng"}) {
        p.use(name);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // Laid out as shown: the scroll bars know their ranges only then.
            ASSERT_TRUE(test::waitFor([&] { return pages->widget(i)->isVisible(); }, 2000));
            // Three rounds of layout requests and event processing let nested layouts settle
            // before the scroll ranges are read.
            for (int round = 0; round < 3; ++round) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            for (auto *scroll : pages->widget(i)->findChildren<QScrollArea *>()) {
                ASSERT_GT(scroll->viewport()->width(), 0);
                // A horizontal maximum of 0 means the page's content fits within the viewport's
                // width.
                EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                    << name << ": " << pages->tabText(i).toStdString();
            }
        }
    }
}
