#include "app/ui/Application.h"
#include "platform/SingleInstance.h"

#include <QApplication>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace {
// MediaInfo opens files through the C library's multibyte conversion, which
// must be UTF-8 for names beyond ASCII; Qt has just set the locale from the
// environment, which may be plain "C".
void ensureUtf8Locale()
{
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ensureUtf8Locale();
    QApplication::setApplicationName(QStringLiteral("Tavlo Media Player"));
    QApplication::setDesktopFileName(QStringLiteral("tavlo"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments().mid(1);
    tavlo::SingleInstance instance;
    const bool alone = instance.acquire() && !instance.isServedElsewhere();
    if (!alone && arguments.value(0) != QLatin1String("RELOAD")) {
        // Another player runs: it gets our arguments, and we are done.
        if (!arguments.isEmpty())
            instance.send(tavlo::handOverFor(arguments, false));
        return 0;
    }

    tavlo::Application player(instance, arguments);
    player.start();
    const int code = QApplication::exec();
    player.shutdown();
    return code;
}
