#pragma once

#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "store/cursor/RowStore.h"

#include <QString>
#include <QStringList>

#include <QList>
#include <QVariant>

#include <functional>
#include <unordered_map>
#include <optional>
#include <vector>

namespace jnh::store {

// A book's rows in bulk, for the imports, exports and the command line: the statements stay here,
// with the schema's names.

struct GroupRow {
    int key;
    QString name;
};

// The book's groups in the order they were made.
std::vector<GroupRow> groupsOf(Database& db, const QString& book);
// The group kept as chosen in the book's group box; none when nothing is kept.
std::optional<int> chosenGroupOf(Database& db, const QString& book);
void addGroup(Database& db, const QString& book, int key, const QString& name);

// Every record of the book in key order: its key, and the row with `columns` from column 1 on.
void forEachRecord(Database& db, const QString& book, const QStringList& columns,
                   const std::function<void(qint64 key, const Statement& row)>& take);

// The values of the records of `table` with these keys, as a cursor reads them, by key; a key the
// table lacks is left out.
using StoredRecords = std::unordered_map<qint64, QList<QVariant>>;
StoredRecords readRecords(Database& db, const TableDef& table, const std::vector<qint64>& keys);
// The same rows kept as a cursor keeps them, in key order.
RowStore readRows(Database& db, const TableDef& table, const std::vector<qint64>& keys);

// Reads records of a book one by one by key, the row laid out as forEachRecord's; prepared once.
class RecordReader {
public:
    RecordReader(Database& db, const QString& book, const QStringList& columns);
    // False when the book has no record of that key.
    bool read(qint64 key, const std::function<void(const Statement& row)>& take);

private:
    Statement select_;
};

// Writes the values of `columns`, and the group when one is given, into the record with this key.
void updateRecord(Database& db, const QString& book, const QStringList& columns, const QStringList& values,
                  std::optional<int> group, qint64 key);
// The group of a record; none when the book has no such record.
std::optional<int> groupOfRecord(Database& db, const QString& book, qint64 key);

// Adds records as a user's hand would: the values of `columns` and the group, the filter flag clear
// and a site marked for the favourites.
class RecordInserter {
public:
    RecordInserter(Database& db, const QString& book, const QStringList& columns);
    // The new record's key.
    qint64 add(const std::function<QString(int column)>& value, int group);

private:
    Database& db_;
    int columnCount_;
    Statement insert_;
};

} // namespace jnh::store
