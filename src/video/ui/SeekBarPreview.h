#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace tavlo {

class FramePanel;
class Options;
class ThumbnailGrabber;

// The time and the frame under the mouse while it moves over the seek bar of
// a playing video: a hint with the time just above the cursor, and the frame
// panel with the picture at that time.
class SeekBarPreview : public QObject {
    Q_OBJECT
public:
    // What is playing: the file and its length in 100-ns units. A length of 0
    // means there is nothing to preview (no video engine, or a stream).
    struct Source {
        QString path;
        qint64 duration = 0;
    };

    SeekBarPreview(QWidget *seekBar, QWidget *owner, const Options &options,
                   std::function<Source()> source, QObject *parent = nullptr);
    ~SeekBarPreview() override;

    // The mouse at `x` on the bar (bar coordinates) and `global` on the screen.
    void hover(int x, QPoint global);
    void hide();

    QLabel *timeHint() const { return m_hint.get(); }
    FramePanel *framePanel() const { return m_panel.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_bar;
    QWidget *m_owner;
    const Options &m_options;
    std::function<Source()> m_source;
    std::unique_ptr<QLabel> m_hint;
    std::unique_ptr<FramePanel> m_panel;
    std::unique_ptr<ThumbnailGrabber> m_grabber;
    int m_lastRequestX = -1000;
};

} // namespace tavlo
