#pragma once

#include <QString>

#include <vector>

namespace jnh::store {

class Database;

enum class ColumnType { Integer, Boolean, Date, Text, LongText };

struct ColumnDef {
    QString name;
    ColumnType type;
    // The engine's column names ignore letter case, so the font's "Height" cannot sit beside the
    // window's "height" under its own name; such a column is stored under another name.
    QString storedAs = {};

    const QString& storedName() const { return storedAs.isEmpty() ? name : storedAs; }
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    // Book and group tables carry a hidden integer key that keeps their rows in insertion order.
    bool hasHiddenKey;
    // A book table's recycle bin; a bin's book. Empty for every other table.
    QString binTable = {};
    QString bookTable = {};

    bool isBin() const { return !bookTable.isEmpty(); }

    int columnIndex(const QString& column) const; // -1 when the table has no such column
};

namespace tables {
inline const QString kUser = QStringLiteral("用户表");
inline const QString kSettings = QStringLiteral("初始化");
inline const QString kMemo = QStringLiteral("备忘录");
inline const QString kContact = QStringLiteral("通讯录");
inline const QString kKnowledge = QStringLiteral("葵花宝典");
inline const QString kSite = QStringLiteral("网站收藏");
inline const QString kMemoGroups = QStringLiteral("备忘录分组");
inline const QString kContactGroups = QStringLiteral("通讯录分组");
inline const QString kKnowledgeGroups = QStringLiteral("葵花宝典分组");
inline const QString kSiteGroups = QStringLiteral("网站收藏分组");
// Each book's deleted records, until they are restored, erased or purged by age. Files made before
// the bins lack them; they are added at open.
inline const QString kMemoBin = QStringLiteral("备忘录回收站");
inline const QString kContactBin = QStringLiteral("通讯录回收站");
inline const QString kKnowledgeBin = QStringLiteral("葵花宝典回收站");
inline const QString kSiteBin = QStringLiteral("网站收藏回收站");
// The CardDAV/CalDAV sync: the one account (server, user, collections, their sync tokens, the last
// sync's outcome), and per synced record its item on the server and what both sides last agreed on.
// Files made before the sync lack them; they are added at open.
inline const QString kSyncAccount = QStringLiteral("同步账户");
inline const QString kSyncState = QStringLiteral("同步状态");
} // namespace tables

// Names of the hidden key column and of the columns every book or group table shares.
inline const QString kHiddenKey = QStringLiteral("id");
inline const QString kGroupColumn = QStringLiteral("分组");
inline const QString kFilterFlagColumn = QStringLiteral("筛选");
inline const QString kGroupKeyColumn = QStringLiteral("fz");
inline const QString kAllGroups = QStringLiteral("全部");
// A bin's own columns before the book's: the record's key in its book, and when it was deleted
// (UTC, ISO 8601 with milliseconds, so that the text sorts as the time does).
inline const QString kBinRecordKeyColumn = QStringLiteral("原键");
inline const QString kDeletedAtColumn = QStringLiteral("删除时间");
// The site book's mark of a site that goes into the exported favourites.
inline const QString kFavoritesColumn = QStringLiteral("是否生成收藏夹");

// The nine tables of the data file, in the order they are created.
const std::vector<TableDef>& schemaTables();

// The four recycle bins: each has its book's columns after its own two.
const std::vector<TableDef>& binTables();
// The sync's two tables.
const std::vector<TableDef>& syncTables();
// Every table the program keeps in a data file: the nine, then the bins, then the sync's.
const std::vector<TableDef>& fileTables();
// The bin of a book table; none for any other table.
const TableDef* binOf(const TableDef& table);

// The definition of one table (the nine or a bin); throws DbError for a name the program does not know.
const TableDef& tableDef(const QString& name);

// CREATE TABLE text of one table.
QString createTableSql(const TableDef& table);
// Makes the tables of fileTables() that the file lacks, in one transaction; nothing on a file that
// cannot be written (those tables are then missing, and only what needs them is refused).
void addMissingTables(Database& db);

// Indexes that keep the book tables quick: the few records whose filter flag is set are found
// without reading the others.
QStringList createIndexSql(const TableDef& table);

} // namespace jnh::store
