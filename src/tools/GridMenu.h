#pragma once

#include "ui/DBGrid.h"

#include <QMenu>

namespace jnh::tools {

// A pop-up menu on one column of a grid, title included; a right-click does not move the current
// record. The menu and its items carry their documented names.
QMenu* attachColumnMenu(ui::DBGrid* grid, int column, const QString& menuName);
// The same on every column of the grid.
inline constexpr int kEveryColumn = -1;
inline QMenu* attachGridMenu(ui::DBGrid* grid, const QString& menuName)
{
    return attachColumnMenu(grid, kEveryColumn, menuName);
}

// Adds an item named as documented.
QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption);

} // namespace jnh::tools
