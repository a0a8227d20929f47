/*
 * Describes the tables of a data file as static lists and turns those descriptions into SQL. The
 * four books and their companions come from one list, the bins are derived from it, and the sync
 * tables stand in a third; a combined list of all three serves lookups by name and the upgrade of
 * existing files. Each list is built at its first use and stays unchanged afterwards, so pointers
 * and references into it remain good while the program runs. Upgrading compares the combined list
 * with what the connection finds in the file and adds only what is absent.
 */
#include "store/engine/Schema.h"

#include "store/engine/Database.h"
#include "store/engine/DbError.h"

#include <algorithm>

namespace jnh::store {

namespace {

ColumnDef integer(const char16_t* name)
{
    return {QString::fromUtf16(name), ColumnType::Integer};
}
ColumnDef boolean(const char16_t* name)
{
    return {QString::fromUtf16(name), ColumnType::Boolean};
}
ColumnDef date(const char16_t* name)
{
    return {QString::fromUtf16(name), ColumnType::Date};
}
ColumnDef text(const char16_t* name)
{
    return {QString::fromUtf16(name), ColumnType::Text};
}
ColumnDef longText(const char16_t* name)
{
    return {QString::fromUtf16(name), ColumnType::LongText};
}

// SQLite ignores case in column names, so "height" and "Height" cannot share a table. This column
// keeps "Height" as its name in the program and gives "FontHeight" as a second one for the file.
ColumnDef fontHeight()
{
    return {QStringLiteral("Height"), ColumnType::Integer, QStringLiteral("FontHeight")};
}

std::vector<ColumnDef> settingsColumns()
{
    std::vector<ColumnDef> columns = {
        integer(u"left"),     integer(u"top"),      integer(u"width"),
        integer(u"height"),   integer(u"活动窗口"), integer(u"通讯录活动窗口"),
        boolean(u"自动换行"), boolean(u"最前面"),   integer(u"Charset"),
        integer(u"Color"),    fontHeight(),         text(u"Name"),
        text(u"Pitch"),       integer(u"Size"),     text(u"fsBold"),
        text(u"fsItalic"),    text(u"fsUnderline"), text(u"fsStrikeout"),
    };
    // Five columns for each of four books, named by prefix: 备忘录 yields 备忘录分组, 备忘录搜索字段 and so on.
    // With the 18 above that makes 38.
    for (const char16_t* book : {u"备忘录", u"通讯录", u"葵花宝典", u"网站收藏"}) {
        const QString stem = QString::fromUtf16(book);
        columns.push_back({stem + QStringLiteral("分组"), ColumnType::Integer});
        columns.push_back({stem + QStringLiteral("搜索字段"), ColumnType::Text});
        columns.push_back({stem + QStringLiteral("搜索内容"), ColumnType::Text});
        columns.push_back({stem + QStringLiteral("索引"), ColumnType::Text});
        columns.push_back({stem + QStringLiteral("指针"), ColumnType::Integer});
    }
    return columns;
}

TableDef groupTable(const QString& name)
{
    return {name, {integer(u"fz"), text(u"分组")}, true};
}

// A table whose last value names a bin gets one from makeBins; the others stop at the key flag and
// have none.
std::vector<TableDef> makeSchema()
{
    return {
        {tables::kUser, {text(u"用户"), text(u"密码")}, false},
        {tables::kSettings, settingsColumns(), false},
        {tables::kMemo,
         {date(u"日期"), text(u"标题"), longText(u"内容"), integer(u"分组"), boolean(u"筛选")},
         true,
         tables::kMemoBin},
        {tables::kContact,
         {text(u"姓名"),     text(u"备注"),         text(u"手机"),     text(u"性别"),         text(u"血型"),
          text(u"婚否"),     text(u"生日"),         text(u"学历"),     text(u"专业"),         text(u"学校"),
          text(u"腾讯"),     text(u"电邮"),         text(u"主页"),     text(u"空间"),         longText(u"其它"),
          text(u"电话"),     text(u"地址"),         text(u"邮编"),     longText(u"家庭其它"), text(u"公司"),
          text(u"公司电话"), text(u"传真"),         text(u"公司地址"), text(u"公司邮编"),     text(u"公司主页"),
          text(u"公司电邮"), longText(u"公司其它"), integer(u"分组"),  boolean(u"筛选")},
         true,
         tables::kContactBin},
        {tables::kKnowledge,
         {text(u"标题"), longText(u"内容"), integer(u"分组"), boolean(u"筛选")},
         true,
         tables::kKnowledgeBin},
        {tables::kSite,
         {text(u"网站"), text(u"网址"), longText(u"备注"), boolean(u"是否生成收藏夹"), integer(u"分组"),
          boolean(u"筛选")},
         true,
         tables::kSiteBin},
        groupTable(tables::kMemoGroups),
        groupTable(tables::kContactGroups),
        groupTable(tables::kKnowledgeGroups),
        groupTable(tables::kSiteGroups),
    };
}

std::vector<TableDef> makeBins()
{
    std::vector<TableDef> bins;
    for (const TableDef& table : schemaTables()) {
        if (table.binTable.isEmpty())
            continue;
        // The bin's own two columns come first, so a book's column i stands at i + 2 here: the
        // memo's 标题 moves from 1 to 3. Code that copies rows between the two must match columns by
        // name or allow for that shift.
        TableDef bin{table.binTable, {integer(u"原键"), text(u"删除时间")}, true};
        bin.columns.insert(bin.columns.end(), table.columns.begin(), table.columns.end());
        bin.bookTable = table.name;
        bins.push_back(std::move(bin));
    }
    return bins;
}

// A column added to these lists also reaches files that already have the table, through
// addMissingTables. One added to a book's list reaches only tables created afterwards.
std::vector<TableDef> makeSyncTables()
{
    return {
        {tables::kSyncAccount,
         {text(u"服务器"), text(u"用户"), text(u"通讯录集合"), text(u"备忘录集合"), text(u"通讯录令牌"),
          text(u"备忘录令牌"), integer(u"间隔"), text(u"密码"), text(u"上次同步"), text(u"上次结果"), longText(u"问题"),
          text(u"通讯录名称"), text(u"备忘录名称"), text(u"证书")},
         false},
        {tables::kSyncState,
         {text(u"书"), integer(u"记录"), text(u"地址"), text(u"标签"), text(u"UID"), longText(u"内容"), text(u"摘要"),
          longText(u"条目")},
         true},
    };
}

// SQLite takes a column's affinity from these words: LONGTEXT contains TEXT and so counts as text,
// while BOOLEAN and DATE become numeric. A date written as 2024-01-31 is no number, so it is still
// kept as text.
const char* sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
        return "INTEGER";
    case ColumnType::Boolean:
        return "BOOLEAN";
    case ColumnType::Date:
        return "DATE";
    case ColumnType::Text:
        return "TEXT";
    case ColumnType::LongText:
        return "LONGTEXT";
    }
    return "TEXT";
}

} // namespace

