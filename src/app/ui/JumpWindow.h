#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlo {

// "Jump to track": the user types a track number of the playing playlist.
// The window only checks the number; the application selects and plays the row.
class JumpWindow : public QWidget {
    Q_OBJECT
public:
    // Entries of the language's message table the window shows.
    static constexpr int kInvalidNumberMessage = 10;
    static constexpr int kJumpedMessage = 11;

    // `count` gives the playing playlist's entry count when the user presses
    // the button: the playlist may have changed since the window opened.
    explicit JumpWindow(std::function<int()> count, QWidget *parent = nullptr);

    // Shows the window for the playing row `playingIndex` (from 0) of `count` entries.
    void open(int playingIndex, int count);

    QString labelText() const;

signals:
    // A valid number was entered: `row` counts from 0.
    void jumpRequested(int row);

private:
    void jump();
    void showCounts(const QString &lead, int number, int count);

    std::function<int()> m_count;
    QLabel *m_label = nullptr;
    QLineEdit *m_number = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace tavlo
