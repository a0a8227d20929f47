/*
 * Puts the import and export entries on a book's grid menu and carries both out. An entry first
 * asks for what it needs on the window's side, then hands the slow part to runBehindTheWindow,
 * whose work opens a database connection of its own and whose ending gets the result, or nothing
 * after a cancel. An import has two stages: importFiles has a plan made, and importPlanned shows
 * it and writes it. running_ holds the watcher of the work under way, and both entries return
 * while it is set. Typed edits must be saved and pending writes finished before the second
 * connection reads, or the plan or export would miss them.
 */
#include "tools/ExchangeTools.h"

#include "exchange/ExchangeError.h"
#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "tools/ExchangeDialogs.h"
#include "tools/GridMenu.h"
#include "ui/DBControls.h"
#include "ui/DBGrid.h"
#include "ui/Guarded.h"
#include "ui/WaitCursor.h"
#include "ui/BehindTheWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <exception>
#include <memory>
#include <optional>

namespace jnh::tools {

using store::tables::kContact;
using store::tables::kKnowledge;
using store::tables::kMemo;

namespace {

// Picks the formats by the book's table. A table without a branch here falls through to the
// bookmark format at the end, so a new kind of book needs its own branch. Extensions are given
// without the dot because exportRecords puts it in itself.
std::vector<ExportDialog::Choice> exportChoices(const QString& table)
{
    using exchange::Format;
    if (table == kContact)
        return {
            {Format::VCard, false, QStringLiteral("vCard 名片（.vcf，手机和邮件程序都能读）"), QStringLiteral("vcf")},
            {Format::Csv, false, QStringLiteral("CSV 表格（.csv）"), QStringLiteral("csv")}};
    if (table == kMemo)
        return {{Format::ICalendar, false, QStringLiteral("iCalendar 日历（.ics）"), QStringLiteral("ics")},
                {Format::Csv, false, QStringLiteral("CSV 表格（.csv）"), QStringLiteral("csv")}};
    // Both choices have the same format; toFolder decides whether a folder or a file is asked for,
    // and only the resulting path reaches the export.
    if (table == kKnowledge)
        return {{Format::Markdown, true, QStringLiteral("每条一个 Markdown 文件（选择文件夹）"), QString()},
                {Format::Markdown, false, QStringLiteral("全部在一个 Markdown 文件（.md）"), QStringLiteral("md")}};
    return {
        {Format::Bookmarks, false, QStringLiteral("书签 HTML（.html，所有浏览器都能导入）"), QStringLiteral("html")}};
}

// Progress reported through the promise; false once "取消" was pressed.
exchange::Progress reportTo(QPromise<void>& promise)
{
    // The function refers to the promise and must not outlive the work that was given it. With 50
    // of 200 done, the range becomes 0 to 200 and the value 50.
    return [&promise](int done, int total) {
        promise.setProgressRange(0, total);
        promise.setProgressValue(done);
        return !promise.isCanceled();
    };
}

} // namespace

// The menu is the parent, so these tools are deleted together with it; the book and the effects
// are only referred to and must live longer.
ExchangeTools::ExchangeTools(books::Book& book, QMenu& menu, ui::Effects& effects)
    : QObject(&menu), book_(book), effects_(effects)
{
    // In an empty menu a separator would stand above the first item.
    if (!menu.isEmpty())
        menu.addSeparator();
    QWidget* page = &book_.page();
    ui::connectGuarded(addMenuItem(&menu, QStringLiteral("menu_dr"), QStringLiteral("导入…")), &QAction::triggered,
                       this, effects_, page, [this] { importFiles(); });
    ui::connectGuarded(addMenuItem(&menu, QStringLiteral("menu_dc"), QStringLiteral("导出…")), &QAction::triggered,
                       this, effects_, page, [this] { exportRecords(); });
}

ExchangeTools::~ExchangeTools()
{
    // Work still behind the window stops before what it reports to is gone.
    if (running_) {
        // Cancelling only raises a flag, which the work sees at its next progress report, so the
        // wait can last until then or until the work ends.
        running_->cancel();
        running_->waitForFinished();
    }
}

// Result appears in no parameter and so has to be named at the call; the ending receives it as an
// optional that is empty after a cancel.
template <class Result, class Work, class Then>
void ExchangeTools::runBehindTheWindow(const QString& label, Work work, Then then)
{
    QFutureWatcher<void>* watcher = ui::runBehindTheWindow<Result, exchange::Cancelled>(
        *this, *book_.page().window(), effects_, book_.page().grid, label, std::move(work),
        std::move(then)); // with nothing when stopped by "取消"
    // Stays set while the ending runs, so an import or export chosen while importPlanned's dialog
    // is open is refused.
    running_ = watcher;
    // After the work's own ending (and its error box, if any): another may start.
    connect(watcher, &QFutureWatcherBase::finished, this, [this] { running_ = nullptr; });
}

void ExchangeTools::importFiles()
{
    if (running_)
        return;
    store::TableCursor& records = book_.cursors().records;
    records.endEdit(); // what was typed is saved first
    const QString table = book_.spec().recordTable;
    const QString caption = book_.spec().caption;
    QWidget* grid = book_.page().grid;
    const QStringList files = effects_.chooseOpenFiles(
        grid, QStringLiteral("导入到“%1”").arg(caption),
        QStringLiteral("%1能导入的文件 (%2)").arg(caption, exchange::importPatterns(table).join(QLatin1Char(' '))));
    if (files.isEmpty())
        return;
    store::Database& db = *records.database();
    db.waitForWritesBehind(); // the plan sees every record saved
    // The files are read and planned behind the window; the records go in on the window's own
    // connection, in one transaction.
    runBehindTheWindow<exchange::ImportPlan>(
        QStringLiteral("正在读取要导入的文件…"),
        [open = db.opener(), table, files](QPromise<void>& promise) {
            // The work uses its own copies of the table name and file list and never touches book_
            // or its cursors, which stay with the window.
            exchange::ReadResult read = exchange::readFiles(table, files, reportTo(promise));
            // Opened only once the files are read, so reading that ends in an exception opens no
            // connection.
            const std::unique_ptr<store::Database> reader = open();
            return exchange::planImport(*reader, table, std::move(read));
        },
        [this](std::optional<exchange::ImportPlan> plan) {
            // Nothing can have been written at this point, since writing starts only in
            // importPlanned.
            if (!plan) {
                effects_.showInformation(book_.page().grid, QStringLiteral("导入已取消，没有写入任何记录。"));
                return;
            }
            importPlanned(*plan);
        });
}

void ExchangeTools::importPlanned(const exchange::ImportPlan& plan)
{
    store::TableCursor& records = book_.cursors().records;
    const QString table = book_.spec().recordTable;
    const QString caption = book_.spec().caption;
    QWidget* grid = book_.page().grid;
    store::Database& db = *records.database();
    records.endEdit(); // typed meanwhile

    // Into the chosen group, or the first other one when 全部 is chosen.
    std::vector<exchange::BookGroup> groups;
    store::TableCursor& recordGroups = book_.cursors().recordGroups;
    const int nameColumn = recordGroups.columnIndex(store::kGroupColumn);
    const int keyColumn = recordGroups.columnIndex(store::kGroupKeyColumn);
    for (int row = 0; row < recordGroups.rowCount(); ++row)
        groups.push_back(
            {recordGroups.rowValue(row, keyColumn).toInt(), recordGroups.rowValue(row, nameColumn).toString()});
    // With all groups shown there is no current group to prefer, so none is passed on; otherwise
    // the key comes from the groups cursor's current row.
    const bool allChosen = book_.page().groupCombo->currentText() == store::kAllGroups;
    const int chosen = exchange::defaultImportGroup(
        caption, groups,
        allChosen ? std::nullopt : std::optional(book_.cursors().groups.integer(store::kGroupKeyColumn)));

    // Only the site book offers the bookmarks' folders as groups.
    ImportDialog dialog(*book_.page().window(), caption, book_.spec().gridColumns, plan, groups, chosen,
                        table == store::tables::kSite);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<int> group = dialog.group();
    store::requireWritable(db);
    exchange::ImportResult result;
    {
        const ui::WaitCursor waiting;
        // An empty group means the folders become groups. With group 7 picked the last arguments
        // are 7 and false; with folders picked and a default of 3 they are 3 and true.
        result = exchange::applyImport(db, table, plan, group.value_or(chosen), !group.has_value());
    }
    // The import wrote to the database directly, so the cursor has to read again before a new
    // record can be shown.
    records.reread();
    book_.history().recordAdded(QStringLiteral("导入（%1 条）").arg(result.added), result.keys);
    // Only folders taken as groups can have added groups to the list.
    if (!group)
        book_.reloadGroups();
    // A negative key means there is no record to go to.
    if (result.firstKey >= 0)
        book_.showRecord(result.firstKey);
    effects_.showTip(grid, QStringLiteral("已导入 %1 条").arg(result.added));
}

void ExchangeTools::exportRecords()
{
    if (running_)
        return;
    store::TableCursor& records = book_.cursors().records;
    records.endEdit();
    const QString table = book_.spec().recordTable;
    const QString caption = book_.spec().caption;
    QWidget* grid = book_.page().grid;
    // The first count is of the records in the current view, the second of the whole book; the
    // edit was saved above so that both include it.
    ExportDialog dialog(*book_.page().window(), caption, records.recordCount(), records.storedRecordCount(),
                        exportChoices(table));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A copy, because the dialog's reference points into its own list.
    const ExportDialog::Choice choice = dialog.choice();
    // The CSV choice gives a file filter ending in "(*.csv)" and suggests the caption followed by
    // ".csv".
    QString path = choice.toFolder
        ? effects_.chooseFolder(grid, QStringLiteral("把“%1”导出到文件夹").arg(caption))
        : effects_.chooseSaveFile(grid, QStringLiteral("导出“%1”").arg(caption),
                                  caption + QLatin1Char('.') + choice.extension,
                                  QStringLiteral("%1 (*.%2)").arg(choice.label, choice.extension));
    if (path.isEmpty())
        return;
    // A typed "notes" becomes "notes.csv", while "notes.v2" already has a suffix and stays as it
    // is.
    if (!choice.toFolder && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + choice.extension;
    store::Database& db = *records.database();
    db.waitForWritesBehind(); // the export holds every record saved
    // No value stands for the whole book; an empty list would mean a view without records.
    std::optional<std::vector<qint64>> keys;
    if (!dialog.wholeBook())
        keys = records.viewKeys();
    // The records are read and written out behind the window, on a connection of their own;
    // nothing reaches the disk before the text is whole.
    runBehindTheWindow<int>(
        QStringLiteral("正在导出…"),
        [open = db.opener(), table, format = choice.format, path, keys](QPromise<void>& promise) {
            const std::unique_ptr<store::Database> reader = open();
            return exchange::exportRecords(*reader, table, format, path, exchange::bookRecords(*reader, table, keys),
                                           reportTo(promise));
        },
        [this, path](std::optional<int> written) {
            QWidget* page = book_.page().grid;
            if (!written) {
                effects_.showInformation(page, QStringLiteral("导出已取消，没有写出任何文件。"));
                return;
            }
            // The path goes in last, so a percent sign in it is not taken for a placeholder.
            effects_.showTip(page,
                             QStringLiteral("已导出 %1 条到 %2").arg(*written).arg(QDir::toNativeSeparators(path)));
        });
}

} // namespace jnh::tools
