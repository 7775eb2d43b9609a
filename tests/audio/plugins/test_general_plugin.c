/* A general-purpose plug-in that appends one line per call to the file named
 * by TAVLO_TEST_GENERAL_LOG: "<call> <own file name> <parent window>
 * <library instance>", so a test can check the order of calls across
 * several copies of it and what the host set in the record. */
#define _GNU_SOURCE
#include "../../../src/audio/GeneralPluginApi.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int init(void);
static void config(void);
static void quit(void);

static GeneralPurposePlugin plugin = {
    GENERAL_PURPOSE_PLUGIN_VERSION, "Test general plug-in", init, config, quit, NULL, NULL,
};

static void record(const char *call)
{
    const char *log = getenv("TAVLO_TEST_GENERAL_LOG");
    if (!log)
        return;
    Dl_info info;
    const char *name = "?";
    if (dladdr((void *)&record, &info) && info.dli_fname) {
        const char *slash = strrchr(info.dli_fname, '/');
        name = slash ? slash + 1 : info.dli_fname;
    }
    FILE *file = fopen(log, "a");
    if (!file)
        return;
    fprintf(file, "%s %s %p %p\n", call, name, plugin.parentWindow, plugin.libraryInstance);
    fclose(file);
}

static int init(void)
{
    record("init");
    return 0;
}

static void config(void)
{
    record("config");
}

static void quit(void)
{
    record("quit");
}

GeneralPurposePlugin *winampGetGeneralPurposePlugin(void)
{
    return &plugin;
}
