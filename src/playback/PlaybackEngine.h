#pragma once

#include <QObject>
#include <QString>

namespace tavlo {

class DiscNavigation;

enum class EngineKind { Audio, Video };

// What every item needs to open, whichever engine plays it.
struct OpenRequest {
    QString path;
    qint64 startMs = 0;   // where playing begins (a cue track's index)
    double volume = 1.0;  // amplitude: 0 silence .. 1 full scale
    int balance = 0;      // -10000 left only .. 10000 right only
    // The item's own loudness correction (ReplayGain), an amplitude that
    // multiplies the volume; it stays with the item whatever the volume does.
    double gain = 1.0;
};

// One item playing from open to destruction, on our audio engine or on
// GStreamer. Times are milliseconds everywhere. Engines report the end of the
// item and a failure after it started through signals sent on the thread
// that owns the engine, never from an audio or streaming thread.
class PlaybackEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Opening, Playing, Paused };

    using QObject::QObject;

    virtual EngineKind kind() const = 0;

    // Opens the item and starts it. False when it cannot be played; each
    // engine tells why in its own terms.
    virtual bool open(const OpenRequest &request) = 0;
    // Resumes a paused item.
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;

    virtual qint64 position() const = 0;
    // 0 when the item does not say (a stream).
    virtual qint64 length() const = 0;
    // False when the engine did not take it (still opening, or refused).
    virtual bool seek(qint64 ms) = 0;

    // Gapless play: the item that follows this one, opened ahead so that its
    // first sample follows this one's last. False when the engine cannot
    // join them (this item then ends as usual). A later call replaces it.
    virtual bool setNext(const OpenRequest &request)
    {
        Q_UNUSED(request);
        return false;
    }
    // Forgets the item set by setNext, unless it has already taken over.
    virtual void clearNext() {}

    virtual void setVolume(double amplitude) = 0;
    // The amplitude the engine plays at now.
    virtual double volume() const = 0;
    virtual void setBalance(int balance) = 0;
    // The playing item's loudness correction (see OpenRequest::gain) changes
    // while it plays; an item set by setNext keeps its own.
    virtual void setGain(double gain) = 0;

    // The DVD navigator while a disc plays; null for any other item.
    virtual DiscNavigation *disc() { return nullptr; }

signals:
    // The item played to its end; again after a seek back and another end.
    void ended();
    // The item set by setNext took over at the boundary, in place of ended():
    // from now on the engine is that item (position, length, seeks).
    void advanced();
    // The item broke off after it had started: it will not go on.
    void failed(const QString &reason);
    // A network stream's buffer is filling (0..99), or full (100). An item
    // whose buffer has been full holds still while it fills again. Local
    // files never fill.
    void buffering(int percent);
};

} // namespace tavlo
