#pragma once

#include "platform/ui/PanelWindow.h"

namespace tavlo {

// "Explorer": the folder pane in a window of its own (View ▸ Show ▸ Explorer).
class ExplorerWindow : public PanelWindow {
    Q_OBJECT
public:
    explicit ExplorerWindow(QWidget *parent = nullptr)
        : PanelWindow(QStringLiteral("TForm36"), QStringLiteral("Explorer"), {300, 500}, Qt::Tool, parent)
    {
    }
};

} // namespace tavlo
