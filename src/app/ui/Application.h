#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace tavlo {

class AudioModule;
class FileOperationsModule;
class FavoritesModule;
class FileInfoModule;
class AudioCdModule;
class CoverModule;
class DesktopModule;
class FolderPaneModule;
class GlobalKeys;
class KeysModule;
class Language;
class MainWindow;
class Mpris;
class NowPlayingModule;
class PlaylistWindowsModule;
class Services;
class Shell;
class AppearanceModule;
class PlaylistEditModule;
class PlaylistFilesModule;
class SearchModule;
class SnapshotModule;
class SingleInstance;
class TerminationSignals;
class TransportModule;
class Translator;
class DvdModule;
class UrlModule;
class VideoModule;

// The running player: the services, the shell (the main window) and the
// feature modules around it, with its start-up and exit in order.
class Application : public QObject {
    Q_OBJECT
public:
    Application(SingleInstance &instance, QStringList arguments, QObject *parent = nullptr);
    ~Application() override;

    // Creates the windows, restores the playlists, shows the main window,
    // hands the command line to itself and starts serving later starts.
    void start();
    // Saves the playlists, the window's keys and every option. False when a
    // save failed (the user has been told).
    bool shutdown();

    Services &services() { return *m_services; }
    MainWindow &mainWindow();
    NowPlayingModule &nowPlaying() { return *m_nowPlaying; }
    SnapshotModule &snapshot() { return *m_snapshot; }
    PlaylistFilesModule &playlistFiles() { return *m_playlistFiles; }
    SearchModule &search() { return *m_search; }
    FileOperationsModule &fileOperations() { return *m_fileOperations; }
    PlaylistEditModule &playlistEdit() { return *m_playlistEdit; }
    AppearanceModule &appearance() { return *m_appearance; }
    KeysModule &keys() { return *m_keys; }
    FavoritesModule &favorites() { return *m_favorites; }
    FolderPaneModule &folderPane() { return *m_folderPane; }
    CoverModule &cover() { return *m_cover; }
    FileInfoModule &fileInfo() { return *m_fileInfo; }
    AudioCdModule &audioCd() { return *m_audioCd; }
    UrlModule &url() { return *m_url; }
    Mpris &mpris() { return *m_mpris; }
    // The user-interface language; it exists before the windows are made.
    Language &language() { return *m_language; }

private:
    SingleInstance &m_instance;
    QStringList m_arguments;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<TerminationSignals> m_signals;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<AudioModule> m_audio;
    std::unique_ptr<VideoModule> m_video;
    std::unique_ptr<NowPlayingModule> m_nowPlaying;
    std::unique_ptr<TransportModule> m_transport;
    std::unique_ptr<SnapshotModule> m_snapshot;
    std::unique_ptr<PlaylistFilesModule> m_playlistFiles;
    std::unique_ptr<SearchModule> m_search;
    std::unique_ptr<FileOperationsModule> m_fileOperations;
    std::unique_ptr<PlaylistEditModule> m_playlistEdit;
    std::unique_ptr<AppearanceModule> m_appearance;
    std::unique_ptr<PlaylistWindowsModule> m_playlistWindows;
    std::unique_ptr<FavoritesModule> m_favorites;
    std::unique_ptr<FolderPaneModule> m_folderPane;
    std::unique_ptr<CoverModule> m_cover;
    std::unique_ptr<DesktopModule> m_desktop;
    std::unique_ptr<FileInfoModule> m_fileInfo;
    std::unique_ptr<AudioCdModule> m_audioCd;
    std::unique_ptr<UrlModule> m_url;
    std::unique_ptr<DvdModule> m_dvd;
    std::unique_ptr<GlobalKeys> m_globalKeys;
    std::unique_ptr<KeysModule> m_keys;
    std::unique_ptr<Language> m_language;
    std::unique_ptr<Translator> m_translator;
    std::unique_ptr<Mpris> m_mpris;
};

} // namespace tavlo
