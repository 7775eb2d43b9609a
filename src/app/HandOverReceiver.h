#pragma once

#include "platform/SingleInstance.h"

#include <QObject>

namespace tavlo {

class FileAdder;
class Options;
class PlaylistSet;

// What the running player does with a hand-over from a second start (or from
// its own start's arguments).
class HandOverReceiver : public QObject {
    Q_OBJECT
public:
    HandOverReceiver(PlaylistSet &set, const Options &options, FileAdder &adder, QObject *parent = nullptr);

    void handle(const HandOver &message);

signals:
    // "Bring to front when adding new files" asks for the main window.
    void raiseRequested();
    // An audio CD in the drive mounted at (or device node) `drive` is to replace
    // the current playlist and play.
    void audioCdRequested(const QString &drive);
    // A "dvd://" address (a drive or a folder after the scheme; none: the
    // drive holding a disc) is to play.
    void dvdRequested(const QString &address);
    // A folder scan is about to run / has finished (playlists cannot be deleted meanwhile).
    void scanStarted(const QString &folder);

private:
    QString resolve(const HandOver &message) const;

    PlaylistSet &m_set;
    const Options &m_options;
    FileAdder &m_adder;
};

} // namespace tavlo
