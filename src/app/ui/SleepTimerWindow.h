#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tavlo {

class SleepTimer;

// A two-digit part of a time (hours, minutes or seconds), typed over one
// digit at a time: a digit replaces the one at the cursor, Left and Right
// move between the two, Backspace and Delete do nothing, and the second
// digit hands over to the next field. Only values up to `maximum` can be
// typed (23 for hours: a leading 2 takes at most 3 after it).
class TimeDigitsEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeDigitsEdit(int maximum, QWidget *parent = nullptr);

    int value() const { return text().toInt(); }
    // Shows `value` with two digits; the cursor stays where it was.
    void setValue(int value);
    // Where typing goes on after the second digit.
    void setNext(TimeDigitsEdit *next) { m_next = next; }

signals:
    void valueEdited(int value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void typeDigit(int digit);

    const int m_maximum;
    TimeDigitsEdit *m_next = nullptr;
};

// The timer window: the action, the trigger, the time or the track count,
// what to play, "Apply" and "Stop". A view of SleepTimer, which must outlive it.
class SleepTimerWindow : public QWidget {
    Q_OBJECT
public:
    explicit SleepTimerWindow(SleepTimer &timer, QWidget *parent = nullptr);

    // "..." asks this for a file to play (the application gives the main
    // window's open-file dialog); an empty answer changes nothing.
    void setFileChooser(std::function<QString()> choose) { m_chooseFile = std::move(choose); }

private:
    void showControls();
    void showTime();
    void refillPlaylists();
    void refillEntries();
    void editTime();
    void browse();

    SleepTimer &m_timer;
    std::function<QString()> m_chooseFile;
    QComboBox *m_action = nullptr;
    QComboBox *m_trigger = nullptr;
    QWidget *m_timeFields = nullptr;
    TimeDigitsEdit *m_hours = nullptr;
    TimeDigitsEdit *m_minutes = nullptr;
    TimeDigitsEdit *m_seconds = nullptr;
    QSpinBox *m_trackCount = nullptr;
    QRadioButton *m_playPlaylist = nullptr;
    QRadioButton *m_playFile = nullptr;
    QComboBox *m_playlists = nullptr;
    QComboBox *m_entries = nullptr;
    QLineEdit *m_path = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_stop = nullptr;
};

} // namespace tavlo
