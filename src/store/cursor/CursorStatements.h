#pragma once

#include "store/engine/Schema.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace jnh::store::statements {

// The SQL texts of a table cursor, made from the program's own table and column names only; every
// value is a bound parameter, the record's key (rowid) last where there is one.

// Every row: the key first, then the table's columns in their order.
QString selectAll(const TableDef& table);
// The largest key of the table, NULL when it is empty: a look at the end of its tree alone.
QString selectLargestKey(const TableDef& table);
// The rows of `count` keys (one parameter each), as selectAll gives them; SQLite takes at most 999.
QString selectKeys(const TableDef& table, int count);
// A new row: one parameter per column, in their order.
QString insertRow(const TableDef& table);
// The given columns (by index) of one row: one parameter per column, then the key.
QString updateColumns(const TableDef& table, const std::vector<int>& columns);
// Every column of one row: one parameter per column, then the key.
QString updateRow(const TableDef& table);
// One row: the key.
QString deleteRow(const TableDef& table);

} // namespace jnh::store::statements
