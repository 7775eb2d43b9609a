#pragma once

#include "platform/DesktopIntegration.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace tavlo {

class Options;
class UserPrompts;
struct OptionKey;

// What the settings ask of the desktop: the types the player opens by
// default, the audio CD handler, the start with the session and the folder
// command of the file managers. The options are the user's wishes; this
// carries them out, and tells the user when a file cannot be written.
class ShellIntegration : public QObject {
    Q_OBJECT
public:
    // `program` is what the desktop starts (the `tavlo` command); the record
    // of what each taken type pointed to before goes to `recordFile`.
    // The prompts are asked for when needed: the windows put theirs in place after start.
    using Prompts = std::function<UserPrompts &()>;
    ShellIntegration(Options &options, Prompts prompts, XdgDirs dirs, QString program, QString recordFile,
                     QObject *parent = nullptr);

    // At start: with "Register supported file formats on startup" ticked the
    // types are taken again (files that are already right stay untouched).
    void startUp();
    // "Register supported file formats": every type of the audio and video lists.
    void registerFormats();
    // "Set as default CD player".
    void setAsCdPlayer();

    // The types of the audio and of the video extension lists, each in one of them.
    QStringList audioTypes() const;
    QStringList videoTypes() const;
    // Whether the desktop opens `type` with the player now.
    bool isDefaultFor(const QString &type) const;
    // "Set Program Associations" applied: `ours` taken, `notOurs` given back.
    void applyChoice(const QStringList &ours, const QStringList &notOurs);

    const Associations &associations() const { return m_associations; }

private:
    void optionChanged(const OptionKey &key);
    void report(bool ok, const QString &error);
    QStringList typesOf(const OptionKey &key) const;

    Options &m_options;
    Prompts m_prompts;
    Associations m_associations;
    QString m_program;
};

} // namespace tavlo
