#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace tavlo::test {

// Answers every message box that opens while it lives with OK, and keeps
// "text|caption" of each, so a test can run code that shows modal boxes.
class MessageBoxCatcher {
public:
    MessageBoxCatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_seen << box->text() + u'|' + box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        m_timer.start();
    }
    const QStringList &seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

} // namespace tavlo::test
