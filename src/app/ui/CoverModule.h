#pragma once

#include "FeatureModule.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

class PictureBox;

// The cover pane beside the folder tree: the album picture of the playing
// track (when it starts), or of the selected entry (when "Show cover when an
// item is selected" is on); the logo while covers are off or nothing plays.
// A track's folder without a picture file gives way to the picture in the
// track's tag. A folder is searched and its picture decoded on a worker thread, so a slow
// share never holds up the window; only the latest request is shown.
class CoverModule : public FeatureModule {
public:
    CoverModule(Services &services, MainWindow &window);
    ~CoverModule() override;

    enum class Source { Playing, Selected, Logo };
    void showCover(Source source);

    // The picture file the pane shows: empty for the logo or nothing found; for
    // a picture from the track's own tag, a copy in the session's runtime
    // folder that lives as long as it is shown.
    QString shownFile() const { return m_shownFile; }
    // Told the picture file shown for the playing track whenever that changes
    // (empty: none); covers of selected entries are not the track's.
    void setPlayingCoverListener(std::function<void(const QString &file)> listener)
    {
        m_playingCoverListener = std::move(listener);
    }

private:
    // The track whose folder is searched (empty: none).
    QString trackFor(Source source) const;
    void showLogo();
    void setShownFile(const QString &file);
    struct Lookup {
        QString track;
        int request = 0;
    };
    void lookUp(Lookup lookup);
    void found(int request, const QString &file, const QImage &image);

    PictureBox *m_pane = nullptr;
    QString m_shownFile;
    int m_request = 0;
    bool m_searching = false;
    std::optional<Lookup> m_waiting;
    Source m_requestSource = Source::Logo;
    std::function<void(const QString &)> m_playingCoverListener;
    // What the workers' answers reach; gone with the module.
    std::shared_ptr<CoverModule *> m_alive;
};

} // namespace tavlo
