// The text question the windows ask (a new folder's name): one edit and OK.
#include "app/ui/WindowPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavlo;

namespace {
// Answers the question once it shows: types `text` and presses OK, or closes it.
void answerWhenShown(const QString &text, bool ok)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text, ok] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "TextQuestion" || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        EXPECT_EQ(buttons->buttons().size(), 1);
        dialog->findChild<QLineEdit *>()->setText(text);
        if (ok)
            buttons->button(QDialogButtonBox::Ok)->click();
        else
            dialog->close();
    });
    timer->start();
}
} // namespace

TEST(WindowPrompts, AskTextGivesWhatWasTypedOnOkAndNothingWhenClosed)
{
    WindowPrompts prompts(nullptr);
    answerWhenShown("Neue Lieder", true);
    EXPECT_EQ(prompts.askText("New Folder", "Folder name:"), "Neue Lieder");
    answerWhenShown("Verworfen", false);
    EXPECT_EQ(prompts.askText("New Folder", "Folder name:"), QString());
}
