#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTreeView;

namespace tavlo {

class PlayQueue;

// The play queue window: the queued rows with Delete, Clear All, Move Up,
// Move Down and the "Suspend" check box. A view over the queue; the queue
// itself lives with the application.
class QueueWindow : public QWidget {
    Q_OBJECT
public:
    explicit QueueWindow(PlayQueue &queue, QWidget *parent = nullptr);

    QTreeView *list() const { return m_list; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *moveUpButton() const { return m_moveUp; }
    QPushButton *moveDownButton() const { return m_moveDown; }
    QCheckBox *suspendBox() const { return m_suspend; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<int> selectedRows() const;
    void deleteSelected();
    void move(bool up);
    void selectOnly(int row);

    PlayQueue &m_queue;
    QTreeView *m_list = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_moveUp = nullptr;
    QPushButton *m_moveDown = nullptr;
    QCheckBox *m_suspend = nullptr;
};

} // namespace tavlo
