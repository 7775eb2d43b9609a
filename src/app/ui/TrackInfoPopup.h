#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace tavlo {

struct NowPlayingTrack;

// The tray's track-info pop-up: title, artist, album and a small line with
// the extension, bit rate and duration, in the corner above the tray. It
// goes away after three seconds or when the pointer reaches it.
class TrackInfoPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowMs = 3000;

    explicit TrackInfoPopup(QWidget *parent = nullptr);

    // Fills it and shows it, without activating it, with its bottom-right
    // corner at the work area's.
    void showTrack(const NowPlayingTrack &track, const QRect &workArea);
    bool isCounting() const { return m_timer.isActive(); }

    QString line(int i) const; // 0 title, 1 artist, 2 album, 3 the small line

protected:
    void enterEvent(QEnterEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *m_lines[4] = {};
    QTimer m_timer;
};

} // namespace tavlo
