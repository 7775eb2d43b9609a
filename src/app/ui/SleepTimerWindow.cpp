/*
 * A window for editing a SleepTimer: the action, the trigger, a time in three two-digit fields or
 * a track count, and what to play, either a playlist entry or a file. Every edit goes straight to
 * the timer. The timer's controlsChanged and timeChanged signals drive showControls and showTime,
 * which set the widgets back from the model, with signals blocked where a set would echo back.
 * Three helpers support it: TimeDigitsEdit is an overwrite-style digit field, RefreshingComboBox
 * refills its list before opening, and PathBox takes a local file dropped on it.
 */
#include "app/ui/SleepTimerWindow.h"

#include "app/SleepTimer.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>

namespace tavlo {

namespace {

using Action = SleepTimer::Action;
using Trigger = SleepTimer::Trigger;
using PlaySource = SleepTimer::PlaySource;

// The caption for None is an empty string.
QString triggerCaption(Trigger trigger)
{
    switch (trigger) {
    case Trigger::TimeElapsed:
        return QStringLiteral("On time elapsed");
    case Trigger::AtTime:
        return QStringLiteral("At given time");
    case Trigger::PlaylistFinished:
        return QStringLiteral("On playlist finished");
    case Trigger::AfterTracks:
        return QStringLiteral("After x track(s)");
    case Trigger::None:
        break;
    }
    return {};
}

// A list filled from the model each time it opens, so it shows the playlists as they are now.
class RefreshingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;

