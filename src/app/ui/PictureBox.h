#pragma once

#include <QPixmap>
#include <QWidget>

namespace tavlo {

// Shows a picture as large as fits, keeping its proportions; unlike a label
// it never forces its own size on the pane it sits in.
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }
    QSize sizeHint() const override { return {100, 100}; }
    QSize minimumSizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

} // namespace tavlo
