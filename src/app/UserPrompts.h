#pragma once

#include <QString>

namespace tavlo {

// What commands ask of the user or tell them, one call per kind. The windows
// answer with message boxes; with no window the headless one below answers.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // A refusal such as "Playlist is blocked".
    virtual void refuse(const QString &text) = 0;
    // An error the user must read.
    virtual void error(const QString &text, const QString &caption = QString()) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool confirm(const QString &question) = 0;
    // A folder the user picks; empty when they decline.
    virtual QString chooseFolder(const QString &caption) { return {}; }
    // One existing file the user picks, offered through `filter` (the file
    // dialogs' "Name (*.a *.b);;..." form); empty when they decline.
    virtual QString chooseFile(const QString &caption, const QString &filter) { return {}; }
    // A line of text the user types, such as a new folder's name, confirmed
    // with OK; empty when they close the question.
    virtual QString askText(const QString &caption, const QString &label) { return {}; }
};

// Without a window nobody can answer: questions are declined, and what
// would have been shown goes to the standard error stream.
class HeadlessPrompts final : public UserPrompts {
public:
    void refuse(const QString &text) override;
    void error(const QString &text, const QString &caption = QString()) override;
    bool confirm(const QString &question) override;
    // Nobody can pick: the defaults' empty answers stand.
};

} // namespace tavlo
