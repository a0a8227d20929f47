#pragma once

#include "books/Book.h"
#include "exchange/BookExchange.h"
#include "ui/Effects.h"

#include <QFutureWatcherBase>
#include <QObject>

class QMenu;

namespace jnh::tools {

// "导入…" and "导出…" on a book's grid menu: records from and to the formats the rest of the world
// uses, an import shown before it is written and written all or nothing.
class ExchangeTools : public QObject {
    Q_OBJECT

public:
    ExchangeTools(books::Book& book, QMenu& menu, ui::Effects& effects);
    ~ExchangeTools() override;

    // Each returns at once: the files are read, or the records written out, behind the window,
    // followed by a box with "取消"; the rest follows when that work is done.
    void importFiles();
    void exportRecords();
    // Whether an import or export is under way behind the window (one at a time).
    bool isBusy() const { return running_ != nullptr; }

private:
    template <class Result, class Work, class Then> void runBehindTheWindow(const QString& label, Work work, Then then);
    void importPlanned(const exchange::ImportPlan& plan);

    books::Book& book_;
    ui::Effects& effects_;
    QFutureWatcherBase* running_ = nullptr;
};

} // namespace jnh::tools
