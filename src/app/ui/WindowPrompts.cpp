#include "WindowPrompts.h"

#include "platform/ui/MessageBoxes.h"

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

} // namespace tavlo
