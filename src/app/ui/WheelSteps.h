#pragma once

#include <QObject>

class QWidget;

namespace tavlo {

// Turns the wheel over a widget into whole steps, one per notch, in place of
// what the widget would do with it (a slider would move by its own step).
// High-resolution wheels send parts of a notch; they add up.
class WheelSteps : public QObject {
    Q_OBJECT
public:
    explicit WheelSteps(QWidget *watched);

signals:
    // `up`: the wheel turned away from the user.
    void stepped(bool up);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_pending = 0;
};

} // namespace tavlo
