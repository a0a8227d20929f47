#pragma once

#include "store/engine/FileKey.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace jnh::store {

class Database;
struct TableDef;

// A whole-file copy of a data file (compacted or backed up) must be encrypted, open alone with the
// key and pass the integrity check; DbError says otherwise, naming the copy as `what`. Returns the
// copy's rows in each table of the schema, in its order, -1 for a table the copy does not have.
std::vector<qint64> checkCopyIsSound(const QString& copyPath, const FileKey& key, const QString& what);

// Rows of one table, through the schema name `database` of the connection.
qint64 rowCount(Database& db, const TableDef& table, const QString& database = QStringLiteral("main"));

// Flushes a file or a folder's entries to the disk; DbError when the system refuses.
void flushOrThrow(const QString& path, bool folder);

} // namespace jnh::store