    // The callback runs before the base class opens the list, so the list shows fresh items.
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The path of a file dragged from the playlist, the folder tree or a file manager.
QString droppedPath(const QMimeData *data)
{
    if (!data)
        return {};
    // The first local-file URL wins; URLs that are not local files are skipped.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    if (!data->hasText())
        return {};
    const QString line = data->text().section(u'\n', 0, 0).trimmed();
    const QUrl url(line);
    return url.isLocalFile() ? url.toLocalFile() : (line.startsWith(u'/') ? line : QString());
}

class PathBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(const QString &)> onDropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { judge(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { judge(event); }
    void dropEvent(QDropEvent *event) override
    {
        // A drop without a path is refused. setText does not emit textEdited, so the callback
        // tells the timer about the new file.
        const QString path = droppedPath(event->mimeData());
        if (path.isEmpty()) {
            event->ignore();
            return;
        }
        setText(path);
        if (onDropped)
            onDropped(path);
        event->acceptProposedAction();
    }

private:
    // The same test on enter and on move, so the cursor shows a refusal for drags that carry no
    // path.
    static void judge(QDragMoveEvent *event)
    {
        if (droppedPath(event->mimeData()).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
    }
};

} // namespace

TimeDigitsEdit::TimeDigitsEdit(int maximum, QWidget *parent) : QLineEdit(parent), m_maximum(maximum)
{
    // Always two characters, starting at "00" with the cursor on the tens digit.
    setMaxLength(2);
    setText(QStringLiteral("00"));
    setCursorPosition(0);
    setAlignment(Qt::AlignCenter);
    // Only typed digits change the value: no pasting, dropping or undo.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
}

void TimeDigitsEdit::setValue(int value)
{
    // Zero-padded, so 7 shows as "07". Unchanged text returns early so the cursor is not disturbed
    // while typing; otherwise the cursor is put back after setText moves it to the end.
    const QString text = QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    if (text == this->text())
        return;
    const int cursor = cursorPosition();
    setText(text);
    setCursorPosition(cursor);
}

void TimeDigitsEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // The cursor only stands before the tens digit (0) or the units digit (1).
    case Qt::Key_Left:
    case Qt::Key_Home:
        setCursorPosition(0);
        return;
    case Qt::Key_Right:
    case Qt::Key_End:
        setCursorPosition(1);
        return;
    // Deleting is ignored, so the field always holds two digits.
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return;
    default:
        break;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Paste, cut and undo would change the value behind the digit rules;
        // other shortcuts are the window's.
        QWidget::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9') {
        typeDigit(typed[0].unicode() - u'0');
        return;
    }
    // Other printable text is swallowed.
    if (!typed.isEmpty() && typed[0].isPrint())
        return;
    // Tab, Return and Escape are the window's.
    QWidget::keyPressEvent(event);
}

void TimeDigitsEdit::typeDigit(int digit)
{
    // A selection starts at its start; otherwise the cursor is capped at 1, so with the cursor at
    // the end (2) the next digit replaces the units.
    const int position = hasSelectedText() ? selectionStart() : std::min(cursorPosition(), 1);
    const int tens = value() / 10;
    const int units = value() % 10;
    int next = 0;
    if (position == 0) {
        // A tens digit over the maximum beeps, and the units are clipped to fit: with a maximum of
        // 23 and "09", typing 2 gives 20 + min(9, 3) = 23, while typing 3 beeps because 30 > 23.
        if (digit * 10 > m_maximum) {
            QApplication::beep();
            return;
        }
        next = digit * 10 + std::min(units, m_maximum - digit * 10);
    } else {
        // With a maximum of 23 and tens 2, typing 5 beeps because 25 > 23.
        if (tens * 10 + digit > m_maximum) {
            QApplication::beep();
            return;
        }
        next = tens * 10 + digit;
    }
    setText(QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0')));
    // After the tens digit the cursor moves to the units; after the units, focus jumps to the next
    // field's tens digit, or stays at the end in the last field.
    if (position == 0) {
        setCursorPosition(1);
    } else if (m_next) {
        setCursorPosition(2);
        m_next->setCursorPosition(0);
        m_next->setFocus(Qt::OtherFocusReason);
    } else {
        setCursorPosition(2);
    }
    // Emitted only for typed digits, not from setValue, so time set from the model does not feed
    // back into it.
    emit valueEdited(next);
}

SleepTimerWindow::SleepTimerWindow(SleepTimer &timer, QWidget *parent) : QWidget(parent), m_timer(timer)
{
    setObjectName(QStringLiteral("TForm12"));
    setWindowTitle(QStringLiteral("Timer"));
    setWindowFlag(Qt::Window);

    auto *actionLabel = new QLabel(QStringLiteral("Acton"), this);
    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("ActionList"));
    // The item index is cast straight to Action and back, so this order must match Action's
    // values.
    m_action->addItems({QStringLiteral("[Disabled]"), QStringLiteral("Close the program"),
                        QStringLiteral("Shutdown the computer"), QStringLiteral("Start playing"),
                        QStringLiteral("Stop playing")});
    actionLabel->setBuddy(m_action);

    m_trigger = new QComboBox(this);
    m_trigger->setObjectName(QStringLiteral("TriggerList"));

    m_timeFields = new QWidget(this);
    // Maxima of 23 and 59. The fields are chained so typing runs from hours to minutes to seconds.
    m_hours = new TimeDigitsEdit(23, m_timeFields);
    m_hours->setObjectName(QStringLiteral("HoursEdit"));
    m_minutes = new TimeDigitsEdit(59, m_timeFields);
    m_minutes->setObjectName(QStringLiteral("MinutesEdit"));
    m_seconds = new TimeDigitsEdit(59, m_timeFields);
    m_seconds->setObjectName(QStringLiteral("SecondsEdit"));
    m_hours->setNext(m_minutes);
    m_minutes->setNext(m_seconds);
    auto *timeRow = new QHBoxLayout(m_timeFields);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(m_hours);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), m_timeFields));
    timeRow->addWidget(m_minutes);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), m_timeFields));
    timeRow->addWidget(m_seconds);
    timeRow->addStretch();

    m_trackCount = new QSpinBox(this);
    m_trackCount->setObjectName(QStringLiteral("TrackCount"));
    // At least one track.
    m_trackCount->setRange(1, int(SleepTimer::MaxTrackCount));

    m_playPlaylist = new QRadioButton(QStringLiteral("Play playlist"), this);
    m_playPlaylist->setObjectName(QStringLiteral("PlayPlaylist"));
    m_playFile = new QRadioButton(QStringLiteral("Play file"), this);
    m_playFile->setObjectName(QStringLiteral("PlayFile"));
    // The model decides which is checked, and it may be neither.
    m_playPlaylist->setAutoExclusive(false);
    m_playFile->setAutoExclusive(false);

    auto *playlists = new RefreshingComboBox(this);
    playlists->beforePopup = [this] { refillPlaylists(); };
    m_playlists = playlists;
    m_playlists->setObjectName(QStringLiteral("PlaylistList"));
    auto *entries = new RefreshingComboBox(this);
    entries->beforePopup = [this] { refillEntries(); };
    m_entries = entries;
    m_entries->setObjectName(QStringLiteral("EntryList"));
    m_entries->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_entries->setMinimumContentsLength(20);

    auto *path = new PathBox(this);
    path->onDropped = [this](const QString &dropped) { m_timer.setPlayFile(dropped); };
    m_path = path;
    m_path->setObjectName(QStringLiteral("PathEdit"));
    m_path->setAcceptDrops(true);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));

    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("ApplyButton"));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("StopButton"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(actionLabel, 0, 0);
    grid->addWidget(m_action, 0, 1, 1, 3);
    grid->addWidget(m_trigger, 1, 1, 1, 3);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(m_timeFields);
    countRow->addWidget(m_trackCount);
    countRow->addStretch();
    grid->addLayout(countRow, 2, 1, 1, 3);
    grid->addWidget(m_playPlaylist, 3, 0);
    grid->addWidget(m_playlists, 3, 1);
    grid->addWidget(m_entries, 3, 2, 1, 2);
    grid->addWidget(m_playFile, 4, 0);
    grid->addWidget(m_path, 4, 1, 1, 2);
    grid->addWidget(m_browse, 4, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_stop);
    grid->addLayout(buttons, 5, 0, 1, 4);

    connect(m_action, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_timer.setAction(Action(std::max(index, 0))); });
    const auto chooseTrigger = [this](int index) {
        // Each item carries its Trigger as data, so the index goes through itemData rather than
        // being cast; -1 becomes None.
        m_timer.setTrigger(index < 0 ? Trigger::None : Trigger(m_trigger->itemData(index).toInt()));
    };
    connect(m_trigger, &QComboBox::currentIndexChanged, this, chooseTrigger);
    // Picking "At given time" again takes the time of day again.
    connect(m_trigger, &QComboBox::activated, this, chooseTrigger);
    // An edit in any field sends all three values.
    for (TimeDigitsEdit *field : {m_hours, m_minutes, m_seconds})
        connect(field, &TimeDigitsEdit::valueEdited, this, &SleepTimerWindow::editTime);
    connect(m_trackCount, &QSpinBox::valueChanged, this, [this](int count) { m_timer.setTrackCount(count); });
    connect(m_playPlaylist, &QRadioButton::clicked, this, [this] {
        m_timer.setPlaySource(PlaySource::Playlist);
        // Refilled so the list shows the playlists as they are when this source is chosen.
        refillPlaylists();
    });
    connect(m_playFile, &QRadioButton::clicked, this, [this] { m_timer.setPlaySource(PlaySource::File); });
    connect(m_playlists, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Picking a playlist refills the entry list for it.
        m_timer.choosePlaylist(index);
        refillEntries();
    });
    connect(m_entries, &QComboBox::currentIndexChanged, this, [this](int index) { m_timer.chooseEntry(index); });
    // textEdited fires only on user edits, so the model's setText calls do not come back to the
    // timer.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString &text) { m_timer.setPlayFile(text); });
    connect(m_browse, &QPushButton::clicked, this, &SleepTimerWindow::browse);
    connect(m_apply, &QPushButton::clicked, this, [this] { m_timer.apply(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_timer.stop(); });

    connect(&m_timer, &SleepTimer::controlsChanged, this, &SleepTimerWindow::showControls);
    connect(&m_timer, &SleepTimer::timeChanged, this, &SleepTimerWindow::showTime);

    // The widgets start from the timer's current state.
    m_trackCount->setValue(int(m_timer.trackCount()));
    m_path->setText(m_timer.playFile());
    showTime();
    showControls();
}

