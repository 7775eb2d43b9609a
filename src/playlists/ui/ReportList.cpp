/*
 * Shared pieces of the list windows. CaptionedTable is a flat model whose column count is its
 * caption list and whose row count changes only through the announce calls. makeReportList builds
 * a read-only, multi-select, whole-row tree view over a model.
 */
#include "ReportList.h"

#include <QHeaderView>
#include <QTreeView>

namespace tavlo {

QVariant CaptionedTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_captions.size())
        return {};
    return m_captions[section];
}

bool CaptionedTable::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    // Only existing horizontal captions can be replaced; the column count never changes here.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_captions.size())
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void CaptionedTable::announceReset(int rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void CaptionedTable::announceInserted(int first, int count, int rows)
{
    // With no rows there is nothing to announce, and beginInsertRows would get a last row below
    // the first.
    if (count <= 0)
        return;
    beginInsertRows({}, first, first + count - 1);
    m_rows = rows;
    endInsertRows();
}

QTreeView *makeReportList(QAbstractItemModel *model, std::initializer_list<int> widths, QWidget *parent)
{
    auto *list = new QTreeView(parent);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list takes ownership, so the model is deleted with it whatever its parent was.
    model->setParent(list);
    list->setModel(model);
    list->header()->setStretchLastSection(false);
    int column = 0;
    for (int width : widths)
        list->setColumnWidth(column++, width);
    return list;
}

} // namespace tavlo
