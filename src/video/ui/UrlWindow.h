#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavlo {

// "Enter URL": one address to play. OK asks for it to play when the text is
// not empty; whoever plays it closes the window once it started, so a
// failed address stays here to be corrected. Cancel closes.
class UrlWindow : public QDialog {
    Q_OBJECT
public:
    explicit UrlWindow(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void playRequested(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace tavlo
