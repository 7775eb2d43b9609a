// The player's services in a process of their own, for the process-priority
// tests: the priority is a property of the whole process, so it is changed
// here rather than in the test binary.
//
//   peer_priority <choice at start> <choice set while running>...
//
// Stores the first choice in the options, starts a second thread, creates
// the services, then sets each further choice. After each step it prints
// "<main thread nice> <other thread nice>" on a line of stdout.

#include "app/Services.h"
#include "platform/AppPaths.h"
#include "settings/OptionKeys.h"
#include "settings/Options.h"

#include <QCoreApplication>

#include <cstdio>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace tavlo;

namespace {
int niceOf(pid_t tid)
{
    return getpriority(PRIO_PROCESS, id_t(tid));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    {
        Options stored(paths::optionsFile(), {});
        stored.load();
        stored.setInteger(opt::System_B, std::atoi(argv[1]));
        if (!stored.save())
            return 3;
    }
    // A thread that already runs when the priority changes must change too.
    std::promise<pid_t> tid;
    std::promise<void> done;
    std::thread other([&] {
        tid.set_value(gettid());
        done.get_future().wait();
    });
    const pid_t otherTid = tid.get_future().get();
    auto report = [&] {
        std::printf("%d %d\n", niceOf(gettid()), niceOf(otherTid));
        std::fflush(stdout);
    };
    {
        Services services(OptionsContext{paths::programFolder(), paths::dataFolder(), 1600, 1000});
        report();
        for (int i = 2; i < argc; ++i) {
            services.options().setInteger(opt::System_B, std::atoi(argv[i]));
            report();
        }
    }
    done.set_value();
    other.join();
    return 0;
}
