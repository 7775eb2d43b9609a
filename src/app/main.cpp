// The `tavlo` command. The inspection modes run here, in a program that loads
// only what reading tags needs; everything else is the player itself, which
// this process becomes.
#include "app/Inspection.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--print-info") == 0 || std::strcmp(argv[1], "--scan") == 0)) {
        QCoreApplication app(argc, argv);
        // MediaInfo opens files through the C library's multibyte conversion.
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        return *tavlo::runInspection(QCoreApplication::arguments().mid(1));
    }

    // The player lives beside this program; the same process carries on as it.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string player = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    player = player.substr(0, player.find_last_of('/') + 1) + "tavlo-player";
    argv[0] = player.data();
    ::execv(player.c_str(), argv);
    std::fprintf(stderr, "tavlo: cannot start %s: %s\n", player.c_str(), std::strerror(errno));
    return 127;
}
