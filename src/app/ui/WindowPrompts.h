/*
 * Carries out the UserPrompts interface by showing each prompt as a modal window over one parent
 * widget.
 */
#pragma once

#include "app/UserPrompts.h"

class QWidget;

namespace tavlo {

// The user's voice through message boxes over a window.
class WindowPrompts final : public UserPrompts {
public:
    explicit WindowPrompts(QWidget *parent) : m_parent(parent) {}
    void refuse(const QString &text) override;
    void error(const QString &text, const QString &caption = QString()) override;
    bool confirm(const QString &question) override;
    QString chooseFolder(const QString &caption) override;
    QString chooseFile(const QString &caption, const QString &filter) override;
    QString askText(const QString &caption, const QString &label) override;

private:
    // Not owned; every dialog is parented to it, so it must outlive each call.
    QWidget *m_parent;
};

} // namespace tavlo
