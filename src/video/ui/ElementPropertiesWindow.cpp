/*
 * Shows one element's properties as a two-column table read from the engine. Editing a value cell
 * converts the text to the type last read for that row, hands it to the engine, and reloads the
 * whole table, so the cell ends up showing what the element holds.
 */
#include "ElementPropertiesWindow.h"

#include "video/Playercore.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavlo {

ElementPropertiesWindow::ElementPropertiesWindow(Playercore &engine, const QString &element, QWidget *parent)
    : QDialog(parent), m_engine(&engine), m_element(element)
{
    setObjectName(QStringLiteral("FilterProperties"));
    setWindowTitle(element);
    resize(460, 420);
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);

    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // load() fills cells and so fires itemChanged itself; m_loading keeps that from counting
        // as an edit, and edits to the name column are ignored.
        if (m_loading || item->column() != 1 || !m_engine)
            return;
        const QString property = m_table->item(item->row(), 0)->text();
        // The text becomes a value of the property's own type; a value the
        // element refuses goes back to what it holds.
        QVariant value(item->text());
        const QVariant current = m_values.value(item->row()).second;
        const bool textual = current.typeId() == QMetaType::QString || current.typeId() == QMetaType::QStringList;
        // Values read as text are sent as the raw text; others are sent only when the text
        // converts, so "abc" for an integer property sets nothing and the reload shows the old
        // value.
        if (textual || (current.isValid() && value.convert(current.metaType())))
            m_engine->setElementProperty(m_element, property, value);
        load();
    });
    load();
}

void ElementPropertiesWindow::load()
{
    m_loading = true;
    m_values = m_engine ? m_engine->elementProperties(m_element) : QList<QPair<QString, QVariant>>();
    const auto &properties = m_values;
    m_table->setRowCount(int(properties.size()));
    for (int row = 0; row < properties.size(); ++row) {
        auto *name = new QTableWidgetItem(properties[row].first);
        // Enabled but not editable, so only the value column takes edits.
        name->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, 0, name);
        const QVariant value = properties[row].second;
        m_table->setItem(row, 1,
                         new QTableWidgetItem(value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                                                         : value.toString()));
    }
    m_table->resizeColumnToContents(0);
    m_loading = false;
}

} // namespace tavlo
