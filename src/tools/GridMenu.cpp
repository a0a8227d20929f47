#include "tools/GridMenu.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace jnh::tools {

namespace {

// Keeps right-clicks from moving the grid's current record: only the menu answers them.
class RightClickKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QMenu* attachColumnMenu(ui::DBGrid* grid, int column, const QString& menuName)
{
    auto* menu = new QMenu(grid);
    menu->setObjectName(menuName);
    grid->viewport()->installEventFilter(new RightClickKeeper(menu));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu, [grid, column, menu](const QPoint& at) {
        if (grid->columnAt(at.x()) == column)
            menu->popup(grid->viewport()->mapToGlobal(at));
    });
    QObject::connect(grid->horizontalHeader(), &QWidget::customContextMenuRequested, menu,
                     [grid, column, menu](const QPoint& at) {
                         if (grid->horizontalHeader()->logicalIndexAt(at) == column)
                             menu->popup(grid->horizontalHeader()->mapToGlobal(at));
                     });
    return menu;
}

QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    return action;
}

} // namespace jnh::tools
