#pragma once

#include <QWidget>

class QPushButton;
class QSpinBox;

namespace tavlo {

// How many seconds each newly started item waits, paused, before it plays.
// The value lives only while the program runs.
class AddSilenceWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxSeconds = 3600;

    explicit AddSilenceWindow(QWidget *parent = nullptr);

    int seconds() const;

private:
    QSpinBox *m_seconds = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace tavlo
