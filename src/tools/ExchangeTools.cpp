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

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>

#include <memory>

namespace jnh::tools {

using store::tables::kContact;
using store::tables::kKnowledge;
using store::tables::kMemo;

namespace {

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
    if (table == kKnowledge)
        return {{Format::Markdown, true, QStringLiteral("每条一个 Markdown 文件（选择文件夹）"), QString()},
                {Format::Markdown, false, QStringLiteral("全部在一个 Markdown 文件（.md）"), QStringLiteral("md")}};
    return {
        {Format::Bookmarks, false, QStringLiteral("书签 HTML（.html，所有浏览器都能导入）"), QStringLiteral("html")}};
}

// A window-modal progress dialog over `window`, shown once the work has taken a moment.
std::unique_ptr<QProgressDialog> progressDialog(QWidget* window, const QString& label, int total)
{
    auto dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, total, window);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    return dialog;
}

// Progress reported to the dialog; false once its "取消" was pressed.
exchange::Progress followIn(QProgressDialog& dialog)
{
    return [&dialog](int done, int) {
        dialog.setValue(done);
        return !dialog.wasCanceled();
    };
}

} // namespace

ExchangeTools::ExchangeTools(books::Book& book, QMenu& menu, ui::Effects& effects)
    : QObject(&menu), book_(book), effects_(effects)
{
    if (!menu.isEmpty())
        menu.addSeparator();
    QWidget* page = &book_.page();
    ui::connectGuarded(addMenuItem(&menu, QStringLiteral("menu_dr"), QStringLiteral("导入…")), &QAction::triggered,
                       this, effects_, page, [this] { importFiles(); });
    ui::connectGuarded(addMenuItem(&menu, QStringLiteral("menu_dc"), QStringLiteral("导出…")), &QAction::triggered,
                       this, effects_, page, [this] { exportRecords(); });
}

void ExchangeTools::importFiles()
{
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
    std::optional<ui::WaitCursor> waiting(std::in_place);
    const exchange::ImportPlan plan = exchange::planImport(db, table, exchange::readFiles(table, files));
    waiting.reset();

    // Into the chosen group, or the first other one when 全部 is chosen.
    std::vector<exchange::BookGroup> groups;
    store::TableCursor& recordGroups = book_.cursors().recordGroups;
    const int nameColumn = recordGroups.columnIndex(store::kGroupColumn);
    const int keyColumn = recordGroups.columnIndex(store::kGroupKeyColumn);
    for (int row = 0; row < recordGroups.rowCount(); ++row)
        groups.push_back(
            {recordGroups.rowValue(row, keyColumn).toInt(), recordGroups.rowValue(row, nameColumn).toString()});
    const bool allChosen = book_.page().groupCombo->currentText() == store::kAllGroups;
    const int chosen = exchange::defaultImportGroup(
        caption, groups,
        allChosen ? std::nullopt : std::optional(book_.cursors().groups.integer(store::kGroupKeyColumn)));

    ImportDialog dialog(*book_.page().window(), caption, plan, groups, chosen, table == store::tables::kSite);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<int> group = dialog.group();
    store::requireWritable(db);

    const auto progress = progressDialog(book_.page().window(), QStringLiteral("正在导入…"), int(plan.toAdd.size()));
    exchange::ImportResult result;
    try {
        result = exchange::applyImport(db, table, plan, group.value_or(chosen), !group.has_value(),
                                       followIn(*progress));
    } catch (const exchange::ImportCancelled&) {
        effects_.showInformation(grid, QStringLiteral("导入已取消，没有写入任何记录。"));
        return;
    }
    progress->reset();
    records.reread();
    if (!group)
        book_.reloadGroups();
    if (result.firstKey >= 0)
        book_.showRecord(result.firstKey);
    effects_.showTip(grid, QStringLiteral("已导入 %1 条").arg(result.added));
}

void ExchangeTools::exportRecords()
{
    store::TableCursor& records = book_.cursors().records;
    records.endEdit();
    const QString table = book_.spec().recordTable;
    const QString caption = book_.spec().caption;
    QWidget* grid = book_.page().grid;
    ExportDialog dialog(*book_.page().window(), caption, records.recordCount(), records.storedRecordCount(),
                        exportChoices(table));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ExportDialog::Choice choice = dialog.choice();
    QString path = choice.toFolder
        ? effects_.chooseFolder(grid, QStringLiteral("把“%1”导出到文件夹").arg(caption))
        : effects_.chooseSaveFile(grid, QStringLiteral("导出“%1”").arg(caption),
                                  caption + QLatin1Char('.') + choice.extension,
                                  QStringLiteral("%1 (*.%2)").arg(choice.label, choice.extension));
    if (path.isEmpty())
        return;
    if (!choice.toFolder && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + choice.extension;
    store::Database& db = *records.database();
    const std::optional<std::vector<qint64>> keys = dialog.wholeBook() ? std::nullopt
                                                                       : std::optional(records.viewKeys());
    // A large book takes seconds: followed, and stoppable before anything is written.
    std::vector<std::pair<qint64, exchange::Record>> chosen;
    {
        const ui::WaitCursor waiting;
        chosen = exchange::bookRecords(db, table, keys);
    }
    const auto progress = progressDialog(book_.page().window(), QStringLiteral("正在导出…"), int(chosen.size()));
    int written = 0;
    try {
        written = exchange::exportRecords(db, table, choice.format, path, chosen, followIn(*progress));
    } catch (const exchange::ExportCancelled&) {
        effects_.showInformation(grid, QStringLiteral("导出已取消，没有写出任何文件。"));
        return;
    }
    progress->reset();
    effects_.showTip(grid, QStringLiteral("已导出 %1 条到 %2").arg(written).arg(QDir::toNativeSeparators(path)));
}

} // namespace jnh::tools