void SleepTimerWindow::showControls()
{
    {
        // Blocked, so setting the index does not call setAction back.
        const QSignalBlocker block(m_action);
        m_action->setCurrentIndex(int(m_timer.action()));
    }
    {
        const QSignalBlocker block(m_trigger);
        const std::vector<Trigger> offered = m_timer.offeredTriggers();
        // The list keeps its four captions while it is disabled, as it shows them.
        const std::vector<Trigger> shown = offered.empty() ? std::vector<Trigger>{Trigger::TimeElapsed, Trigger::AtTime,
                                                                                  Trigger::PlaylistFinished,
                                                                                  Trigger::AfterTracks}
                                                           : offered;
        // The list is rebuilt only when the number of triggers changes; clearing it inside the
        // blocker sends no index change.
        if (m_trigger->count() != int(shown.size())) {
            m_trigger->clear();
            for (Trigger t : shown)
                m_trigger->addItem(triggerCaption(t), int(t));
        }
        // findData gives -1 for a trigger not in the list, such as None, which leaves nothing
        // selected.
        m_trigger->setCurrentIndex(m_trigger->findData(int(m_timer.trigger())));
        m_trigger->setEnabled(m_timer.triggerEnabled());
    }
    // AfterTracks shows the track count in place of the time fields.
    const bool countsTracks = m_timer.trigger() == Trigger::AfterTracks;
    m_timeFields->setVisible(!countsTracks);
    m_trackCount->setVisible(countsTracks);

    const bool choices = m_timer.playChoicesEnabled();
    const PlaySource source = m_timer.playSource();
    m_playPlaylist->setEnabled(choices);
    m_playFile->setEnabled(choices);
    // Both can be unchecked, since auto-exclusivity is off.
    m_playPlaylist->setChecked(source == PlaySource::Playlist);
    m_playFile->setChecked(source == PlaySource::File);
    m_playlists->setEnabled(choices && source == PlaySource::Playlist);
    m_entries->setEnabled(choices && source == PlaySource::Playlist);
    m_path->setEnabled(choices && source == PlaySource::File);
    m_browse->setEnabled(choices && source == PlaySource::File);

    m_apply->setEnabled(m_timer.canApply());
    m_stop->setEnabled(m_timer.canStop());
}

