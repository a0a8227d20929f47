#include "tools/HistoryTools.h"

#include "tools/GridMenu.h"
#include "tools/RecycleBinDialog.h"
#include "ui/Guarded.h"

#include <QAction>
#include <QMenu>

namespace jnh::tools {

HistoryTools::HistoryTools(books::Book& book, QMenu& menu, ui::Effects& effects)
    : QObject(&book), book_(book), effects_(effects)
{
    QWidget* grid = book_.page().grid;
    menu.addSeparator();
    undo_ = addMenuItem(&menu, QStringLiteral("menu_chx"), QStringLiteral("撤消"));
    redo_ = addMenuItem(&menu, QStringLiteral("menu_chz"), QStringLiteral("重做"));
    QAction* bin = addMenuItem(&menu, QStringLiteral("menu_hsz"), QStringLiteral("回收站…"));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Anywhere on the book's page: on the grid, or on a button just clicked. A cell editor and a
    // text box take the keys for their own typing first.
    for (QAction* action : {undo_, redo_}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        book_.page().addAction(action);
    }
    ui::connectGuarded(undo_, &QAction::triggered, this, effects_, grid, [this] { undo(); });
    ui::connectGuarded(redo_, &QAction::triggered, this, effects_, grid, [this] { redo(); });
    ui::connectGuarded(bin, &QAction::triggered, this, effects_, grid, [this] { openBin(); });
    connect(&book_.history(), &books::RecordHistory::changed, this, &HistoryTools::showNames);
    // The shortcuts stay on while nothing is to be done, so that Ctrl+Z never reaches another control.
    connect(&menu, &QMenu::aboutToShow, this, [this] {
        undo_->setEnabled(book_.history().canUndo());
        redo_->setEnabled(book_.history().canRedo());
    });
    connect(&menu, &QMenu::aboutToHide, this, [this] {
        undo_->setEnabled(true);
        redo_->setEnabled(true);
    });
    showNames();
}

void HistoryTools::showNames()
{
    const books::RecordHistory& history = book_.history();
    undo_->setText(history.canUndo() ? QStringLiteral("撤消 ") + history.undoName() : QStringLiteral("撤消"));
    redo_->setText(history.canRedo() ? QStringLiteral("重做 ") + history.redoName() : QStringLiteral("重做"));
}

void HistoryTools::show(std::optional<qint64> key)
{
    // Under the search of a group the flags follow the records written, as after a save.
    book_.afterPost();
    if (key && !book_.cursors().records.moveToKey(*key))
        book_.showRecord(*key);
    book_.page().grid->setFocus();
}

void HistoryTools::undo()
{
    if (book_.history().canUndo() || book_.cursors().records.isModified())
        show(book_.history().undo());
}

void HistoryTools::redo()
{
    if (book_.history().canRedo())
        show(book_.history().redo());
}

RecycleBinDialog* HistoryTools::openBin()
{
    if (!bin_) {
        book_.cursors().records.endEdit();
        bin_ = new RecycleBinDialog(book_, effects_, book_.page().window());
        bin_->setAttribute(Qt::WA_DeleteOnClose);
    }
    bin_->show();
    bin_->raise();
    bin_->activateWindow();
    return bin_;
}

} // namespace jnh::tools
