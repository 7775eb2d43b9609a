#pragma once

#include <QObject>
#include <QString>

namespace tavlo {

// Keys taken for the player from the whole desktop, whichever window has the
// focus: rows of the hot-key table made global, and the keyboard's media keys.
class GlobalKeys : public QObject {
    Q_OBJECT
public:
    enum class MediaKey { PlayPause, Stop, Next, Previous, Mute, VolumeUp, VolumeDown };

    using QObject::QObject;

    // Whether this desktop lets a program take keys at all.
    virtual bool isAvailable() const = 0;
    // Takes the key written as `keyText` ("Ctrl+Alt+P") for table row `row`.
    // False when the desktop refuses it (another program holds the key).
    virtual bool grab(int row, const QString &keyText) = 0;
    virtual void release(int row) = 0;
    // The media keys that no other program holds; returns how many were taken.
    virtual int grabMediaKeys() = 0;
    virtual void releaseMediaKeys() = 0;

signals:
    void rowPressed(int row);
    void mediaKeyPressed(tavlo::GlobalKeys::MediaKey key);
};

// A desktop that gives no keys away (no X11, no shortcuts portal).
class NoGlobalKeys final : public GlobalKeys {
public:
    using GlobalKeys::GlobalKeys;
    bool isAvailable() const override { return false; }
    bool grab(int, const QString &) override { return false; }
    void release(int) override {}
    int grabMediaKeys() override { return 0; }
    void releaseMediaKeys() override {}
};

} // namespace tavlo
