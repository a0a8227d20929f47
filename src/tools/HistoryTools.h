#pragma once

#include "books/Book.h"
#include "ui/Effects.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;

namespace jnh::tools {

class RecycleBinDialog;

// "撤消", "重做" and "回收站…" on a book's grid menu. Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z, work on the
// book's page; a cell editor or a text box keeps them for its own typing.
class HistoryTools : public QObject {
    Q_OBJECT

public:
    HistoryTools(books::Book& book, QMenu& menu, ui::Effects& effects);

    void undo();
    void redo();
    // The book's bin, one window a book, brought to the front when it is open already.
    RecycleBinDialog* openBin();

private:
    void showNames();
    void show(std::optional<qint64> key);

    books::Book& book_;
    ui::Effects& effects_;
    QAction* undo_;
    QAction* redo_;
    QPointer<RecycleBinDialog> bin_;
};

} // namespace jnh::tools
