#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <initializer_list>

class QTreeView;
class QWidget;

namespace tavlo {

// A table whose column captions the language sets (through setHeaderData),
// counting the rows the view was last told of: the list behind it has
// already changed when its signals arrive.
class CaptionedTable : public QAbstractTableModel {
public:
    CaptionedTable(QStringList captions, QObject *parent)
        : QAbstractTableModel(parent), m_captions(std::move(captions))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_captions.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role) override;

protected:
    // The whole list changed: `rows` is its new length.
    void announceReset(int rows);
    void announceInserted(int first, int count, int rows);
    int m_rows = 0;

private:
    QStringList m_captions;
};

// A multi-select report list ("ListView1") over `model`, columns as wide as given.
QTreeView *makeReportList(QAbstractItemModel *model, std::initializer_list<int> widths, QWidget *parent = nullptr);

} // namespace tavlo
