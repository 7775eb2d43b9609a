/*
 * Passes each prompt on to the shared message-box helpers or Qt's file dialogs, all over the one
 * parent window, and builds the text question as a small modal dialog.
 */
#include "WindowPrompts.h"

#include "platform/ui/MessageBoxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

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
    // Qt returns an empty string when the user cancels.
    return QFileDialog::getExistingDirectory(m_parent, caption);
}

QString WindowPrompts::chooseFile(const QString &caption, const QString &filter)
{
    // No start directory is given, so Qt picks its default.
    return QFileDialog::getOpenFileName(m_parent, caption, {}, filter);
}

QString WindowPrompts::askText(const QString &caption, const QString &label)
{
    // One edit and OK alone: closing the window is the way out.
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("TextQuestion"));
    dialog.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(label, &dialog));
    auto *edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    // Every way out but OK gives an empty string, so an empty answer and a closed window look
    // alike to the caller.
    return dialog.exec() == QDialog::Accepted ? edit->text() : QString();
}

} // namespace tavlo