// Compares the program's name with case, not the stored one: in the settings "height" gives 3 and
// "Height" 10. The hidden key is not counted, though it comes first in the created table.
int TableDef::columnIndex(const QString& column) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name == column)
            return int(i);
    }
    return -1;
}

const std::vector<TableDef>& schemaTables()
{
    static const std::vector<TableDef> tables = makeSchema();
    return tables;
}

const std::vector<TableDef>& binTables()
{
    static const std::vector<TableDef> bins = makeBins();
    return bins;
}

const std::vector<TableDef>& syncTables()
{
    static const std::vector<TableDef> tables = makeSyncTables();
    return tables;
}

// Holds copies, so a table found here has another address than the same one in schemaTables;
// compare tables by name, never by pointer.
const std::vector<TableDef>& fileTables()
{
    static const std::vector<TableDef> tables = [] {
        std::vector<TableDef> all = schemaTables();
        all.insert(all.end(), binTables().begin(), binTables().end());
        all.insert(all.end(), syncTables().begin(), syncTables().end());
        return all;
    }();
    return tables;
}

// Null for a table without a bin, such as the groups, and for a bin itself.
const TableDef* binOf(const TableDef& table)
{
    for (const TableDef& bin : binTables()) {
        if (bin.bookTable == table.name)
            return &bin;
    }
    return nullptr;
}

const TableDef& tableDef(const QString& name)
{
    for (const TableDef& table : fileTables()) {
        if (table.name == name)
            return table;
    }
    throw DbError(QStringLiteral("没有表“%1”").arg(name));
}

QString createTableSql(const TableDef& table)
{
    QStringList parts;
    if (table.hasHiddenKey)
        parts << quotedName(kHiddenKey) + QStringLiteral(" INTEGER PRIMARY KEY");
    for (const ColumnDef& column : table.columns)
        parts << quotedName(column.storedName()) + QLatin1Char(' ') + QLatin1String(sqlType(column.type));
    // Both texts are filled in by one call, so a percent sign in a name is not taken for a
    // placeholder.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(table.name), parts.join(QStringLiteral(", ")));
}

void addMissingTables(Database& db)
{
    if (db.isReadOnly())
        return;
    std::vector<const TableDef*> missing;
    std::vector<std::pair<const TableDef*, const ColumnDef*>> missingColumns;
    for (const TableDef& table : fileTables()) {
        if (!db.tableExists(table.name)) {
            // A table created now gets its full column list, so its columns need no check.
            missing.push_back(&table);
            continue;
        }
        // The program's own tables grow a column now and then; the documented ones never do.
        if (std::none_of(syncTables().begin(), syncTables().end(),
                         [&](const TableDef& own) { return own.name == table.name; }))
            continue;
        const QStringList present = db.columnNames(table.name);
        for (const ColumnDef& column : table.columns) {
            // Case is ignored as SQLite does; otherwise a column differing only in case would seem
            // absent and adding it would fail as a duplicate.
            if (!present.contains(column.storedName(), Qt::CaseInsensitive))
                missingColumns.emplace_back(&table, &column);
        }
    }
    // Leaving here spares a complete file the write lock that the transaction takes at its start.
    if (missing.empty() && missingColumns.empty())
        return;
    // One failure rolls back every table and column added here, so the file is never left partly
    // upgraded. Rows already present read null in a new column.
    db.transaction([&] {
        for (const TableDef* table : missing)
            db.exec(createTableSql(*table));
        for (const auto& [table, column] : missingColumns)
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                        .arg(quotedName(table->name), quotedName(column->storedName()),
                             QString::fromLatin1(sqlType(column->type))));
    });
}

QStringList createIndexSql(const TableDef& table)
{
    // A bin's records are found by the user's search alone; they need no index of their flags.
    if (table.isBin() || table.columnIndex(kFilterFlagColumn) < 0)
        return {};
    // Only rows whose flag is true enter this partial index; zero and null stay out, which keeps
    // it small. SQLite uses it only for queries whose condition implies the flag.
    return {QStringLiteral("CREATE INDEX %1 ON %2 (%3) WHERE %3")
                .arg(quotedName(table.name + QStringLiteral("_筛选")), quotedName(table.name),
                     quotedName(kFilterFlagColumn))};
}

} // namespace jnh::store
