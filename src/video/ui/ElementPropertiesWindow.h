#pragma once

#include <QDialog>
#include <QPointer>
#include <QVariant>

class QTableWidget;

namespace tavlo {

class Playercore;

// The settings of one element of the playing pipeline, listed and editable:
// what a filter's own property page offered.
class ElementPropertiesWindow : public QDialog {
    Q_OBJECT
public:
    ElementPropertiesWindow(Playercore &engine, const QString &element, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    void load();

    QPointer<Playercore> m_engine; // gone with the item it played
    QString m_element;
    QTableWidget *m_table = nullptr;
    QList<QPair<QString, QVariant>> m_values;
    bool m_loading = false;
};

} // namespace tavlo
