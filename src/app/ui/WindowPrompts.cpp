#include "WindowPrompts.h"

#include "platform/ui/MessageBoxes.h"

#include <QFileDialog>

namespace tavlo {

void WindowPrompts::refuse(const QString &text)
{
    messages::refusal(m_parent, text);
}

void WindowPrompts::error(const QString &text, const QString &caption)
{
    messages::error(m_parent, text, caption);
}

bool WindowPrompts::confirm(const QString &question)
{
    return messages::confirm(m_parent, question);
}

QString WindowPrompts::chooseFolder(const QString &caption)
{
    return QFileDialog::getExistingDirectory(m_parent, caption);
}

QString WindowPrompts::chooseFile(const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, {}, filter);
}

} // namespace tavlo
