/*
 * General-purpose plug-ins for Tavlo Media Player.
 *
 * A plug-in is a shared library (`*.so`) placed in the folder `WinAmp/General`
 * of the player's program folder. It exports
 *
 *     GeneralPurposePlugin *winampGetGeneralPurposePlugin(void);
 *
 * returning a record that stays valid until the library is unloaded. The
 * player loads the files in file name order at start, sets `parentWindow` (the
 * main window's native window id, or null) and `libraryInstance` (the handle
 * dlopen returned for the file), then calls `init`. "Configure" calls
 * `config`. At exit the player calls every plug-in's `quit`, in load order,
 * before it unloads any of them. All calls come from the player's user
 * interface thread. `config` and `quit` may be null.
 *
 * The record keeps the layout of the classic general-purpose plug-in record.
 */
#ifndef TAVLO_GENERAL_PLUGIN_API_H
#define TAVLO_GENERAL_PLUGIN_API_H

#ifdef __cplusplus
extern "C" {
#endif

#define GENERAL_PURPOSE_PLUGIN_VERSION 0x10

typedef struct GeneralPurposePlugin {
    int version;       /* GENERAL_PURPOSE_PLUGIN_VERSION */
    char *description; /* shown in the player's list */
    int (*init)(void);
    void (*config)(void);
    void (*quit)(void);
    void *parentWindow;    /* set by the player */
    void *libraryInstance; /* set by the player */
} GeneralPurposePlugin;

typedef GeneralPurposePlugin *(*GetGeneralPurposePluginFunction)(void);

#define GENERAL_PURPOSE_PLUGIN_ENTRY "winampGetGeneralPurposePlugin"

#ifdef __cplusplus
}
#endif

#endif
