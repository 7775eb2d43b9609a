#pragma once

#include "FeatureModule.h"
#include "video/VideoGeometry.h"

#include <memory>

class QMenu;

namespace tavlo {

class ErrorWindow;
class FullscreenPreferences;
class FreeVideoWindow;
class FullscreenWindow;
class ImageAdjustmentWindow;
class ScreenSaverInhibitor;
class SeekBarPreview;
class SettingsWindow;
class SubtitleTrack;
class SubtitleWindow;
class VideoPanel;

// Video around the player: the three surfaces a video shows in (the main
// window's panel, fullscreen, the free window) and the moves between them,
// zoom, the error window, subtitles, image adjustment, the
// Filters menu and the audio tracks.
class VideoModule : public FeatureModule {
public:
    VideoModule(Services &services, MainWindow &window, SettingsWindow &settings);
    ~VideoModule() override;

    FullscreenWindow &fullscreen() { return *m_fullscreen; }
    ImageAdjustmentWindow &imageAdjustment() { return *m_imageAdjustment; }
    // "Keep on top in Full screen" and "Allow autohide of playback controls".
    FullscreenPreferences &fullscreenPreferences() { return *m_fullscreenPreferences; }
    bool isFullscreen() const;
    void leaveFullscreen();

private:
    void bindPlayer();
    void bindWindows();
    void bindSubtitles(SettingsWindow &settings);
    // The panel the video shows in now: fullscreen, the free window, or the main window's.
    VideoPanel *currentPanel() const;
    // Moves the picture to `panel`, placed by `zoom`.
    void moveVideoTo(VideoPanel *panel, const ZoomPan &zoom);
    void enterFullscreen();
    // Places the picture by the zoom and pan state, or by `zoom`.
    void fitVideo(VideoPanel *panel = nullptr);
    void fitVideo(VideoPanel *panel, const ZoomPan &zoom);
    void fillFiltersMenu();
    void addAudioTracks(QMenu *menu);
    void loadSubtitles(const QString &path);

    std::unique_ptr<FullscreenPreferences> m_fullscreenPreferences;
    std::unique_ptr<FullscreenWindow> m_fullscreen;
    std::unique_ptr<FreeVideoWindow> m_freeWindow;
    std::unique_ptr<ErrorWindow> m_errorWindow;
    std::unique_ptr<ScreenSaverInhibitor> m_fullscreenInhibitor;
    std::unique_ptr<ScreenSaverInhibitor> m_mainInhibitor;
    std::unique_ptr<SeekBarPreview> m_seekPreview;
    std::unique_ptr<SubtitleWindow> m_subtitleWindow;
    std::unique_ptr<SubtitleTrack> m_subtitles;
    bool m_userSubtitles = false; // loaded by the user, not found beside the video
    std::unique_ptr<ImageAdjustmentWindow> m_imageAdjustment;
    ZoomPan m_zoom;
};

} // namespace tavlo
