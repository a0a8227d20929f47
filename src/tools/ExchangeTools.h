#pragma once

#include "books/Book.h"
#include "ui/Effects.h"

#include <QObject>

class QMenu;

namespace jnh::tools {

// "导入…" and "导出…" on a book's grid menu: records from and to the formats the rest of the world
// uses, an import shown before it is written and written all or nothing.
class ExchangeTools : public QObject {
    Q_OBJECT

public:
    ExchangeTools(books::Book& book, QMenu& menu, ui::Effects& effects);

    void importFiles();
    void exportRecords();

private:
    books::Book& book_;
    ui::Effects& effects_;
};

} // namespace jnh::tools
