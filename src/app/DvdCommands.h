#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tavlo {

class CommandDispatcher;
class Options;
class Player;
class UserPrompts;

// Opening DVDs from a drive or a folder, the disc's menus and chapters, and
// the bookmark kept at Stop and offered when the same disc opens again.
class DvdCommands : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CommandDispatcher &commands;
        Options &options;
        Player &player;
        UserPrompts *&prompts;
        QString bookmarkFile; // DVD.bmk
    };
    explicit DvdCommands(Parts parts, QObject *parent = nullptr);

    // The settings' drive choice, for the run only: the drive holding a disc
    // is looked for, or `location` (a drive or a folder) is used.
    void setDriveChoice(bool autoDetect, const QString &location);
    // The question asked before resuming, in the language in use.
    void setResumeQuestion(std::function<QString()> question) { m_question = std::move(question); }

    // "From Drive": never offers the bookmark.
    bool openFromDrive();
    // "From Folder" with the folder, or one of its IFO files, picked: offers it.
    bool openFolder(const QString &path);
    // A "dvd://" address from outside: a folder as "From Folder", a drive as "From Drive".
    bool openAddress(const QString &address);

    // The drive the auto detection picks: the first holding a DVD-Video.
    static QString detectDrive();

private:
    bool open(const QString &location, bool offerBookmark);
    void saveBookmark();
    void offerBookmark(const QString &disc);

    Parts m_;
    bool m_autoDetect = true;
    QString m_location;
    std::function<QString()> m_question;
    // The disc opened last, by its address, so that Stop need not read it again.
    QString m_openedAddress;
    QString m_openedDisc;
};

} // namespace tavlo