void SleepTimerWindow::showTime()
{
    m_hours->setValue(m_timer.hours());
    m_minutes->setValue(m_timer.minutes());
    m_seconds->setValue(m_timer.seconds());
}

void SleepTimerWindow::editTime()
{
    m_timer.setTime(m_hours->value(), m_minutes->value(), m_seconds->value());
}

void SleepTimerWindow::refillPlaylists()
{
    // Blocked, so the refill's index changes do not call choosePlaylist or refill the entries.
    const QSignalBlocker block(m_playlists);
    m_playlists->clear();
    m_playlists->addItems(m_timer.playlistCaptions());
    m_playlists->setCurrentIndex(m_timer.chosenPlaylist());
}

void SleepTimerWindow::refillEntries()
{
    const QSignalBlocker block(m_entries);
    m_entries->clear();
    m_entries->addItems(m_timer.entryCaptions());
    m_entries->setCurrentIndex(m_timer.chosenEntry());
}

void SleepTimerWindow::browse()
{
    // m_chooseFile is used when set; otherwise a standard open dialog. Cancelling returns an empty
    // path and leaves the field as it was.
    const QString path = m_chooseFile ? m_chooseFile() : QFileDialog::getOpenFileName(this);
    if (path.isEmpty())
        return;
    m_path->setText(path);
    // setText does not emit textEdited, so the file is passed to the timer here.
    m_timer.setPlayFile(path);
}

} // namespace tavlo
