// throwaway: screenshots for review, not committed
#include "app/Services.h"
#include "app/ui/Application.h"
#include "app/ui/MainWindow.h"
#include "i18n/Language.h"
#include "i18n/LanguageFile.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "support/TestUtil.h"
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
using namespace tavlo;
TEST(Shots, Take)
{
    // Each of two language files is paired with both the built-in look (empty skin) and the dark
    // style sheet, giving four runs.
    for (QString lang : {QStringLiteral("English.lng"), QStringLiteral("German.lng")})
        for (QString skin : {QString(), QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Skins/Dark.qss")}) {
            // The single-instance key includes the process id. The options file is removed before
            // each run, so every run starts from defaults.
            SingleInstance instance{QStringLiteral("shots-%1").arg(QCoreApplication::applicationPid())};
            QFile::remove(paths::optionsFile());
            ASSERT_TRUE(instance.acquire());
            auto app = std::make_unique<Application>(instance, QStringList{});
            app->services().options().setFlag(opt::View_FullSize, false);
            app->services().options().setText(opt::Interface_Skin, skin);
            app->start();
            app->language().applyFile(lang, LanguageFile::read(QStringLiteral(TAVLO_SOURCE_DIR "/resources/program/Language/") + lang));
            QTest::qWaitForWindowExposed(&app->mainWindow());
            QTest::qWait(500);
            // The tag is the language file's first two letters plus the skin, so "English.lng"
            // with no skin gives "En-plain".
            const QString tag = lang.left(2) + (skin.isEmpty() ? "-plain" : "-dark");
            app->mainWindow().grab().save("/tmp/shots/" + tag + "-main.png");
            QWidget *settings = nullptr;
            // The settings window is found among all widgets by its object name TForm3, and the
            // last match wins.
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == "TForm3") settings = w;
            ASSERT_TRUE(settings);
            settings->show();
            QTest::qWaitForWindowExposed(settings);
            auto *tabs = settings->findChild<QTabWidget *>();
            // Each settings tab is shown in turn and grabbed. Its index is padded to two digits,
            // so 3 becomes "03".
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QTest::qWait(150);
                settings->grab().save(QStringLiteral("/tmp/shots/%1-page%2.png").arg(tag).arg(i, 2, 10, QChar('0')));
            }
            settings->hide();
            // The app is shut down before the next run acquires a new instance.
            app->shutdown();
        }
}
