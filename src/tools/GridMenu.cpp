#include "tools/GridMenu.h"

#include <QHeaderView>
#include <QContextMenuEvent>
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
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
             || type == QEvent::MouseButtonDblClick)
            && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// A right-click into the cell editor open on the column (the current row's cell, once typed into or
// clicked again) asks for the column's menu too, not the editor's own edit menu.
class EditorMenuForwarder : public QObject {
public:
    EditorMenuForwarder(ui::DBGrid* grid, int column, QMenu* menu)
        : QObject(menu), grid_(grid), viewport_(grid->viewport()), column_(column), menu_(menu)
    {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport by the pointer kept: while the grid is being destroyed it is no grid any more.
        if (watched == viewport_) {
            // Cell editors are made as children of the viewport.
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType())
                    child->installEventFilter(this);
            }
            return false;
        }
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* editor = static_cast<QWidget*>(watched);
        const QPoint at = static_cast<QContextMenuEvent*>(event)->pos();
        if (column_ != kEveryColumn && grid_->columnAt(editor->mapTo(viewport_, at).x()) != column_)
            return false;
        menu_->popup(editor->mapToGlobal(at));
        return true;
    }

private:
    ui::DBGrid* grid_;
    QWidget* viewport_;
    int column_;
    QMenu* menu_;
};

} // namespace

QMenu* attachColumnMenu(ui::DBGrid* grid, int column, const QString& menuName)
{
    auto* menu = new QMenu(grid);
    menu->setObjectName(menuName);
    grid->viewport()->installEventFilter(new RightClickKeeper(menu));
    new EditorMenuForwarder(grid, column, menu);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu, [grid, column, menu](const QPoint& at) {
        if (column == kEveryColumn || grid->columnAt(at.x()) == column)
            menu->popup(grid->viewport()->mapToGlobal(at));
    });
    QObject::connect(grid->horizontalHeader(), &QWidget::customContextMenuRequested, menu,
                     [grid, column, menu](const QPoint& at) {
                         if (column == kEveryColumn || grid->horizontalHeader()->logicalIndexAt(at) == column)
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
